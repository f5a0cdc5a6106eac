/*
 * Builds a FROM tail whose two values must follow the order of its markers, project id before URL.
 */
#include "store/USchema.h"

namespace USchema {

USql::TSql UrlDuplicateCheck(int AProjectId, std::string_view AUrl) {
  return USql::TSql(
      "FROM EXTRACTED_URL WHERE EXTRACTOR_MANAGER_ID = ? and Upper(URL) = Upper(?) "
      "PLAN (EXTRACTED_URL INDEX (IX_EXTRACTED_URL_UPPER_URL))",
      {USql::TSqlValue::Int(AProjectId), USql::TSqlValue::Text(AUrl, 190)});
}

}  // namespace USchema
