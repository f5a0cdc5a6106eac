#pragma once
// Tables with the fields of the main window's result tables, for tests that build tables of their
// own.
#include <memory>
#include <string>
#include <vector>

#include "frontend/UResultTables.h"
#include "platform/MemTable.h"

namespace testsupport {

enum class TResultTable { MetaTags, Emails, Phones, Faxes, URLList, OtherUrlList };

// The window's own tables, whose fields the tables of a test copy.
inline const UfrmMain::TResultTables& WindowTables() {
  static const UfrmMain::TResultTables tables;
  return tables;
}

inline std::vector<platform::TFieldDef> ResultTableFields(TResultTable ATable) {
  const UfrmMain::TResultTables& tables = WindowTables();
  const platform::TMemTable* table = nullptr;
  switch (ATable) {
    case TResultTable::MetaTags:
      table = &tables.mtMetaTags;
      break;
    case TResultTable::Emails:
      table = &tables.mtEmails;
      break;
    case TResultTable::Phones:
      table = &tables.mtPhones;
      break;
    case TResultTable::Faxes:
      table = &tables.mtFaxes;
      break;
    case TResultTable::URLList:
      table = &tables.mtURLList;
      break;
    case TResultTable::OtherUrlList:
      table = &tables.mtOtherUrlList;
      break;
  }
  return table->Fields();
}

inline std::unique_ptr<platform::TMemTable> MakeResultTable(TResultTable ATable) {
  return std::make_unique<platform::TMemTable>(ResultTableFields(ATable));
}

}  // namespace testsupport

namespace uitest {

using platform::TFieldDef;
using platform::TFieldType;
using platform::TMemTable;
using testsupport::MakeResultTable;
using testsupport::TResultTable;

inline std::unique_ptr<TMemTable> MetaTagsTable() {
  return MakeResultTable(TResultTable::MetaTags);
}
// With ACount rows: e<i>@a.com found on http://a.com/<i>.
inline std::unique_ptr<TMemTable> EmailsTable(int ACount = 0) {
  auto table = MakeResultTable(TResultTable::Emails);
  for (int i = 0; i < ACount; ++i) {
    table->Append({"e" + std::to_string(i) + "@a.com", "", "http://a.com/" + std::to_string(i)});
  }
  return table;
}
// Phones and faxes share their layout; the first field is "Phone" or "Fax".
inline std::unique_ptr<TMemTable> NumbersTable(const char* AKind) {
  return MakeResultTable(std::string(AKind) == "Fax" ? TResultTable::Faxes : TResultTable::Phones);
}

inline std::unique_ptr<TMemTable> MergedTable() {
  return std::make_unique<TMemTable>(testsupport::WindowTables().mtMerged.Fields());
}

// "Urls" (255) and "Inactive sites" (10000): one URL field.
inline std::unique_ptr<TMemTable> UrlTable(int ASize = 255) {
  return std::make_unique<TMemTable>(
      std::vector<TFieldDef>{TFieldDef{"URL", TFieldType::ftString, ASize, ""}});
}

}  // namespace uitest
