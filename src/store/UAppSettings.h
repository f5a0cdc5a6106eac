#pragma once
// The program's own settings (not a session's): downloads at once, the main window's place, the
// histories of the session dialog and the generators' last inputs. They live in the settings file
// named like the executable with ".set" in the program folder, in the component text form.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <string>

#include "Generic/UStoredComponent.h"

namespace UAppSettings {

using UStoredComponent::TStrings;

class TAppSettings : public UStoredComponent::TStoredComponent {
 public:
  TAppSettings();

  static const UStoredComponent::TClassInfo& StaticClassInfo();
  const UStoredComponent::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The settings file: the program folder, the executable's name and ".set".
  static std::filesystem::path FileName();
  // Reads the settings file when there is one; an error is logged ("Settings load failed: ") and
  // the values read before it stay. Switches the log on when LogEnabled is set.
  void Load();
  // Drops the oldest URL-file history entry when there are more than 10, then writes the file
  // through a temporary file beside it; an error is logged ("Settings save failed: ").
  void Save();

  void SetURLFileHistory(const TStrings& AValue) { URLFileHistory = AValue; }
  void SetStartingURLHistory(const TStrings& AValue) { StartingURLHistory = AValue; }

  std::int32_t MaxJobs = 5;
  TStrings URLFileHistory;  // oldest first
  TStrings StartingURLHistory;
  TStrings Keywords1, Keywords2, Keywords3, Keywords4;
  std::string BaseURL;
  std::string FileBase;
  std::int32_t FileStart = 0;
  std::int32_t FileEnd = 200;
  std::string FileTrailer;
  bool HasLeadingChars = false;
  std::string LeadingChar = "0";
  std::int32_t RepeatLeadingChar = 5;
  std::int32_t LastHeight = 500;  // negative while the window is maximized
  std::int32_t LastWidth = 565;
  std::int32_t LastLeft = 318;
  std::int32_t LastTop = 155;
  // Writes the application log while set (QUARNEL_LOG=1 switches it on as well).
  bool LogEnabled = false;
  // The maker's addresses that the Help menu, Quick Links and About open.
  std::string ProductWebSite = "https://www.quarnel.example.com/";
  std::string MakerWebSite = "https://www.example.com/";
  std::string SupportEmail = "support@example.com";
  std::string OtherTool1URL = "https://www.example.com/site-tools/";
  std::string OtherTool2URL = "https://www.example.com/email-tools/";
};

}  // namespace UAppSettings
