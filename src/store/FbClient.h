#pragma once
// Small owners of the Firebird client library's objects (its OO API): the attachment, the
// transaction, prepared statements and their cursors. Every failure of the library arrives as
// EDatabaseError carrying the library's own message. None of these classes locks: their user
// serialises the calls.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "store/USql.h"

namespace Firebird {
class IAttachment;
class IMessageMetadata;
class IResultSet;
class IStatement;
class ITransaction;
}  // namespace Firebird

namespace FbClient {

// What a failure of the database says about the work around it.
enum class TErrorKind {
  Statement,       // the statement or its values are at fault; the next statement may well work
  Write,           // the database could not take the work now (I/O, locks, space); worth a retry
  ConnectionLost,  // the attachment is gone (shut down, killed, network lost)
  FileReplaced,    // the database file was deleted or replaced under the connection
};

class EDatabaseError : public platform::Exception {
 public:
  explicit EDatabaseError(const std::string& AMessage, TErrorKind AKind = TErrorKind::Statement)
      : platform::Exception(AMessage), FKind(AKind) {}
  TErrorKind Kind() const { return FKind; }
  // The attachment is gone: it has to be opened again.
  bool ConnectionLost() const { return FKind == TErrorKind::ConnectionLost; }
  // Not the statement's fault: the work it belongs to did not reach the file.
  bool WriteFailure() const { return FKind != TErrorKind::Statement; }

 private:
  TErrorKind FKind;
};

// Points FIREBIRD_LOCK and FIREBIRD_TMP at the private folder "firebird" inside the user's
// private temporary folder when they are unset, so the embedded engine needs no shared system
// folder. Runs once, before the first call into the client library.
void PrepareEmbeddedEnvironment();

struct TConnectParams {
  std::string UserName;
  std::string Password;
  std::string CharSet;  // the connection's character set
};

// One connection. A plain path opens the file with the embedded engine; "host:path" reaches a
// server.
class TAttachment {
 public:
  TAttachment(const std::string& AConnectString, const TConnectParams& AParams);
  ~TAttachment();  // detaches; when the library refuses, only frees the handle
  TAttachment(const TAttachment&) = delete;
  TAttachment& operator=(const TAttachment&) = delete;

  Firebird::IAttachment* Handle() const { return FHandle; }

 private:
  Firebird::IAttachment* FHandle = nullptr;
};

// A read-committed (record version, wait) read-write transaction.
class TTransaction {
 public:
  explicit TTransaction(TAttachment& AAttachment);
  ~TTransaction();  // rolls back only what no commit ended
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;

  // Makes the work so far permanent and keeps the transaction open.
  void CommitRetaining();
  // Undoes the work since the last commit and keeps the transaction open.
  void RollbackRetaining();
  // Makes the work permanent and ends the transaction.
  void Commit();
  Firebird::ITransaction* Handle() const { return FHandle; }

 private:
  Firebird::ITransaction* FHandle = nullptr;
};

// The columns of a statement's rows as this module reads them: integers of every width as 64-bit
// integers, texts as they are, every other type converted to text by the server.
struct TRowLayout {
  struct TColumn {
    std::string Name;  // the column's alias, upper case unless quoted
    bool IsInteger = false;
    unsigned Offset = 0;
    unsigned NullOffset = 0;
  };
  std::vector<TColumn> Columns;
  unsigned MessageLength = 0;

  // The index of a column, names compared without regard to ASCII case; -1 when absent.
  int IndexOf(std::string_view AName) const;
};

class TResultSet;

// One prepared statement; its "?" markers take the values of a TSql in order.
class TStatement {
 public:
  TStatement(TAttachment& AAttachment, TTransaction& ATransaction, const std::string& AText);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  void Execute(TTransaction& ATransaction, const std::vector<USql::TSqlValue>& AValues);
  std::unique_ptr<TResultSet> OpenCursor(TTransaction& ATransaction,
                                         const std::vector<USql::TSqlValue>& AValues);
  const std::shared_ptr<const TRowLayout>& Layout() const { return FLayout; }

 private:
  void Bind(const std::vector<USql::TSqlValue>& AValues);

  Firebird::IStatement* FHandle = nullptr;
  Firebird::IMessageMetadata* FDescribedInput = nullptr;
  unsigned FInputCount = 0;
  // The input message as last bound: rebuilt only when the kinds or widths of the values change.
  Firebird::IMessageMetadata* FInput = nullptr;
  std::vector<std::pair<bool, unsigned>> FInputShape;  // (is text, width) per value
  std::vector<unsigned char> FInputBuffer;
  Firebird::IMessageMetadata* FOutput = nullptr;
  std::shared_ptr<const TRowLayout> FLayout;
};

// An open forward-only cursor and its current row.
class TResultSet {
 public:
  TResultSet(Firebird::IResultSet* AHandle, std::shared_ptr<const TRowLayout> ALayout);
  ~TResultSet();  // closes the cursor
  TResultSet(const TResultSet&) = delete;
  TResultSet& operator=(const TResultSet&) = delete;

  // Reads the next row; false past the last one.
  bool Fetch();
  bool IsNull(int AIndex) const;
  std::string AsString(int AIndex) const;  // NULL reads as the empty text
  // NULL reads as 0; a text that is no integer raises platform::EConvertError.
  std::int64_t AsInt64(int AIndex) const;

 private:
  Firebird::IResultSet* FHandle;
  std::shared_ptr<const TRowLayout> FLayout;
  std::vector<unsigned char> FRow;
};

}  // namespace FbClient
