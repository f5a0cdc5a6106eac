/*
 * Builds the field list of a chosen result table and, from it, an empty in-memory table owned by
 * the caller. The table kind picks the list, and small local helpers make the single fields, so
 * the shadow flag is applied in one place and cannot make the names, types, sizes or order differ
 * between a table and its shadow. Nothing is shared between calls.
 */
#pragma once
// The fields of the result tables, as the main window defines them, for tests that build tables
// of their own. A shadow table has the same fields without labels.
#include <memory>
#include <string>
#include <vector>

#include "platform/MemTable.h"

namespace testsupport {

enum class TResultTable { MetaTags, Emails, Phones, Faxes, URLList, OtherUrlList };

inline std::vector<platform::TFieldDef> ResultTableFields(TResultTable ATable, bool AShadow) {
  using platform::TFieldType;
  // The size is the field's declared length. A shadow drops the label here even when the caller
  // passes one.
  auto text = [&](std::string AName, int ASize, std::string ALabel = {}) {
    return platform::TFieldDef{std::move(AName), TFieldType::ftString, ASize,
                               AShadow ? std::string() : std::move(ALabel)};
  };
  auto number = [&](std::string AName, std::string ALabel) {
    return platform::TFieldDef{std::move(AName), TFieldType::ftInteger, 0,
                               AShadow ? std::string() : std::move(ALabel)};
  };
  // Phones and faxes share these eight fields and differ only in the name of the first.
  auto numbers = [&](const char* AFirst, const char* AKeywordsLabel) {
    return std::vector<platform::TFieldDef>{text(AFirst, 255),
                                            text("Source", 255),
                                            text("Tag", 255),
                                            text("URL", 5000),
                                            text("Title", 5000),
                                            text("Host", 200),
                                            number("KeywordsCnt", "Keywords density"),
                                            text("Keywords1", 200, AKeywordsLabel)};
  };
  switch (ATable) {
    case TResultTable::MetaTags:
      return {text("URL", 5000),
              text("Host", 255),
              text("Domain", 255),
              text("Title", 10000),
              text("Description", 10000),
              text("Keywords", 10000),
              text("Body", 10000),
              text("PageSize", 100, "Page size"),
              text("LastModified", 100, "Page last modified"),
              number("KeywordsCnt", "Keywords density"),
              text("Keywords1", 200, "Keywords on Page")};
    case TResultTable::Emails:
      // Unlike phones and faxes, this list has Name but no Source or Tag, and its Keywords1 is 100
      // long, not 200.
      return {text("Email", 255),
              text("Name", 100),
              text("URL", 5000),
              text("Title", 5000),
              text("Host", 200),
              number("KeywordsCnt", "Keywords density"),
              text("Keywords1", 100, "Keywords")};
    case TResultTable::Phones:
      return numbers("Phone", "Keywords on Page");
    case TResultTable::Faxes:
      return numbers("Fax", "Keywords on Page");
    case TResultTable::URLList:
    // Both lists hold one URL field of 255, where the other tables give URL 5000.
    case TResultTable::OtherUrlList:
      return {text("URL", 255)};
  }
  // Reached only by a value outside the enumerators. As the switch has no default, compilers can
  // warn when a new enumerator lacks a case.
  return {};
}

inline std::unique_ptr<platform::TMemTable> MakeResultTable(TResultTable ATable,
                                                            bool AShadow = false) {
  return std::make_unique<platform::TMemTable>(ResultTableFields(ATable, AShadow));
}

}  // namespace testsupport
