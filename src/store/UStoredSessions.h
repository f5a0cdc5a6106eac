#pragma once
// The stored sessions as the main window's commands see them: the open list, the look-up of a
// command-line name, the deletions the commands make and the read-back of a session's harvested
// rows. Every statement the windows run is here; values are bound, never pasted. Main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace UDtmDatabase {
class TDtmDatabase;
class TDbQuery;
}  // namespace UDtmDatabase

namespace UStoredSessions {

// A stored session as the open list shows it.
struct TStoredSession {
  int32_t ID = 0;
  std::string Name;
};

// Every named session except ACurrentId, highest id first. Raises when the list cannot be read.
std::vector<TStoredSession> ListStoredSessions(UDtmDatabase::TDtmDatabase& ADatabase,
                                               int32_t ACurrentId);
// The id of the session named AName without regard to case (the locale rule), or -1.
int32_t FindStoredSession(UDtmDatabase::TDtmDatabase& ADatabase, const std::string& AName);
// Every stored session with everything that belongs to it, with commit.
void DeleteAllSessions(UDtmDatabase::TDtmDatabase& ADatabase);
// The automatically saved sessions that never ran, with commit.
void DeleteUnusedAutosaves(UDtmDatabase::TDtmDatabase& ADatabase);

// The number of harvested rows stored for session AId, over the six result tables.
int CountStoredRows(UDtmDatabase::TDtmDatabase& ADatabase, int32_t AId);
// Calls ARow with the open query on each row of ATable (one of the six result tables) stored for
// session AId, in stored order, until it returns false. Raises when the table cannot be read.
void ReadStoredRows(UDtmDatabase::TDtmDatabase& ADatabase, const std::string& ATable, int32_t AId,
                    const std::function<bool(UDtmDatabase::TDbQuery*)>& ARow);

}  // namespace UStoredSessions
