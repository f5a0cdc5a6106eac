#pragma once
// What a command-line run says on standard output: one line when it starts, a progress line at
// most every ten seconds, one line when it ends; and the program's exit codes with their meaning,
// which the usage text lists too. Main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/UEngineEvents.h"

namespace UfrmMain {

// The exit codes of the program.
enum TExitCode : int {
  ecRunEnded = 0,
  ecNotStarted = 1,
  ecRunError = 2,
  ecNothingFetched = 3,
  ecInterrupted = 130,  // SIGINT
  ecTerminated = 143,   // SIGTERM
};
// "the run ended", ... ; empty for a code the program does not use.
std::string ExitCodeMeaning(int ACode);
// The usage text of "quarnel --help", the exit codes included.
std::string UsageText();

// The sentence that says a finished run fetched no page and names its first failure (address and
// why); empty when a page was fetched or no download failed.
std::string NothingFetchedText(const UEngineEvents::TRunState& ARun);

class TRunReport {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kProgressInterval{10};

  // AWrite takes each line without its line break.
  explicit TRunReport(std::function<void(const std::string&)> AWrite);

  // The run of session ASession started in AMode ("resume", "restart"), writing to ADataFolder.
  void Started(const std::string& ASession, const std::string& AMode,
               const std::string& ADataFolder, TClock::time_point ANow);
  // Counts one page handed over by the engine.
  void PageProcessed(const UEngineEvents::TParsedPage& APage);
  // Writes the progress line when the last line is at least kProgressInterval old.
  void Tick(TClock::time_point ANow);
  // Writes the end line once; nothing when the run never started.
  void Ended(int AExitCode);
  bool Running() const { return FRunning; }

 private:
  std::string Counts() const;

  std::function<void(const std::string&)> FWrite;
  bool FRunning = false;
  std::string FSession, FDataFolder;
  TClock::time_point FLastLine{};
  int64_t FPages = 0, FEmails = 0, FPhones = 0, FFaxes = 0;
};

}  // namespace UfrmMain
