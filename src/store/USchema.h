#pragma once
// Statements whose speed depends on the indexes of the schema script (schema.sql).
#include <string_view>

#include "store/USql.h"

namespace USchema {

// The duplicate check of a harvested URL, as the tail for TDtmDatabase::RecordCount: the rows of
// project AProjectId whose URL equals AUrl (cut to 190) without regard to letter case. The plan
// names the URL index: with the statistics that indexes get on a fresh file the optimizer would
// also walk the foreign-key index on EXTRACTOR_MANAGER_ID, that is every URL of the project, on
// each check.
USql::TSql UrlDuplicateCheck(int AProjectId, std::string_view AUrl);

}  // namespace USchema
