/*
 * Turns the generator's inputs into a list of addresses and writes that list to a file.
 * ShowURLGenerator loads the settings into the form, lets the caller's function run it and copies
 * the inputs back. In between, Generate fills Result and clears the saved flag, and SaveResult
 * sets the flag after a successful write. That flag decides what ShowURLGenerator returns.
 */
#include "store/UURLGenerator.h"

#include <algorithm>
#include <exception>

#include "Generic/ULog.h"
#include "Generic/UStringFileStream.h"
#include "Generic/UUtils.h"
#include "platform/Folders.h"
#include "platform/Splash.h"
#include "platform/UserDialogs.h"

namespace UURLGenerator {

void TfrmURLGenerator::Load(const TAppSettings& AAppSettings) {
  if (!AAppSettings.BaseURL.empty()) BaseURL = AAppSettings.BaseURL;
  if (!AAppSettings.FileBase.empty()) FileBase = AAppSettings.FileBase;
  if (!AAppSettings.FileTrailer.empty()) Trailer = AAppSettings.FileTrailer;
  Start = AAppSettings.FileStart;
  End = AAppSettings.FileEnd;
  HasLeadingChars = AAppSettings.HasLeadingChars;
  LeadingChar = AAppSettings.LeadingChar;
  RepeatChar = AAppSettings.RepeatLeadingChar;
}

// A text stored empty here does not overwrite the form's default at the next Load, so the default
// shows again.
void TfrmURLGenerator::Save(TAppSettings& AAppSettings) const {
  AAppSettings.BaseURL = BaseURL;
  AAppSettings.FileBase = FileBase;
  AAppSettings.FileTrailer = Trailer;
  AAppSettings.FileStart = Start;
  AAppSettings.FileEnd = End;
  AAppSettings.HasLeadingChars = HasLeadingChars;
  AAppSettings.LeadingChar = LeadingChar;
  AAppSettings.RepeatLeadingChar = RepeatChar;
}

void TfrmURLGenerator::Generate() {
  // The new list is not on disk yet. Generating again after a save therefore makes
  // ShowURLGenerator return false unless the new list is saved too.
  FWasSaved = false;
  // Negative inputs become 0 before the two ends are ordered: Start 300 and End -5 give 0 to 300.
  int first = std::max(Start, 0);
  int last = std::max(End, 0);
  if (first > last) std::swap(first, last);
  last = std::min(last, kMaxCounter);
  Start = first;
  End = last;
  RepeatChar = std::clamp(RepeatChar, 0, kMaxCounterLength);
  Result.clear();
  platform::TSplashGuard splash;
  platform::InvokeSplash("Generating", "Please wait..", last - first, true);
  // Testing for an empty text here protects LeadingChar[0] below; only the first character is used
  // for padding.
  const bool pad = HasLeadingChars && !LeadingChar.empty();
  // Both ends are included, so 0 to 200 gives 201 lines.
  for (int counter = first; counter <= last; ++counter) {
    std::string number = std::to_string(counter);
    if (pad) number = UUtils::AddCharL(LeadingChar[0], number, RepeatChar);
    Result.push_back(BaseURL + FileBase + number + Trailer);
    platform::StepSplash("Please wait..", 1);
  }
}

std::filesystem::path TfrmURLGenerator::SaveDialogFolder() const {
  return platform::ProgramFolder();
}

bool TfrmURLGenerator::SaveResult(const std::filesystem::path& AFileName) {
  try {
    UStringFileStream::TFileReplacement file(AFileName);
    for (const std::string& line : Result) file.Stream().WriteString(line);
    // Commit comes after the last line, so an exception while writing skips it and goes to the
    // handler.
    file.Commit();
  } catch (const std::exception& e) {
    platform::MessageDlg(std::string("Cannot save generated URL.\r\n") + e.what(),
                         platform::TMsgDlgType::mtError, platform::mbOK);
    ULog::AppLog().LogMessage(std::string("Save generated URL failed: ") + e.what());
    return false;
  }
  // Set only once the commit has succeeded, so a failed save keeps the earlier flag and file name.
  FWasSaved = true;
  FSavedFileName = AFileName;
  return true;
}

bool ShowURLGenerator(TAppSettings& AAppSettings, std::filesystem::path& AFileName,
                      const std::function<void(TfrmURLGenerator&)>& AShowModal) {
  TfrmURLGenerator form;
  form.Load(AAppSettings);
  // The inputs are kept however the window closes, also by an error.
  struct TSaveOnClose {
    // The guard is declared after the form and so is destroyed before it, which keeps this
    // reference valid in the destructor.
    TfrmURLGenerator& Form;
    TAppSettings& Settings;
    ~TSaveOnClose() { Form.Save(Settings); }
  } saveOnClose{form, AAppSettings};
  AShowModal(form);
  if (!form.WasSaved()) return false;
  AFileName = form.SavedFileName();
  return true;
}

}  // namespace UURLGenerator
