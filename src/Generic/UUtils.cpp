#include "Generic/UUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/Guid.h"
#include "platform/UserAccount.h"

namespace fs = std::filesystem;
using platform::TDateTime;

namespace UUtils {
namespace {

bool SameAscii(std::string_view a, std::string_view b) {
  return platform::SameTextAscii(a, b);
}

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

std::string ReplaceAllAscii(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (i + from.size() <= text.size() && SameAscii(text.substr(i, from.size()), from)) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string TwoDigits(long long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", v);
  return buf;
}

}  // namespace

TSysCharSet CharSet(std::string_view chars) {
  TSysCharSet set;
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

bool SameText(std::string_view a, std::string_view b) {
  return platform::SameTextLocale(a, b);
}

bool StartsFrom(std::string_view AText, std::string_view ASubstr) {
  return !ASubstr.empty() && AText.size() >= ASubstr.size() &&
         platform::SameTextLocale(AText.substr(0, ASubstr.size()), ASubstr);
}

bool EndsOn(std::string_view AText, std::string_view ASubstr) {
  return !ASubstr.empty() && AText.size() >= ASubstr.size() &&
         platform::SameTextLocale(AText.substr(AText.size() - ASubstr.size()), ASubstr);
}

bool Contains(std::string_view AText, std::string_view ASubstr) {
  if (ASubstr.empty() || ASubstr.size() > AText.size()) return false;
  for (size_t i = 0; i + ASubstr.size() <= AText.size(); ++i)
    if (SameAscii(AText.substr(i, ASubstr.size()), ASubstr)) return true;
  return false;
}

int RPos(std::string_view ASub, std::string_view AIn, int AStart) {
  const long long in = static_cast<long long>(AIn.size());
  const long long sub = static_cast<long long>(ASub.size());
  long long start = AStart == -1 ? in : AStart;
  start = std::min(start, in - sub + 1);
  for (long long p = start; p >= 1; --p)
    if (platform::SameTextLocale(AIn.substr(static_cast<size_t>(p - 1), ASub.size()), ASub))
      return static_cast<int>(p);
  return 0;
}

int PosEx(std::string_view SubStr, std::string_view S, unsigned Offset) {
  if (SubStr.empty() || Offset < 1 || Offset > S.size()) return 0;
  const size_t found = S.find(SubStr, Offset - 1);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

int LPos(std::string_view ASub, std::string_view AIn, int AStart) {
  const size_t from = AStart <= 1 ? 0 : static_cast<size_t>(AStart - 1);
  if (ASub.empty() || from > AIn.size()) return 0;
  const size_t found = AIn.find(ASub, from);
  return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

std::string Trim(std::string_view S) {
  size_t b = 0, e = S.size();
  while (b < e && IsBlankOrControl(S[b])) ++b;
  while (e > b && IsBlankOrControl(S[e - 1])) --e;
  return std::string(S.substr(b, e - b));
}

std::string LTrim(std::string_view S, std::string_view C) {
  if (C.empty()) return std::string(S);
  while (S.size() >= C.size() && SameAscii(S.substr(0, C.size()), C)) S.remove_prefix(C.size());
  return std::string(S);
}

std::string RTrim(std::string_view S, std::string_view C) {
  if (C.empty()) return std::string(S);
  while (S.size() >= C.size() && SameAscii(S.substr(S.size() - C.size()), C))
    S.remove_suffix(C.size());
  return std::string(S);
}

std::string ATrim(std::string_view S, std::string_view C) {
  return RTrim(LTrim(S, C), C);
}

std::string Incs(std::string_view Container, std::string_view NewString,
                 std::string_view Separator) {
  if (Trim(Container).empty()) return Trim(NewString);
  std::string item(NewString);
  if (!Separator.empty() && NewString.find(Separator) != std::string_view::npos) {
    item = "\"";
    for (char c : NewString) {
      if (c == '"') item += '"';
      item += c;
    }
    item += '"';
  }
  return std::string(Container) + std::string(Separator) + item;
}

std::string MakeStr(char C, int N) {
  return N <= 0 ? std::string() : std::string(std::min(N, 255), C);
}

std::string AddCharL(char C, std::string_view S, int N) {
  if (static_cast<long long>(S.size()) >= N) return std::string(S);
  return MakeStr(C, N - static_cast<int>(S.size())) + std::string(S);
}

std::string FormatDuration(long long ADuration) {
  const long long ms = ADuration % 1000;
  const long long seconds = ADuration / 1000;
  const long long hours = seconds / 3600;
  const long long minutes = seconds % 3600 / 60;
  const long long secs = seconds % 60;
  char buf[64];
  if (hours > 0) {
    std::snprintf(buf, sizeof buf, "%lld:%s hour", hours, TwoDigits(minutes).c_str());
  } else if (minutes > 0) {
    std::snprintf(buf, sizeof buf, "%lld:%s min", minutes, TwoDigits(secs).c_str());
  } else if (secs > 0) {
    // Milliseconds take three digits after the user's decimal separator, so 1050 ms reads
    // "1.050 sec" where the point separates decimals.
    std::snprintf(buf, sizeof buf, "%lld%c%03lld sec", secs,
                  platform::CurrentFormats().DecimalSeparator, ms);
  } else {
    std::snprintf(buf, sizeof buf, "%lld msec", ms);
  }
  return buf;
}

std::string GetDataVolumeText(double AVolume) {
  char buf[64];
  if (AVolume < 1024) {
    std::snprintf(buf, sizeof buf, "%lld bytes", static_cast<long long>(AVolume));
    return buf;
  }
  double value;
  const char* unit;
  if (AVolume < 1048576.0) {
    value = AVolume / 1024;
    unit = "Kb";
  } else if (AVolume < 1073741824.0) {
    value = AVolume / 1024 / 1024;
    unit = "Mb";
  } else {
    value = AVolume / 1024 / 1024 / 1024;
    unit = "Gb";
  }
  // Two decimals, ties to even (the default rounding mode of nearbyint).
  value = std::nearbyint(value / 0.01) * 0.01;
  std::snprintf(buf, sizeof buf, "%.15g %s", value, unit);
  std::string text = buf;
  const char sep = platform::CurrentFormats().DecimalSeparator;
  for (char& c : text)
    if (c == '.') c = sep;
  return text;
}

std::string PrepareForRegExp(std::string_view AValue, bool AStripAsterix) {
  std::string out;
  for (char c : AValue) {
    switch (c) {
      case '*':
        if (!AStripAsterix) out += ".*";
        break;
      case '-':
      case '.':
        out += '[';
        out += c;
        out += ']';
        break;
      case '\\':
        out += "[\\\\]";  // a lone backslash would escape the closing bracket
        break;
      case '?':
        out += ".?";
        break;
      default:
        out += c;
    }
  }
  return out;
}

int ExtractStringsEx(const TSysCharSet& Separators, const TSysCharSet& WhiteSpace,
                     std::string_view Content, std::vector<std::string>* Strings, char Quote,
                     bool TreatManyAsOne) {
  if (Content.empty() || Strings == nullptr) return 0;
  // The text ends at its length or at a NUL byte, whichever comes first.
  const size_t end = std::min(Content.find('\0'), Content.size());
  auto at = [&](size_t i) -> unsigned char {
    return i < end ? static_cast<unsigned char>(Content[i]) : 0;
  };
  auto is_sep = [&](size_t i) { return i < end && Separators.test(at(i)); };
  const unsigned char quote = static_cast<unsigned char>(Quote);
  int found = 0;
  bool sep_found = false;
  bool in_quote = false;
  int quote_char = -1;
  size_t tail = 0;
  for (;;) {
    while (tail < end && (WhiteSpace.test(at(tail)) || at(tail) == '\r' || at(tail) == '\n'))
      ++tail;
    const size_t head = tail;
    for (;;) {
      const unsigned char c = at(tail);
      if (tail >= end) break;
      if (c == quote) {
        quote_char = quote_char == c ? -1 : c;
        in_quote = quote_char != -1;
        ++tail;
        continue;
      }
      if (in_quote || (!Separators.test(c) && c != '\r' && c != '\n')) {
        ++tail;
        continue;
      }
      break;
    }
    const bool ended = tail >= end;
    if (head < end) {
      Strings->emplace_back(Content.substr(head, tail - head));
      ++found;
    }
    if (ended) break;
    ++tail;
    while (is_sep(tail)) {
      sep_found = true;
      if (!TreatManyAsOne) Strings->emplace_back();
      ++tail;
    }
    if (tail >= end) break;
  }
  if (sep_found) Strings->emplace_back();
  return found;
}

namespace {

std::vector<std::string> SplitCsv(std::string_view AText, const TSysCharSet& ASeparators) {
  std::vector<std::string> items;
  ExtractStringsEx(ASeparators, CharSet(" "), AText, &items, '"', false);
  return items;
}

// An item in quotes is given without them.
std::string CsvItem(std::string AItem) {
  if (!AItem.empty() && AItem.front() == '"' && AItem.back() == '"') return ATrim(AItem, "\"");
  return AItem;
}

}  // namespace

std::string Csv(std::string_view AText, int APos, const TSysCharSet& ASeparators) {
  if (APos < 0) return {};
  std::vector<std::string> items = SplitCsv(AText, ASeparators);
  if (static_cast<size_t>(APos) >= items.size()) return {};
  return CsvItem(std::move(items[static_cast<size_t>(APos)]));
}

std::string Csv(std::string_view AText, int APos, std::string_view ASeparators) {
  return Csv(AText, APos, CharSet(ASeparators));
}

int CsvCount(std::string_view AText, const TSysCharSet& ASeparators) {
  return static_cast<int>(SplitCsv(AText, ASeparators).size());
}

int CsvCount(std::string_view AText, std::string_view ASeparators) {
  return CsvCount(AText, CharSet(ASeparators));
}

std::vector<std::string> CsvItems(std::string_view AText, std::string_view ASeparators) {
  std::vector<std::string> items = SplitCsv(AText, CharSet(ASeparators));
  for (std::string& item : items) item = CsvItem(std::move(item));
  return items;
}

std::string IncludeHeadingHTTP(std::string_view AUrl) {
  const size_t scheme_end = AUrl.find("://");
  if (scheme_end == 4) return std::string(AUrl);
  // An https address is complete as it is; prefixing it would make it unfetchable.
  if (AUrl.size() >= 8 && SameAscii(AUrl.substr(0, 8), "https://")) return std::string(AUrl);
  return "http://" + Trim(AUrl);
}

std::string NormalizeUrl(std::string_view AUrl, std::string_view ABaseUrl) {
  std::string result(AUrl);
  if (!AUrl.empty() && AUrl.front() == '/') {
    std::string_view front;
    const size_t scheme = ABaseUrl.find("://");
    if (scheme != std::string_view::npos) {
      const size_t slash = ABaseUrl.find('/', scheme + 3);
      front = slash == std::string_view::npos ? ABaseUrl : ABaseUrl.substr(0, slash);
    } else {
      const size_t slash = ABaseUrl.find('/');
      front = slash == std::string_view::npos ? std::string_view() : ABaseUrl.substr(0, slash);
    }
    result = std::string(front) + result;
  }
  return ReplaceAllAscii(result, "&amp;", "&");
}

std::string GetHostOnly(std::string_view AURL) {
  std::string s(AURL);
  for (char& c : s)
    if (c == '\\') c = '/';
  const size_t scheme = s.find("://");
  if (scheme != std::string::npos) s.erase(0, scheme + 3);
  const size_t slash = s.find('/');
  if (slash != std::string::npos && slash + 1 > 3) s.erase(slash);
  return s;
}

std::string MaskPasswords(std::string_view AText) {
  std::string result;
  size_t copied = 0;
  for (size_t scheme = AText.find("://"); scheme != std::string_view::npos;
       scheme = AText.find("://", scheme)) {
    const size_t start = scheme + 3;
    // The address's authority ends at its path, query or fragment, or where the address ends.
    const size_t end = std::min(AText.find_first_of("/?#\\ \t\r\n\"'<>()", start), AText.size());
    const std::string_view authority = AText.substr(start, end - start);
    const size_t at = authority.rfind('@');
    const size_t colon = authority.substr(0, at == std::string_view::npos ? 0 : at).find(':');
    scheme = end;
    if (at == std::string_view::npos || colon == std::string_view::npos || colon + 1 == at)
      continue;
    result.append(AText, copied, start + colon + 1 - copied).append("***");
    copied = start + at;
  }
  result.append(AText, copied);
  return result;
}

std::string LoadFromFile(const fs::path& AFileName, long long ALimit) {
  platform::TFileStream file(AFileName, platform::fmOpenRead | platform::fmShareDenyNone);
  const long long size = ALimit > 0 ? ALimit : file.Size();
  std::string data(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    const size_t n = file.Read(data.data() + got, data.size() - got);
    if (n == 0) break;
    got += n;
  }
  data.resize(got);
  return data;
}

TDateTime FileDateTime(const fs::path& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0) return 0;
  // File ages have a two-second resolution.
  return platform::FromUnixTime(st.st_mtime - (st.st_mtime % 2 + 2) % 2);
}

bool SetFileTime(const fs::path& AFileName, TDateTime ATime) {
  platform::DateParts parts = platform::DecodeDateTime(ATime);
  parts.Second -= parts.Second % 2;
  parts.Millisecond = 0;
  const std::time_t t = platform::ToUnixTime(platform::EncodeDateTime(parts));
  if (t == static_cast<std::time_t>(-1)) return false;
  const int fd = ::open(AFileName.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Linux keeps no settable creation time: the access and write times take the value.
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  const bool ok = ::futimens(fd, times) == 0;
  ::close(fd);
  return ok;
}

std::string GetTempPathOnly() {
  try {
    std::string path = platform::PrivateTempFolder().string();
    if (path.empty() || path.back() != '/') path += '/';
    return path;
  } catch (const platform::Exception&) {
    return {};
  }
}

std::string GenerateGUID() {
  return platform::NewGuidText();
}

std::string PhysicalFileName(const std::string& AFileName, bool /*ACheckExistance*/) {
  // There are no substituted drives on this platform: every name is already physical.
  return AFileName;
}

platform::TFileStream* CreateFileStream(const fs::path& AFileName,
                                        std::unique_ptr<platform::TFileStream>& AFileStream,
                                        bool ARewriteFile, bool /*ALock*/) {
  if (AFileStream) return AFileStream.get();
  if (AFileName.empty()) return nullptr;
  if (AFileName.has_parent_path()) fs::create_directories(AFileName.parent_path());
  const int fd = ::open(AFileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw platform::EFOpenError("Cannot open file \"" + AFileName.string() + "\". " +
                                std::strerror(errno));
  auto stream = std::make_unique<platform::TFileStream>(fd, AFileName);
  // Readers take no lock, so "deny other writers" and "deny all" are one exclusive lock here.
  // The file is emptied only once it is ours: a refused file keeps its content.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    throw platform::EFOpenError("File \"" + AFileName.string() + "\" is locked");
  if (ARewriteFile && ::ftruncate(fd, 0) != 0)
    throw platform::EFOpenError("Cannot empty file \"" + AFileName.string() + "\". " +
                                std::strerror(errno));
  stream->Seek(0, platform::TSeekOrigin::soEnd);
  AFileStream = std::move(stream);
  return AFileStream.get();
}

bool GetLoggedUserDomainSid(std::string& AUser, std::string& ADomain) {
  // The interactive user is the one who started the program.
  AUser = platform::RealUserName();
  ADomain.clear();
  return !AUser.empty();
}

bool GetUserDomainSid(std::string& AUser, std::string& ADomain) {
  AUser = platform::CurrentUserName();
  ADomain.clear();
  return !AUser.empty();
}

}  // namespace UUtils
