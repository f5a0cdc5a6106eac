#include "store/UDtmDatabase.h"

#include <algorithm>
#include <limits>
#include <map>

#include "Generic/ULog.h"

namespace UDtmDatabase {

namespace {

const char* const kNoConnection = "No connection to the database";

}  // namespace

std::mutex& DbOperationCS() {
  static std::mutex lock;
  return lock;
}

// The prepared statements kept for reuse: one per template for ExecuteSql, and for queries the
// prepared statements of each template that no open query is using (a statement runs one cursor
// at a time, so two open queries of one template need two).
struct TDtmDatabase::TStatements {
  std::map<std::string, std::unique_ptr<FbClient::TStatement>> Exec;
  std::map<std::string, std::vector<std::unique_ptr<FbClient::TStatement>>> IdleQueries;
};

class TDbQuery {
 public:
  TDbQuery(std::string AText, std::unique_ptr<FbClient::TStatement> AStatement)
      : Text(std::move(AText)), Statement(std::move(AStatement)), Layout(Statement->Layout()) {}

  // Reads the next row; past the last one the cursor is closed.
  void Fetch() {
    if (Cursor != nullptr && !Cursor->Fetch()) Cursor.reset();
    HasRow = Cursor != nullptr;
  }
  // Drops the library's objects (the connection goes); the query then reads as past its end.
  void Abandon() {
    Cursor.reset();
    Statement.reset();
    HasRow = false;
  }
  int Column(std::string_view AName) const {
    const int index = Layout->IndexOf(AName);
    if (index < 0) throw EDatabaseError(std::string(AName) + ": Field not found");
    return index;
  }

