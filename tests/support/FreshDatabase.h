#pragma once
// A fresh project database for one test: "Quarnel.dat" made from the schema by scripts/createdb
// in a temporary program folder (QUARNEL_HOME points at it while the object lives).
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace testsupport {

// Runs scripts/createdb for AFile (which must not exist); throws std::runtime_error on failure.
void CreateDatabaseFile(const std::filesystem::path& AFile);

class FreshDatabase : public ProgramHome {
 public:
  FreshDatabase();

  const std::filesystem::path& File() const { return file_; }
  // The connect string the database module takes.
  std::string ConnectString() const { return file_.string(); }

 private:
  std::filesystem::path file_;
};

}  // namespace testsupport
