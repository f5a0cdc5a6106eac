/*
 * Makes bound SQL values and turns a statement with its values into readable text. TSqlValue's
 * constructor is private, so its values come from the three factories, which cut the text and set
 * the width together. RenderSql then walks a template and takes those values in marker order.
 */
#include "store/USql.h"

#include <algorithm>

#include "store/UDbValues.h"

namespace USql {

namespace {

// A width of 0 or less is declared as 1, although Cut then keeps no text at all.
unsigned ColumnWidth(int AWidth) {
  return static_cast<unsigned>(std::max(AWidth, 1));
}

// The lower bound of 0 matters: a negative width cast to size_t would become huge and keep the
// whole text.
std::string Cut(std::string_view AValue, int AWidth) {
  return std::string(AValue.substr(0, static_cast<std::size_t>(std::max(AWidth, 0))));
}

std::string Literal(const TSqlValue& AValue) {
  switch (AValue.Kind()) {
    case TSqlValue::TKind::Int:
      return std::to_string(AValue.IntValue());
    case TSqlValue::TKind::Text:
      return UDbValues::SizedStr(AValue.TextValue(), static_cast<int>(AValue.TextValue().size()));
    case TSqlValue::TKind::Secret:
      break;
  }
  return std::string(SecretMask);
}

}  // namespace

TSqlValue TSqlValue::Int(std::int64_t AValue) {
  return TSqlValue(TKind::Int, AValue, {}, 0);
}

TSqlValue TSqlValue::Text(std::string_view AValue, int AWidth) {
  return TSqlValue(TKind::Text, 0, Cut(AValue, AWidth), ColumnWidth(AWidth));
}

TSqlValue TSqlValue::Secret(std::string_view AValue, int AWidth) {
  return TSqlValue(TKind::Secret, 0, Cut(AValue, AWidth), ColumnWidth(AWidth));
}

std::string RenderSql(const TSql& ASql) {
  std::string text;
  std::size_t next = 0;
  char quote = 0;  // the quote of the literal or name being copied, else 0
  // Example: A = '?' AND B = ? with the integer 5 gives A = '?' AND B = 5.
  for (char c : ASql.Text) {
    if (quote != 0) {
      // A doubled quote closes and reopens at once, which copies it unchanged.
      if (c == quote) quote = 0;
      text += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      text += c;
    } else if (c == '?' && next < ASql.Values.size()) {
      text += Literal(ASql.Values[next++]);
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace USql
