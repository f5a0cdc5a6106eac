#pragma once
// The application log: one process-wide object through which every layer writes diagnostic lines.
// It starts switched off; QUARNEL_LOG=1 or the program settings switch it on.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FileStream.h"

namespace ULog {

// The object a line is logged for: its address and class name ("---" for both without one).
struct TLogOwner {
  const void* Ptr = nullptr;
  std::string ClassName;
};
std::string ClassNameOf(const std::type_info& type);
template <class T>
TLogOwner LogOwner(const T* object) {
  if (object == nullptr) return {};
  return TLogOwner{static_cast<const void*>(object), ClassNameOf(typeid(*object))};
}

// The one lock around every log write; re-entrant for the thread that holds it.
std::recursive_mutex& LogCS();

class TItLogAdapter {
 public:
  TItLogAdapter();
  virtual ~TItLogAdapter() = default;
  TItLogAdapter(const TItLogAdapter&) = delete;
  TItLogAdapter& operator=(const TItLogAdapter&) = delete;

  // Writes each line of the message through the line template; never raises.
  void LogMessage(std::string_view AMessage, const TLogOwner& AOwner = {});
  // Formats first (even while the log is off), then logs.
  void LogMessageFmt(const TLogOwner& AOwner, const char* AFormat, ...)
      __attribute__((format(printf, 3, 4)));
  void LogMessageFmt(const char* AFormat, ...) __attribute__((format(printf, 2, 3)));

  // "[%DATE% %TIME%] %OWNER_PTR% %OWNER% %s"; "%s" takes the line itself.
  std::string LogFormat;
  std::atomic<bool> Enabled{false};
  // Where the date and time of a line come from; tests fix it.
  std::function<platform::TDateTime()> Clock = platform::Now;

 protected:
  // Takes one finished line.
  virtual void InternalLogMessage(const std::string& ALine);
};

class TItFileLogAdapter : public TItLogAdapter {
 public:
  TItFileLogAdapter();
  ~TItFileLogAdapter() override;

  // Full path of the log file; generated on first use when empty.
  std::filesystem::path FileName() const;
  void SetFileName(const std::filesystem::path& Value);
  void SetFolderName(const std::filesystem::path& Value);  // '' = the program folder
  void SetProductName(const std::string& Value);
  void SetLogsName(const std::string& Value);  // '' = "Logs"

  int BufferLineCount = 0;  // lines that trigger a write; 0 writes each line at once
  bool RewriteFile = false;
  int MaxLogsAge = 0;  // hours; 0 keeps every old log

  void FlushBuffer(bool AForce);

 protected:
  void InternalLogMessage(const std::string& ALine) override;

 private:
  platform::TFileStream* GetFileStream();
  std::filesystem::path GenerateFileName();
  void DeleteOldLogs(const std::filesystem::path& folder);
  void CloseFile();

  std::filesystem::path FFileName;
  std::filesystem::path FFolderName;
  std::string FProductName;
  std::string FLogsName;
  std::vector<std::string> FBuffer;
  std::unique_ptr<platform::TFileStream> FStream;
};

// The log file's name: user, domain, executable, "yyyy-mm-dd-hh-nn" and the process id in
// hexadecimal, with blanks turned into "_" and each "__" then made "_".
std::string LogFileName(const std::string& AUser, const std::string& ADomain,
                        const std::string& AExeName, platform::TDateTime ATime, unsigned APid);

// The process-wide log; never destroyed, flushed when the process exits.
TItFileLogAdapter& AppLog();

}  // namespace ULog
