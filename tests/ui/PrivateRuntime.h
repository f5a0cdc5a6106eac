#pragma once
// A private runtime folder of the test's own for as long as the object lives: the program's
// temporary folder, its lock file and the database lock folder go there, not into the user's.
#include <QByteArray>
#include <QtGlobal>
#include <filesystem>

#include "support/TempFolder.h"

namespace uitest {

class PrivateRuntime {
 public:
  PrivateRuntime() : FOld(qgetenv("XDG_RUNTIME_DIR")) {
    std::filesystem::permissions(FFolder.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", FFolder.Path().c_str());
  }
  ~PrivateRuntime() { qputenv("XDG_RUNTIME_DIR", FOld); }
  PrivateRuntime(const PrivateRuntime&) = delete;
  PrivateRuntime& operator=(const PrivateRuntime&) = delete;
  const std::filesystem::path& Path() const { return FFolder.Path(); }

 private:
  testsupport::TempFolder FFolder;
  QByteArray FOld;
};

}  // namespace uitest
