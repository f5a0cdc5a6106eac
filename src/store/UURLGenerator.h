#pragma once
// The URL generator without its window: numbered page addresses (base URL, file name base, a
// counter with optional left padding, a trailer) generated into a list and saved as a text file.
// ShowURLGenerator is the whole routine behind the session settings' "Generate URLs" button.
// Main thread only.
#include <filesystem>
#include <functional>
#include <string>

#include "Generic/UStoredComponent.h"
#include "store/UAppSettings.h"

namespace UURLGenerator {

using UAppSettings::TAppSettings;
using UStoredComponent::TStrings;

constexpr int kMaxCounter = 10000;
constexpr int kMaxCounterLength = 10;

class TfrmURLGenerator {
 public:
  // The controls, with the values they show while the settings hold nothing for them.
  std::string BaseURL = "http://www.example.com/catalog/list/";  // edtBaseURL
  std::string FileBase = "default.asp?Number=";                  // edtFileBase
  int Start = 0;                                                 // spnStart
  int End = 200;                                                 // spnEnd
  std::string Trailer = ";details";                              // edtTrailer
  bool HasLeadingChars = false;                                  // chbLeadingChars
  std::string LeadingChar = "0";                                 // edtLeadingChar
  int RepeatChar = 5;                                            // spnRepeatChar
  TStrings Result;                                               // memResult

  // The three texts take their setting only when it is not empty; the rest always do.
  void Load(const TAppSettings& AAppSettings);
  // Every setting takes its control's value (an emptied text is stored empty).
  void Save(TAppSettings& AAppSettings) const;

  // UpdateButtons: Save needs a result; the padding fields follow the check box.
  bool SaveEnabled() const { return !Result.empty(); }
  bool LeadingCharsEnabled() const { return HasLeadingChars; }

  // btnGenerateClick: the counter range is put in order and cut to 0..10000, the counter length
  // to 0..10 (the controls show the values used), and the result becomes one line per counter,
  // with the progress window shown meanwhile.
  void Generate();

  // What the save dialog starts with.
  std::filesystem::path SaveDialogFolder() const;
  static constexpr const char* SaveDialogFileName = "generated_url";
  // btnSaveClick once the user confirmed AFileName: writes the result (CR LF line ends) through
  // a temporary file beside it. A failure is shown ("Cannot save generated URL.\r\n" and the
  // reason) and logged ("Save generated URL failed: "), and changes nothing here.
  bool SaveResult(const std::filesystem::path& AFileName);

  // A list was saved since the dialog opened or the last Generate.
  bool WasSaved() const { return FWasSaved; }
  // The file last saved successfully.
  const std::filesystem::path& SavedFileName() const { return FSavedFileName; }

 private:
  bool FWasSaved = false;
  std::filesystem::path FSavedFileName;
};

// Shows the generator through AShowModal, however it is closed stores its inputs in the
// settings, and returns whether a list was saved; AFileName is then the file last saved
// successfully (otherwise it is left as it was).
bool ShowURLGenerator(TAppSettings& AAppSettings, std::filesystem::path& AFileName,
                      const std::function<void(TfrmURLGenerator&)>& AShowModal);

}  // namespace UURLGenerator
