#pragma once
// Statements as templates with "?" markers and the typed values bound to them. No value from a
// page, a file or a user is ever pasted into SQL text; only the log shows a statement with its
// values, rendered as literals.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace USql {

// One value for one "?" marker. Text is cut to its column's width here, so a longer value never
// reaches the database; a secret is text that the log shows only as the mask.
class TSqlValue {
 public:
  enum class TKind { Int, Text, Secret };

  static TSqlValue Int(std::int64_t AValue);
  static TSqlValue Text(std::string_view AValue, int AWidth);
  static TSqlValue Secret(std::string_view AValue, int AWidth);

  TKind Kind() const { return FKind; }
  std::int64_t IntValue() const { return FInt; }
  const std::string& TextValue() const { return FText; }
  // The declared width of a text value (at least 1, the smallest VARCHAR).
  unsigned Width() const { return FWidth; }

 private:
  TSqlValue(TKind AKind, std::int64_t AInt, std::string AText, unsigned AWidth)
      : FKind(AKind), FInt(AInt), FText(std::move(AText)), FWidth(AWidth) {}

  TKind FKind;
  std::int64_t FInt;
  std::string FText;
  unsigned FWidth;
};

// A statement template and its values in marker order. A plain string converts to a statement
// without values.
struct TSql {
  TSql(std::string AText) : Text(std::move(AText)) {}  // NOLINT: implicit on purpose
  TSql(const char* AText) : Text(AText) {}             // NOLINT: implicit on purpose
  TSql(std::string AText, std::vector<TSqlValue> AValues)
      : Text(std::move(AText)), Values(std::move(AValues)) {}

  std::string Text;
  std::vector<TSqlValue> Values;
};

// What the log shows for a secret value.
inline constexpr std::string_view SecretMask = "'********'";

// The statement as text for the log: each marker outside string literals and quoted names
// replaced by its value (integers in decimal, texts as SizedStr literals of their cut value,
// secrets as the mask). Markers without a value stay "?".
std::string RenderSql(const TSql& ASql);

}  // namespace USql