  const std::string Text;
  std::unique_ptr<FbClient::TStatement> Statement;  // outlives Cursor
  std::unique_ptr<FbClient::TResultSet> Cursor;
  const std::shared_ptr<const FbClient::TRowLayout> Layout;
  bool HasRow = false;
  bool Empty = true;
};

// ---- life

std::unique_ptr<TDtmDatabase> TDtmDatabase::CreateDataModule(
    const std::string& AConnectString, const TDbConnectionSettings& ASettings) {
  return std::unique_ptr<TDtmDatabase>(new TDtmDatabase(AConnectString, ASettings));
}

TDtmDatabase::TDtmDatabase(std::string AConnectString, TDbConnectionSettings ASettings)
    : FConnectString(std::move(AConnectString)),
      FSettings(std::move(ASettings)),
      FStatements(std::make_unique<TStatements>()) {
  FbClient::PrepareEmbeddedEnvironment();
  std::lock_guard lock(DbOperationCS());
  Connect();
}

TDtmDatabase::~TDtmDatabase() {
  std::lock_guard lock(DbOperationCS());
  Disconnect(true);
  FQueries.clear();
}

void TDtmDatabase::Connect() {
  auto attachment = std::make_unique<FbClient::TAttachment>(
      FConnectString, FbClient::TConnectParams{FSettings.UserName, FSettings.Password, "WIN1252"});
  FTransaction = std::make_unique<FbClient::TTransaction>(*attachment);
  FAttachment = std::move(attachment);
}

void TDtmDatabase::Disconnect(bool ACommit) {
  if (FAttachment == nullptr) return;
  for (auto& query : FQueries) query->Abandon();
  FStatements = std::make_unique<TStatements>();
  if (ACommit) {
    try {
      FTransaction->Commit();
    } catch (const EDatabaseError& e) {
      ULog::AppLog().LogMessageFmt(ULog::LogOwner(this), "Failed: %s", e.what());
    }
  }
  FTransaction.reset();
  FAttachment.reset();
}

void TDtmDatabase::DisconnectWhenLost(const EDatabaseError& AError) {
  if (AError.ConnectionLost()) Disconnect(false);
}

bool TDtmDatabase::CheckConnection() {
  std::lock_guard lock(DbOperationCS());
  if (FAttachment == nullptr) {
    ULog::AppLog().LogMessage("Connecting to Database", ULog::LogOwner(this));
    try {
      Connect();
    } catch (const std::exception& e) {
      ULog::AppLog().LogMessageFmt(ULog::LogOwner(this), "Failed: %s", e.what());
    }
  }
  return FAttachment != nullptr;
}

void TDtmDatabase::CloseConnection() {
  std::lock_guard lock(DbOperationCS());
  Disconnect(true);
}

// ---- statements

FbClient::TStatement& TDtmDatabase::ExecStatement(const std::string& AText) {
  std::unique_ptr<FbClient::TStatement>& statement = FStatements->Exec[AText];
  if (statement == nullptr) {
    try {
      statement = std::make_unique<FbClient::TStatement>(*FAttachment, *FTransaction, AText);
    } catch (...) {
      FStatements->Exec.erase(AText);
      throw;
    }
  }
  return *statement;
}

std::unique_ptr<FbClient::TStatement> TDtmDatabase::TakeQueryStatement(const std::string& AText) {
  auto idle = FStatements->IdleQueries.find(AText);
  if (idle != FStatements->IdleQueries.end() && !idle->second.empty()) {
    std::unique_ptr<FbClient::TStatement> statement = std::move(idle->second.back());
    idle->second.pop_back();
    return statement;
  }
  return std::make_unique<FbClient::TStatement>(*FAttachment, *FTransaction, AText);
}

void TDtmDatabase::ExecuteSql(const TSql& ASQl, bool ACommit) {
  if (!CheckConnection()) throw EDatabaseError(kNoConnection);
  std::lock_guard lock(DbOperationCS());
  try {
    if (FAttachment == nullptr) throw EDatabaseError(kNoConnection);
    ExecStatement(ASQl.Text).Execute(*FTransaction, ASQl.Values);
    if (ACommit) FTransaction->CommitRetaining();
  } catch (const std::exception& e) {
    ULog::AppLog().LogMessageFmt(ULog::LogOwner(this),
                                 "Exception \"%s\" during execution of \"%s\"", e.what(),
                                 USql::RenderSql(ASQl).c_str());
    if (const auto* error = dynamic_cast<const EDatabaseError*>(&e)) DisconnectWhenLost(*error);
    throw;
  }
}

void TDtmDatabase::Commit() {
  if (!CheckConnection()) throw EDatabaseError(kNoConnection);
  std::lock_guard lock(DbOperationCS());
  if (FAttachment == nullptr) throw EDatabaseError(kNoConnection);
  try {
    FTransaction->CommitRetaining();
  } catch (const EDatabaseError& e) {
    DisconnectWhenLost(e);
    throw;
  }
}

// ---- queries

bool TDtmDatabase::OpenQuery(const TSql& ASQl, TDbQuery*& AQuery) {
  if (!CheckConnection()) return false;
  std::lock_guard lock(DbOperationCS());
  AQuery = nullptr;
  try {
    if (FAttachment == nullptr) throw EDatabaseError(kNoConnection);
    auto query = std::make_unique<TDbQuery>(ASQl.Text, TakeQueryStatement(ASQl.Text));
    query->Cursor = query->Statement->OpenCursor(*FTransaction, ASQl.Values);
    query->Fetch();
    query->Empty = !query->HasRow;
    FQueries.push_back(std::move(query));
  } catch (const EDatabaseError& e) {
    DisconnectWhenLost(e);
    throw;
  }
  AQuery = FQueries.back().get();
  return true;
}

void TDtmDatabase::CloseQuery(TDbQuery*& AQuery) {
  if (AQuery == nullptr) return;
  std::lock_guard lock(DbOperationCS());
  auto owned = std::find_if(FQueries.begin(), FQueries.end(),
                            [&](const auto& query) { return query.get() == AQuery; });
  AQuery = nullptr;
  if (owned == FQueries.end()) return;
  std::unique_ptr<TDbQuery> query = std::move(*owned);
  FQueries.erase(owned);
  query->Cursor.reset();
  if (query->Statement != nullptr && FAttachment != nullptr)
    FStatements->IdleQueries[query->Text].push_back(std::move(query->Statement));
}

TDbQuery& TDtmDatabase::Owned(TDbQuery* AQuery) {
  if (AQuery == nullptr) throw EDatabaseError("No query is open");
  return *AQuery;
}

std::string TDtmDatabase::FieldStrValue(TDbQuery* AQuery, std::string_view AFieldName) {
  std::lock_guard lock(DbOperationCS());
  TDbQuery& query = Owned(AQuery);
  const int column = query.Column(AFieldName);
  return query.HasRow ? query.Cursor->AsString(column) : std::string();
}

int TDtmDatabase::FieldIntValue(TDbQuery* AQuery, std::string_view AFieldName) {
  std::lock_guard lock(DbOperationCS());
  TDbQuery& query = Owned(AQuery);
  const int column = query.Column(AFieldName);
  if (!query.HasRow) return 0;
  const std::int64_t value = query.Cursor->AsInt64(column);
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw platform::EConvertError(std::to_string(value) + " is out of the range of field " +
                                  std::string(AFieldName));
  return static_cast<int>(value);
}

bool TDtmDatabase::FieldIsNull(TDbQuery* AQuery, std::string_view AFieldName) {
  std::lock_guard lock(DbOperationCS());
  TDbQuery& query = Owned(AQuery);
  const int column = query.Column(AFieldName);
  return !query.HasRow || query.Cursor->IsNull(column);
}

bool TDtmDatabase::Eof(TDbQuery* AQuery) {
  std::lock_guard lock(DbOperationCS());
  return !Owned(AQuery).HasRow;
}

void TDtmDatabase::Next(TDbQuery* AQuery) {
  std::lock_guard lock(DbOperationCS());
  try {
    Owned(AQuery).Fetch();
  } catch (const EDatabaseError& e) {
    DisconnectWhenLost(e);
    throw;
  }
}

bool TDtmDatabase::IsEmpty(TDbQuery* AQuery) {
  std::lock_guard lock(DbOperationCS());
  return Owned(AQuery).Empty;
}

int TDtmDatabase::RecordCount(const TSql& AFromQuery) {
  TScopedQuery query(*this);
  if (!OpenQuery(TSql("SELECT COUNT(1) cnt " + AFromQuery.Text, AFromQuery.Values), query.Ref()))
    throw EDatabaseError(kNoConnection);
  return FieldIntValue(query.Get(), "CNT");
}

}  // namespace UDtmDatabase
