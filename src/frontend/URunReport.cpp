/*
 * Builds the lines a command-line run prints and hands each finished one to the callback given at
 * construction. Started resets the counters and opens the run, PageProcessed only adds to them,
 * and Tick and Ended turn them into text through Counts. FRunning gates Tick and Ended, so both
 * stay silent before Started and after the first Ended.
 */
#include "frontend/URunReport.h"

namespace UfrmMain {

std::string ExitCodeMeaning(int ACode) {
  switch (ACode) {
    case ecRunEnded:
      return "the run ended";
    case ecNotStarted:
      return "it could not start";
    case ecRunError:
      return "an error stopped it or its data files could not be written";
    case ecNothingFetched:
      return "no page could be fetched";
    case ecInterrupted:
      return "ended by SIGINT";
    case ecTerminated:
      return "ended by SIGTERM";
    default:
      return {};
  }
}

std::string UsageText() {
  std::string text =
      "Usage: quarnel [-resume NAME | -restart NAME]\n"
      "\n"
      "Without arguments the window opens. With -resume or -restart the stored session NAME\n"
      "(without regard to case) is loaded and run without questions: -resume continues where it\n"
      "stopped, -restart clears what it found and begins again. The program ends with the run.\n"
      "\n"
      "Exit codes:\n";
  // The meanings come from ExitCodeMeaning, so this list and the end line of a run agree. A new
  // code has to be added here and in that switch.
  for (const int code :
       {ecRunEnded, ecNotStarted, ecRunError, ecNothingFetched, ecInterrupted, ecTerminated}) {
    const std::string number = std::to_string(code);
    // Right-aligns the number in five columns: "0" gets four blanks, "130" gets two. The
    // subtraction is unsigned, so a code must not be longer than five characters.
    text +=
        "  " + std::string(5 - number.size(), ' ') + number + "  " + ExitCodeMeaning(code) + "\n";
  }
  return text;
}

std::string NothingFetchedText(const UEngineEvents::TRunState& ARun) {
  if (ARun.AnyPageFetched || ARun.FirstFailureUrl.empty()) return {};
  return "No page could be fetched; the first failure: " + ARun.FirstFailureUrl + " (" +
         ARun.FirstFailureReason + ").";
}

TRunReport::TRunReport(std::function<void(const std::string&)> AWrite)
    : FWrite(std::move(AWrite)) {}

void TRunReport::Started(const std::string& ASession, const std::string& AMode,
                         const std::string& ADataFolder, TClock::time_point ANow) {
  FRunning = true;
  FSession = ASession;
  FDataFolder = ADataFolder.empty() ? "none" : ADataFolder;
  // The start line counts as the last line, so the first progress line comes ten seconds later at
  // the earliest.
  FLastLine = ANow;
  FPages = FEmails = FPhones = FFaxes = 0;
  FWrite("Session \"" + ASession + "\" started (" + AMode + "); data folder: " + FDataFolder);
}

void TRunReport::PageProcessed(const UEngineEvents::TParsedPage& APage) {
  ++FPages;
  FEmails += static_cast<int64_t>(APage.Emails.size());
  FPhones += static_cast<int64_t>(APage.Phones.size());
  FFaxes += static_cast<int64_t>(APage.Faxes.size());
}

void TRunReport::Tick(TClock::time_point ANow) {
  if (!FRunning || ANow - FLastLine < kProgressInterval) return;
  // The interval restarts at the tick that wrote: after a line at 27 seconds the next is due at
  // 37, not at 30.
  FLastLine = ANow;
  FWrite("Progress: " + Counts());
}

void TRunReport::Ended(int AExitCode) {
  if (!FRunning) return;
  FRunning = false;
  std::string status = std::to_string(AExitCode);
  if (const std::string meaning = ExitCodeMeaning(AExitCode); !meaning.empty())
    status += " (" + meaning + ")";
  FWrite("Session \"" + FSession + "\" ended: " + Counts() + "; data folder: " + FDataFolder +
         "; exit status " + status);
}

std::string TRunReport::Counts() const {
  return "pages processed " + std::to_string(FPages) + ", e-mails " + std::to_string(FEmails) +
         ", phones " + std::to_string(FPhones) + ", faxes " + std::to_string(FFaxes);
}

}  // namespace UfrmMain
