/*
 * Fills a line template with date, time, owner and text, and appends the finished lines to a log
 * file through a buffer. LogMessage does the shared work under the one lock, then passes each line
 * to the virtual InternalLogMessage, where the file adapter gets its stream, queues the line and
 * flushes once enough lines wait. The file name is generated when the first line needs it;
 * changing the folder, product or logs name clears it, so the next line starts a file under a new
 * name. Failures while a line is built or written are swallowed, so logging does not disturb the
 * caller.
 */
#include "Generic/ULog.h"

#include <cxxabi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Generic/UFileIterator.h"
#include "Generic/UUtils.h"
#include "platform/Cp1252.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace ULog {
namespace {

// Replaces every occurrence of what (any letter case) by with, scanning left to right.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with,
                       bool ignoreCase) {
  // Inserted text is not scanned again: replacing "__" by "_" turns "___" into "__", as the third
  // character is copied by itself. The searched text must not be empty, or the position would
  // never advance.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const std::string_view here = text.substr(i, what.size());
    if (here.size() == what.size() &&
        (ignoreCase ? platform::SameTextAscii(here, what) : here == what)) {
      out += with;
      i += what.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string VFormat(const char* format, va_list args) {
  // Measuring uses up an argument list, so the first pass works on a copy and the second on the
  // original. The extra byte holds the terminator and is cut off afterwards; an empty result or a
  // format error gives "".
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

// Splits at CR LF, CR or LF; trailing line ends give no empty last line.
std::vector<std::string> SplitLines(std::string_view message) {
  const std::string text = UUtils::RTrim(message, "\r\n");
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  // The loop runs one step past the end to push the last piece. Blank lines inside are kept:
  // "a\r\n\r\nb" gives "a", "" and "b".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter. If it fails, the
  // mangled name is used.
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = status == 0 && name ? name.get() : type.name();
  const size_t colon = text.rfind("::");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

std::recursive_mutex& LogCS() {
  // Never destroyed, so a line logged during shut-down still finds its lock.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

TItLogAdapter::TItLogAdapter() {
  char format[64];
  // The placeholders are passed as arguments because their percent signs would be read as
  // conversions in the format itself.
  std::snprintf(format, sizeof format, "[%s %s] %s %s %s", "%DATE%", "%TIME%", "%OWNER_PTR%",
                "%OWNER%", "%s");
  LogFormat = format;
}

void TItLogAdapter::LogMessage(std::string_view AMessage, const TLogOwner& AOwner) {
  if (!Enabled) return;
  // Held for the whole message, so lines of other threads cannot come between its lines.
  std::lock_guard guard(LogCS());
  try {
    const platform::FormatSettings formats = platform::CurrentFormats();
    const platform::TDateTime now = Clock();
    std::string fmt = LogFormat;
    fmt = ReplaceAll(fmt, "%DATE%", platform::FormatDateTime(formats.ShortDateFormat, now, formats),
                     true);
    fmt = ReplaceAll(fmt, "%TIME%", platform::FormatDateTime(formats.LongTimeFormat, now, formats),
                     true);
    std::string owner = "---", owner_ptr = "---";
    if (AOwner.Ptr != nullptr) {
      char ptr[32];
      std::snprintf(ptr, sizeof ptr, "%llX",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(AOwner.Ptr)));
      owner = AOwner.ClassName;
      owner_ptr = ptr;
    }
    // "%OWNER%" does not match inside "%OWNER_PTR%", because its closing percent sign differs from
    // the underscore there. The message goes in last, so a "%DATE%" written in it stays as it is.
    fmt = ReplaceAll(fmt, "%OWNER%", owner, true);
    fmt = ReplaceAll(fmt, "%OWNER_PTR%", owner_ptr, true);
    // No password written in an address reaches a log.
    for (const std::string& line : SplitLines(UUtils::MaskPasswords(AMessage))) {
      // A line that fails is skipped and the rest of the message still goes out.
      try {
        // The line is put in literally: a "%" in it is text, never a format.
        InternalLogMessage(ReplaceAll(fmt, "%s", line, false));
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

void TItLogAdapter::LogMessageFmt(const TLogOwner& AOwner, const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  const std::string text = VFormat(AFormat, args);
  va_end(args);
  LogMessage(text, AOwner);
}

void TItLogAdapter::LogMessageFmt(const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  const std::string text = VFormat(AFormat, args);
  va_end(args);
  LogMessage(text);
}

void TItLogAdapter::InternalLogMessage(const std::string&) {}

TItFileLogAdapter::TItFileLogAdapter() = default;

TItFileLogAdapter::~TItFileLogAdapter() {
  std::lock_guard guard(LogCS());
  // An exception leaving a destructor would end the program, so a failed last write is dropped.
  try {
    FlushBuffer(true);
  } catch (...) {
  }
}

fs::path TItFileLogAdapter::FileName() const {
  std::lock_guard guard(LogCS());
  return FFileName;
}

void TItFileLogAdapter::SetFileName(const fs::path& Value) {
  std::lock_guard guard(LogCS());
  if (Value == FFileName) return;
  // Closing comes before the new name is stored, so buffered lines still go to the old file.
  CloseFile();
  FFileName = Value;
}

void TItFileLogAdapter::SetFolderName(const fs::path& Value) {
  std::lock_guard guard(LogCS());
  FFolderName = Value;
  // Also discards a name set explicitly through SetFileName.
  SetFileName({});
}

void TItFileLogAdapter::SetProductName(const std::string& Value) {
  std::lock_guard guard(LogCS());
  FProductName = Value;
  SetFileName({});
}

void TItFileLogAdapter::SetLogsName(const std::string& Value) {
  std::lock_guard guard(LogCS());
  FLogsName = Value;
  SetFileName({});
}

void TItFileLogAdapter::CloseFile() {
  try {
    FlushBuffer(true);
  } catch (...) {
  }
  // Drops lines the flush could not take, so they do not turn up in the next file.
  FBuffer.clear();
  FStream.reset();
}

void TItFileLogAdapter::FlushBuffer(bool AForce) {
  std::lock_guard guard(LogCS());
  if (FBuffer.empty() || !FStream) return;
  // With a count of 3 the first two lines wait and the third writes all three; with 0 the test
  // never holds back a line.
  if (!AForce && FBuffer.size() < static_cast<size_t>(BufferLineCount)) return;
  std::string block;
  for (const std::string& line : FBuffer) {
    block += line;
    block += "\r\n";
  }
  // Emptied before the write, so a failing write loses this block instead of repeating it with the
  // next line.
  FBuffer.clear();
  FStream->Write(block);
}

void TItFileLogAdapter::InternalLogMessage(const std::string& ALine) {
  // Runs under the lock taken by LogMessage. Without a stream the line is dropped, not buffered.
  if (GetFileStream() == nullptr) return;
  FBuffer.push_back(ALine);
  FlushBuffer(false);
}

platform::TFileStream* TItFileLogAdapter::GetFileStream() {
  if (FFileName.empty()) FFileName = GenerateFileName();
  return UUtils::CreateFileStream(FFileName, FStream, RewriteFile, false);
}

fs::path TItFileLogAdapter::GenerateFileName() {
  std::string user, domain;
  if (!UUtils::GetLoggedUserDomainSid(user, domain)) UUtils::GetUserDomainSid(user, domain);
  const std::string name = LogFileName(user, domain, platform::ExecutableName(), Clock(),
                                       static_cast<unsigned>(getpid()));
  fs::path folder = FFolderName.empty() ? platform::ProgramFolder() : FFolderName;
  if (!FProductName.empty()) folder /= FProductName;
  folder /= FLogsName.empty() ? std::string("Logs") : FLogsName;
  // Runs only when a name is generated, so old logs are not searched for on every line, nor when
  // the name was set explicitly.
  if (MaxLogsAge > 0) DeleteOldLogs(folder);
  return folder / name;
}

void TItFileLogAdapter::DeleteOldLogs(const fs::path& folder) {
  // Date values count days, so hours are divided by 24.0: an age of 36 goes back 1.5 days.
  const platform::TDateTime oldest = Clock() - MaxLogsAge / 24.0;
  UFileIterator::TFileIterator iterator;
  iterator.FileNames = {"*.log"};
  iterator.SearchOptions.Recursive = true;
  iterator.SearchOptions.LookForDirectory = false;
  iterator.ScanPath = {folder};
  iterator.OnFileFound = [oldest](const UFileIterator::TFileInformations& file) {
    // Only regular files: a link or anything else named *.log stays.
    if (!S_ISREG(file.FindData.st_mode) || file.Time.WriteTime >= oldest) return;
    // With an error code, a file that cannot be removed raises nothing and the search goes on.
    std::error_code ignored;
    fs::remove(file.FullPath, ignored);
  };
  iterator.Start();
}

std::string LogFileName(const std::string& AUser, const std::string& ADomain,
                        const std::string& AExeName, platform::TDateTime ATime, unsigned APid) {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%X", APid);
  std::string name = AUser + "_" + ADomain + "_" + AExeName + "_" +
                     platform::FormatDateTime("yyyy'-'mm'-'dd'-'hh'-'nn", ATime) + "_" + pid +
                     ".log";
  // Blanks are turned first, so the pairs they form are shortened too: user "a b" with an empty
  // domain and program "app" starts the name with "a_b_app_".
  for (char& c : name)
    if (c == ' ') c = '_';
  return ReplaceAll(name, "__", "_", false);
}

TItFileLogAdapter& AppLog() {
  static TItFileLogAdapter* log = [] {
    auto* created = new TItFileLogAdapter;
    created->RewriteFile = true;
    const char* env = std::getenv("QUARNEL_LOG");
    created->Enabled = env != nullptr && std::string(env) == "1";
    // The object is never deleted, so its destructor cannot write the remaining lines; this exit
    // handler does it instead.
    std::atexit([] {
      std::lock_guard guard(LogCS());
      try {
        AppLog().FlushBuffer(true);
      } catch (...) {
      }
    });
    return created;
  }();
  return *log;
}

}  // namespace ULog
