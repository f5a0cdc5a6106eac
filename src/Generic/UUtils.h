#pragma once
// Text, separated-value, URL and file helpers shared by every layer. Strings are Windows-1252
// bytes; positions are 1-based and 0 means "not found".
#include <bitset>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FileStream.h"

namespace UUtils {

// A set of byte values.
using TSysCharSet = std::bitset<256>;
TSysCharSet CharSet(std::string_view chars);

// Comparing and searching.
bool SameText(std::string_view a, std::string_view b);              // locale rule
bool StartsFrom(std::string_view AText, std::string_view ASubstr);  // locale rule
bool EndsOn(std::string_view AText, std::string_view ASubstr);      // locale rule
bool Contains(std::string_view AText, std::string_view ASubstr);    // ASCII rule
int RPos(std::string_view ASub, std::string_view AIn, int AStart);  // locale rule, -1 = from end
int PosEx(std::string_view SubStr, std::string_view S, unsigned Offset = 1);  // exact
int LPos(std::string_view ASub, std::string_view AIn, int AStart);            // exact

// Trimming and building.
std::string Trim(std::string_view S);  // blanks and control bytes at both ends
std::string LTrim(std::string_view S, std::string_view C);
std::string RTrim(std::string_view S, std::string_view C);
std::string ATrim(std::string_view S, std::string_view C);
std::string Incs(std::string_view Container, std::string_view NewString,
                 std::string_view Separator);
std::string MakeStr(char C, int N);
std::string AddCharL(char C, std::string_view S, int N);
std::string FormatDuration(long long ADuration);
std::string GetDataVolumeText(double AVolume);
std::string PrepareForRegExp(std::string_view AValue, bool AStripAsterix);

// Separated values.
int ExtractStringsEx(const TSysCharSet& Separators, const TSysCharSet& WhiteSpace,
                     std::string_view Content, std::vector<std::string>* Strings, char Quote,
                     bool TreatManyAsOne);
std::string Csv(std::string_view AText, int APos, std::string_view ASeparators);
std::string Csv(std::string_view AText, int APos, const TSysCharSet& ASeparators);
int CsvCount(std::string_view AText, std::string_view ASeparators);
int CsvCount(std::string_view AText, const TSysCharSet& ASeparators);
// Every item of AText, each as Csv gives it (CsvCount of them): one split for a walk over all.
std::vector<std::string> CsvItems(std::string_view AText, std::string_view ASeparators);

// URL shaping.
std::string IncludeHeadingHTTP(std::string_view AUrl);
std::string NormalizeUrl(std::string_view AUrl, std::string_view ABaseUrl);
std::string GetHostOnly(std::string_view AURL);
// The text with the password of every address in it ("http://user:secret@host/") written as
// "***", for status texts and log lines.
std::string MaskPasswords(std::string_view AText);

// Files, time and identity.
std::string LoadFromFile(const std::filesystem::path& AFileName, long long ALimit);
platform::TDateTime FileDateTime(const std::filesystem::path& FileName);
bool SetFileTime(const std::filesystem::path& AFileName, platform::TDateTime ATime);
std::string GetTempPathOnly();
std::string GenerateGUID();
std::string PhysicalFileName(const std::string& AFileName, bool ACheckExistance);

// Opens (creating its folders, and the file empty when ARewriteFile or missing) a file for
// appending, owner-only and never through a link; keeps an already open stream. An empty name
// leaves AFileStream empty.
platform::TFileStream* CreateFileStream(const std::filesystem::path& AFileName,
                                        std::unique_ptr<platform::TFileStream>& AFileStream,
                                        bool ARewriteFile, bool ALock);

// The account the log names its files after. There are no domains here: the domain is ''.
bool GetLoggedUserDomainSid(std::string& AUser, std::string& ADomain);
bool GetUserDomainSid(std::string& AUser, std::string& ADomain);

}  // namespace UUtils

// The component text form of a stored component (implemented with UStoredComponent).
namespace UStoredComponent {
class TStoredComponent;
}
namespace UUtils {

// The object and its stored children as text: CR LF line ends, two blanks per level. Numbers the
// object's tree (TStoredComponent::NormalizeChailds) after its own "UID" line is written.
std::string ComponentToString(UStoredComponent::TStoredComponent& Instance);
// Reads the text into the existing Instance, property by property; nested objects are created by
// their registered class names and owned by the object they are nested in. A text that breaks
// the form raises UStoredComponent::EParserError naming the line; what was read before stays.
UStoredComponent::TStoredComponent& StringToComponent(std::string_view AText,
                                                      UStoredComponent::TStoredComponent& Instance);

}  // namespace UUtils
