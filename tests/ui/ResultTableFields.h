#pragma once
// Result tables with the fields the window's tables have, for tests of the commands over them.
#include <memory>

#include "platform/MemTable.h"

namespace uitest {

using platform::TFieldDef;
using platform::TFieldType;
using platform::TMemTable;

inline TFieldDef Text(const char* AName, int ASize, const char* ALabel = "") {
  return {AName, TFieldType::ftString, ASize, ALabel};
}
inline TFieldDef Number(const char* AName, const char* ALabel) {
  return {AName, TFieldType::ftInteger, 0, ALabel};
}

inline std::unique_ptr<TMemTable> MetaTagsTable() {
  return std::make_unique<TMemTable>(std::vector<TFieldDef>{
      Text("URL", 5000), Text("Host", 255), Text("Domain", 255), Text("Title", 10000),
      Text("Description", 10000), Text("Keywords", 10000), Text("Body", 10000),
      Text("PageSize", 100, "Page size"), Text("LastModified", 100, "Page last modified"),
      Number("KeywordsCnt", "Keywords density"), Text("Keywords1", 200, "Keywords on Page")});
}

inline std::unique_ptr<TMemTable> EmailsTable() {
  return std::make_unique<TMemTable>(std::vector<TFieldDef>{
      Text("Email", 255), Text("Name", 100), Text("URL", 5000), Text("Title", 5000),
      Text("Host", 200), Number("KeywordsCnt", "Keywords density"),
      Text("Keywords1", 100, "Keywords")});
}

// Phones and faxes share their layout; the first field is "Phone" or "Fax".
inline std::unique_ptr<TMemTable> NumbersTable(const char* AKind) {
  return std::make_unique<TMemTable>(std::vector<TFieldDef>{
      Text(AKind, 255), Text("Source", 255), Text("Tag", 255), Text("URL", 5000),
      Text("Title", 5000), Text("Host", 200), Number("KeywordsCnt", "Keywords density"),
      Text("Keywords1", 200, "Keywords on Page")});
}

inline std::unique_ptr<TMemTable> MergedTable() {
  return std::make_unique<TMemTable>(std::vector<TFieldDef>{
      Text("URL", 10000), Text("Host", 255), Text("Domain", 255), Text("Title", 10000),
      Text("Description", 10000), Text("Keywords", 10000), Text("Email", 255), Text("Phone", 255),
      Text("PhoneSource", 255, "Phone source"), Text("PhoneTag", 255, "Phone tag"),
      Text("Fax", 255), Text("FaxSource", 255, "Fax source"), Text("FaxTag", 255, "Fax tag")});
}

// "Urls" (255) and "Inactive sites" (10000): one URL field.
inline std::unique_ptr<TMemTable> UrlTable(int ASize = 255) {
  return std::make_unique<TMemTable>(std::vector<TFieldDef>{Text("URL", ASize)});
}

}  // namespace uitest
