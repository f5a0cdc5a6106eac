/*
 * Ties the settings fields to named properties and moves them, as component text, to and from one
 * file in the program folder. The property table in StaticClassInfo describes the fields, Save
 * turns the object into text, and Load applies the text to the same object in place. Exceptions
 * while parsing or writing are logged and go no further, so a caller gets no result to check and
 * keeps working with the values in memory.
 */
#include "store/UAppSettings.h"

#include <cstdio>
#include <system_error>

#include "Generic/ULog.h"
#include "Generic/UStringFileStream.h"
#include "Generic/UUtils.h"
#include "platform/Errors.h"
#include "platform/FileStream.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace UAppSettings {

using UStoredComponent::BooleanProperty;
using UStoredComponent::IntegerProperty;
using UStoredComponent::StringListProperty;
using UStoredComponent::StringProperty;
using UStoredComponent::TClassInfo;

namespace {

constexpr size_t kMaxURLFileHistory = 10;

}  // namespace

// The settings object carries no identity of its own.
TAppSettings::TAppSettings() {
  SetGUID("");
}

// The table is a function-local static, built at the first call, so it is ready for the
// registration at start-up whatever order the source files are initialised in. A field that has no
// entry here is not described to the text conversion.
const TClassInfo& TAppSettings::StaticClassInfo() {
  using C = TAppSettings;
  // The lambda creates a fresh object that holds the default values of the class.
  static const TClassInfo info("TAppSettings", &TStoredComponent::StaticClassInfo(),
                               [] { return std::make_unique<C>(); },
                               {IntegerProperty("MaxJobs", &C::MaxJobs),
                                StringListProperty("URLFileHistory", &C::URLFileHistory),
                                StringListProperty("StartingURLHistory", &C::StartingURLHistory),
                                StringListProperty("Keywords1", &C::Keywords1),
                                StringListProperty("Keywords2", &C::Keywords2),
                                StringListProperty("Keywords3", &C::Keywords3),
                                StringListProperty("Keywords4", &C::Keywords4),
                                StringProperty("BaseURL", &C::BaseURL),
                                StringProperty("FileBase", &C::FileBase),
                                IntegerProperty("FileStart", &C::FileStart),
                                IntegerProperty("FileEnd", &C::FileEnd),
                                StringProperty("FileTrailer", &C::FileTrailer),
                                BooleanProperty("HasLeadingChars", &C::HasLeadingChars),
                                StringProperty("LeadingChar", &C::LeadingChar),
                                IntegerProperty("RepeatLeadingChar", &C::RepeatLeadingChar),
                                IntegerProperty("LastHeight", &C::LastHeight),
                                IntegerProperty("LastWidth", &C::LastWidth),
                                IntegerProperty("LastLeft", &C::LastLeft),
                                IntegerProperty("LastTop", &C::LastTop),
                                BooleanProperty("LogEnabled", &C::LogEnabled),
                                StringProperty("ProductWebSite", &C::ProductWebSite),
                                StringProperty("MakerWebSite", &C::MakerWebSite),
                                StringProperty("SupportEmail", &C::SupportEmail),
                                StringProperty("OtherTool1URL", &C::OtherTool1URL),
                                StringProperty("OtherTool2URL", &C::OtherTool2URL)});
  return info;
}

fs::path TAppSettings::FileName() {
  // The ending is appended to the name before the path is joined, so dots in the name survive:
  // "tool.v2" gives "tool.v2.set".
  return platform::ProgramFolder() / (platform::ExecutableName() + ".set");
}

void TAppSettings::Load() {
  const fs::path file = FileName();
  // Without a file the defaults stay and nothing is logged; the LogEnabled step below is skipped
  // too.
  if (!fs::exists(file)) return;
  try {
    UUtils::StringToComponent(UUtils::LoadFromFile(file, 0), *this);
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessage(std::string("Settings load failed: ") + e.what());
  }
  // This only switches the log on: a stored false leaves a log that is already running as it is.
  // It runs after a failed load as well, with whatever LogEnabled holds by then.
  if (LogEnabled) ULog::AppLog().Enabled = true;
}

void TAppSettings::Save() {
  // Index 0 is the oldest entry, so with 11 entries the first goes and ten remain.
  if (URLFileHistory.size() > kMaxURLFileHistory) URLFileHistory.erase(URLFileHistory.begin());
  try {
    UStringFileStream::TFileReplacement file(FileName());
    // The conversion and the write come before Commit, so an exception in either skips the
    // replacement of the settings file.
    file.Stream().Write(UUtils::ComponentToString(*this));
    file.Commit();
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessage(std::string("Settings save failed: ") + e.what());
  }
}

namespace {

// The comma expression registers the class for its side effect during static initialisation and
// yields true to initialise the constant.
[[maybe_unused]] const bool kRegistered =
    (UStoredComponent::RegisterClass(TAppSettings::StaticClassInfo()), true);

}  // namespace

}  // namespace UAppSettings
