# Shared by the scripts: the source root and an incremental configure-and-build of one tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

# build_tree DIR [cmake options...]: configure DIR (quietly once it exists, so changed options
# still apply), then build it (only the targets in $build_targets when that is set).
build_tree() {
  local dir=$1
  shift
  if [ -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" > /dev/null
  else
    cmake -S "$root" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j "$jobs" ${build_targets:+--target $build_targets}
}
