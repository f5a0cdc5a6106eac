/*
 * Wraps the Firebird client library in owning C++ classes and turns its failures into
 * EDatabaseError, with a kind that tells statement errors, write failures and lost connections
 * apart. An attachment is opened first, then a transaction on it, then statements prepared with
 * both. A statement packs its values into one input message before each run; for a query it hands
 * the cursor and a shared row layout to a TResultSet, whose Fetch fills a single row buffer that
 * the readers decode. Output columns are converted by the library to 64-bit integers or varying
 * text, so the readers handle just these two forms.
 */
#include "store/FbClient.h"

#include <firebird/Interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Cp1252.h"
#include "platform/Folders.h"

namespace FbClient {

namespace {

using Firebird::ThrowStatusWrapper;

constexpr unsigned kWin1252CharSetId = 53;  // Firebird's number of WIN1252

void ShutdownClient();

Firebird::IMaster* Master() {
  // The static's initializer runs once even when several threads arrive together. The environment
  // comes first because the engine takes its lock and temporary folders from it. Exit handlers run
  // in reverse order, so registering ShutdownClient after the library is loaded lets it run before
  // handlers registered earlier.
  static Firebird::IMaster* const master = [] {
    PrepareEmbeddedEnvironment();
    Firebird::IMaster* const result = Firebird::fb_get_master_interface();
    std::atexit(ShutdownClient);
    return result;
  }();
  return master;
}

// One status object per library call; freed with the call.
class TStatus {
 public:
  TStatus() : FWrapper(Master()->getStatus()) {}
  ~TStatus() { FWrapper.dispose(); }
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;
  // A library call that leaves an error in this wrapper throws FbException, which is what Call
  // catches.
  ThrowStatusWrapper* Get() { return &FWrapper; }

 private:
  ThrowStatusWrapper FWrapper;
};

// Failures of the database rather than of the statement: a later attempt may succeed.
bool IsWriteFailure(intptr_t ACode) {
  switch (ACode) {
    case isc_io_error:
    case isc_deadlock:
    case isc_lock_conflict:
    case isc_lock_timeout:
    case isc_update_conflict:
    case isc_read_only_database:
    case isc_virmemexh:
    case isc_sys_request:
      return true;
    default:
      return false;
  }
}

// Failures that leave the attachment unusable; Raise ranks them above write failures, since
// repeating the statement on the same attachment cannot help.
bool IsConnectionLoss(intptr_t ACode) {
  switch (ACode) {
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_bad_db_handle:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Raise(Firebird::IStatus* AStatus) {
  char text[2048] = {};
  // The array is zero-filled and its last byte is withheld from the library, so the text ends with
  // a zero even when the message is cut.
  Master()->getUtilInterface()->formatStatus(text, sizeof text - 1, AStatus);
  // The library puts each part of its message on a line of its own; the log wants one line.
  std::string message(text);
  std::replace(message.begin(), message.end(), '\n', ' ');
  TErrorKind kind = TErrorKind::Statement;
  // The status is read as pairs of tag and value; only isc_arg_gds pairs hold an error code, the
  // others hold message arguments. The gravest code decides: isc_lock_conflict followed by
  // isc_conn_lost gives Write, then ConnectionLost, and in the opposite order the test on kind
  // keeps ConnectionLost.
  for (const intptr_t* v = AStatus->getErrors(); v != nullptr && *v != isc_arg_end; v += 2) {
    if (v[0] != isc_arg_gds) continue;
    if (IsConnectionLoss(v[1])) {
      kind = TErrorKind::ConnectionLost;
    } else if (IsWriteFailure(v[1]) && kind == TErrorKind::Statement) {
      kind = TErrorKind::Write;
    }
  }
  throw EDatabaseError(message, kind);
}

// Runs one call of the library with a fresh status; its failure becomes EDatabaseError.
template <class F>
auto Call(F&& AFunction) {
  // AFunction may make several library calls with this one status; the first that fails throws and
  // skips the rest. Raise does not return, so the failing path needs no result value.
  TStatus status;
  try {
    return AFunction(status.Get());
  } catch (const Firebird::FbException& e) {
    Raise(e.getStatus());
  }
}

// Frees a parameter-block builder.
struct TXpbBuilder {
  // If the library fails here the constructor throws and the destructor does not run, so dispose
  // never meets an unset handle.
  explicit TXpbBuilder(ThrowStatusWrapper* AStatus, unsigned AKind)
      : FHandle(Master()->getUtilInterface()->getXpbBuilder(AStatus, AKind, nullptr, 0)) {}
  ~TXpbBuilder() { FHandle->dispose(); }
  TXpbBuilder(const TXpbBuilder&) = delete;
  TXpbBuilder& operator=(const TXpbBuilder&) = delete;
  Firebird::IXpbBuilder* operator->() const { return FHandle; }
  Firebird::IXpbBuilder* FHandle;
};

// Releases a reference-counted object of the library.
template <class T>
void ReleaseRef(T*& AObject) {
  if (AObject != nullptr) AObject->release();
  AObject = nullptr;
}

void MakePrivateFolder(const std::filesystem::path& AFolder) {
  ::mkdir(AFolder.c_str(), 0700);
  // The result of mkdir is ignored because the folder may exist from an earlier run; this test
  // decides instead. lstat does not follow a symbolic link, so a link in the folder's place is
  // refused, as is a folder of another user.
  struct stat info {};
  if (::lstat(AFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    throw EDatabaseError("The folder " + AFolder.string() + " is not a private folder of the user");
}

bool IsIntegerType(unsigned AType) {
  return AType == SQL_SHORT || AType == SQL_LONG || AType == SQL_INT64;
}

// The output message as this module reads it (see TRowLayout) and its layout.
Firebird::IMessageMetadata* CoerceOutput(ThrowStatusWrapper* AStatus,
                                         Firebird::IMessageMetadata* ADescribed,
                                         TRowLayout& ALayout) {
  const unsigned count = ADescribed->getCount(AStatus);
  Firebird::IMetadataBuilder* builder = ADescribed->getBuilder(AStatus);
  std::vector<bool> integers(count);
  try {
    for (unsigned i = 0; i < count; ++i) {
      const unsigned type = ADescribed->getType(AStatus, i);
      // A scaled number is stored as an integer too: 12.34 in a NUMERIC(9,2) column is 1234 with
      // scale -2. Read as an integer it would lose its decimal point, so only scale 0 counts and
      // the rest become text.
      integers[i] = IsIntegerType(type) && ADescribed->getScale(AStatus, i) == 0;
      if (integers[i]) {
        builder->setType(AStatus, i, SQL_INT64);
        builder->setLength(AStatus, i, sizeof(std::int64_t));
      } else if (type == SQL_VARYING || type == SQL_TEXT) {
        // Only the form changes, to a length followed by the bytes; the described length and
        // character set stay.
        builder->setType(AStatus, i, SQL_VARYING);
      } else {
        // Other types, such as dates, floating-point and scaled numbers, are converted by the
        // library to text of at most 64 bytes.
        builder->setType(AStatus, i, SQL_VARYING);
        builder->setLength(AStatus, i, 64);
        builder->setCharSet(AStatus, i, kWin1252CharSetId);
      }
      builder->setScale(AStatus, i, 0);
    }
    Firebird::IMessageMetadata* coerced = builder->getMetadata(AStatus);
    builder->release();
    // Cleared so that the handler below does not release the builder a second time if filling the
    // layout throws.
    builder = nullptr;
    // Names come from the described message, but offsets must come from the coerced one: changed
    // types and lengths move the fields, and the row buffer follows the coerced layout. The alias
    // is the name IndexOf compares.
    for (unsigned i = 0; i < count; ++i)
      ALayout.Columns.push_back({ADescribed->getAlias(AStatus, i), integers[i],
                                 coerced->getOffset(AStatus, i),
                                 coerced->getNullOffset(AStatus, i)});
    ALayout.MessageLength = coerced->getMessageLength(AStatus);
    return coerced;
  } catch (...) {
    ReleaseRef(builder);
    throw;
  }
}

// Stops the embedded engine and its threads before the process ends (they would otherwise still
// run while the C++ run-time and the sanitizers tear down).
void ShutdownClient() {
  // Master() keeps a plain pointer in its static, which has no destructor, so it can still be used
  // in an exit handler. A failed shutdown is ignored, as the process is ending anyway.
  TStatus status;
  Firebird::IProvider* provider = Master()->getDispatcher();
  try {
    provider->shutdown(status.Get(), 0, fb_shutrsn_exit_called);
  } catch (const Firebird::FbException&) {
  }
  provider->release();
}

}  // namespace

void PrepareEmbeddedEnvironment() {
  static std::once_flag once;
  // If the folder is refused, the exception leaves the flag unset and the next call tries again.
  // Values already in the environment win: with FIREBIRD_TMP set and FIREBIRD_LOCK empty, only
  // FIREBIRD_LOCK is changed, and with both set no folder is made.
  std::call_once(once, [] {
    const char* lock = std::getenv("FIREBIRD_LOCK");
    const char* tmp = std::getenv("FIREBIRD_TMP");
    if (lock != nullptr && *lock != '\0' && tmp != nullptr && *tmp != '\0') return;
    const std::filesystem::path folder = platform::PrivateTempFolder() / "firebird";
    MakePrivateFolder(folder);
    if (lock == nullptr || *lock == '\0') ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    if (tmp == nullptr || *tmp == '\0') ::setenv("FIREBIRD_TMP", folder.c_str(), 1);
  });
}

// With duplicate column names the first one wins. The -1 for an unknown name must not be passed on
// to the row readers: there Columns.at throws std::out_of_range.
int TRowLayout::IndexOf(std::string_view AName) const {
  for (std::size_t i = 0; i < Columns.size(); ++i)
    if (platform::SameTextAscii(Columns[i].Name, AName)) return static_cast<int>(i);
  return -1;
}

// ---- TAttachment

TAttachment::TAttachment(const std::string& AConnectString, const TConnectParams& AParams) {
  FHandle = Call([&](ThrowStatusWrapper* st) {
    TXpbBuilder dpb(st, Firebird::IXpbBuilder::DPB);
    dpb->insertString(st, isc_dpb_user_name, AParams.UserName.c_str());
    dpb->insertString(st, isc_dpb_password, AParams.Password.c_str());
    if (!AParams.CharSet.empty()) dpb->insertString(st, isc_dpb_lc_ctype, AParams.CharSet.c_str());
    dpb->insertInt(st, isc_dpb_sql_dialect, SQL_DIALECT_V6);
    // The provider is needed only for attaching and is released on both paths; the attachment
    // lives on without it.
    Firebird::IProvider* provider = Master()->getDispatcher();
    try {
      Firebird::IAttachment* attachment = provider->attachDatabase(
          st, AConnectString.c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
      provider->release();
      return attachment;
    } catch (...) {
      provider->release();
      throw;
    }
  });
}

TAttachment::~TAttachment() {
  try {
    // A successful detach also frees the handle; after a failure it is still held and has to be
    // released here. The error goes no further because a destructor must not throw. Transactions,
    // statements and cursors end in the same way.
    Call([&](ThrowStatusWrapper* st) { FHandle->detach(st); });
  } catch (const EDatabaseError&) {
    FHandle->release();
  }
}

// ---- TTransaction

TTransaction::TTransaction(TAttachment& AAttachment) {
  FHandle = Call([&](ThrowStatusWrapper* st) {
    TXpbBuilder tpb(st, Firebird::IXpbBuilder::TPB);
    // Read committed with record versions lets a reader take the last committed version of a row
    // instead of stopping at another transaction's pending change; wait makes a conflicting writer
    // wait for the other transaction to end.
    for (int tag : {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait})
      tpb->insertTag(st, static_cast<unsigned char>(tag));
    return AAttachment.Handle()->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
  });
}

TTransaction::~TTransaction() {
  // Null after a successful Commit. Otherwise leaving the scope rolls back whatever has not been
  // committed.
  if (FHandle == nullptr) return;
  try {
    Call([&](ThrowStatusWrapper* st) { FHandle->rollback(st); });
  } catch (const EDatabaseError&) {
    FHandle->release();
  }
}

void TTransaction::CommitRetaining() {
  // The retaining forms end the work so far but keep the transaction and its handle in use, so
  // FHandle stays set.
  Call([&](ThrowStatusWrapper* st) { FHandle->commitRetaining(st); });
}

void TTransaction::RollbackRetaining() {
  Call([&](ThrowStatusWrapper* st) { FHandle->rollbackRetaining(st); });
}

void TTransaction::Commit() {
  // When the commit fails, Call throws before the handle is cleared, and the destructor still
  // rolls back.
  Call([&](ThrowStatusWrapper* st) { FHandle->commit(st); });
  FHandle = nullptr;  // a successful commit also frees the handle
}

// ---- TStatement

TStatement::TStatement(TAttachment& AAttachment, TTransaction& ATransaction,
                       const std::string& AText) {
  // An exception in a constructor means that the destructor does not run, so each handler below
  // releases by hand what was obtained before the failure.
  Call([&](ThrowStatusWrapper* st) {
    FHandle =
        AAttachment.Handle()->prepare(st, ATransaction.Handle(), 0, AText.c_str(), SQL_DIALECT_V6,
                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    try {
      FDescribedInput = FHandle->getInputMetadata(st);
      FInputCount = FDescribedInput->getCount(st);
      auto layout = std::make_shared<TRowLayout>();
      Firebird::IMessageMetadata* described = FHandle->getOutputMetadata(st);
      try {
        // FOutput stays null for a statement without output columns; OpenCursor relies on that to
        // refuse it.
        if (described->getCount(st) > 0) FOutput = CoerceOutput(st, described, *layout);
      } catch (...) {
        described->release();
        throw;
      }
      described->release();
      FLayout = std::move(layout);
    } catch (...) {
      ReleaseRef(FDescribedInput);
      FHandle->release();
      throw;
    }
  });
}

TStatement::~TStatement() {
  ReleaseRef(FInput);
  ReleaseRef(FOutput);
  ReleaseRef(FDescribedInput);
  try {
    Call([&](ThrowStatusWrapper* st) { FHandle->free(st); });
  } catch (const EDatabaseError&) {
    FHandle->release();
  }
}

void TStatement::Bind(const std::vector<USql::TSqlValue>& AValues) {
  if (AValues.size() != FInputCount)
    throw EDatabaseError("The statement has " + std::to_string(FInputCount) + " parameters but " +
                         std::to_string(AValues.size()) + " values were given");
  // Without parameters FInput stays null and the buffer empty, and the statement runs with no
  // input message.
  if (FInputCount == 0) return;
  const auto shapeOf = [](const USql::TSqlValue& AValue) {
    const bool text = AValue.Kind() != USql::TSqlValue::TKind::Int;
    // Every kind but Int is sent as text. An Int and a text of width 20 give (false, 0) and (true,
    // 20); another number and another text of width 20 then reuse the layout and only the bytes
    // are rewritten.
    return std::pair<bool, unsigned>(text, text ? AValue.Width() : 0);
  };
  // The message layout is made again only when the values' types or widths change; a statement
  // mostly runs with the same ones, so they are compared in place.
  const bool sameShape =
      FInput != nullptr && std::equal(AValues.begin(), AValues.end(), FInputShape.begin(),
                                      FInputShape.end(), [&](const auto& AValue, const auto& AShape) {
                                        return shapeOf(AValue) == AShape;
                                      });
  Call([&](ThrowStatusWrapper* st) {
    if (!sameShape) {
      std::vector<std::pair<bool, unsigned>> shape;
      shape.reserve(AValues.size());
      for (const USql::TSqlValue& value : AValues) shape.push_back(shapeOf(value));
      // This also nulls FInput, so if building the new layout throws, the next Bind finds no
      // layout and builds again instead of trusting the old shape.
      ReleaseRef(FInput);
      Firebird::IMetadataBuilder* builder = FDescribedInput->getBuilder(st);
      try {
        for (unsigned i = 0; i < FInputCount; ++i) {
          // The message describes the values as they are held here; the library converts them to
          // the types of the parameters.
          builder->setType(st, i, shape[i].first ? SQL_VARYING : SQL_INT64);
          builder->setLength(st, i, shape[i].first ? shape[i].second : sizeof(std::int64_t));
          builder->setScale(st, i, 0);
          if (shape[i].first) builder->setCharSet(st, i, kWin1252CharSetId);
        }
        FInput = builder->getMetadata(st);
      } catch (...) {
        builder->release();
        throw;
      }
      builder->release();
      FInputShape = std::move(shape);
      FInputBuffer.assign(FInput->getMessageLength(st), 0);
    }
    for (unsigned i = 0; i < FInputCount; ++i) {
      unsigned char* field = FInputBuffer.data() + FInput->getOffset(st, i);
      // The indicator is a 16-bit field of its own in the message; zero marks the value as
      // present, so no parameter is sent as NULL.
      const std::int16_t not_null = 0;
      std::memcpy(FInputBuffer.data() + FInput->getNullOffset(st, i), &not_null, sizeof not_null);
      const USql::TSqlValue& value = AValues[i];
      if (value.Kind() == USql::TSqlValue::TKind::Int) {
        const std::int64_t number = value.IntValue();
        std::memcpy(field, &number, sizeof number);
      } else {
        // A varying field is a 16-bit length and then the bytes, with no terminator: "abc" takes
        // five bytes. memcpy is used because the buffer is plain bytes, not typed objects.
        const auto length = static_cast<std::uint16_t>(value.TextValue().size());
        std::memcpy(field, &length, sizeof length);
        std::memcpy(field + sizeof length, value.TextValue().data(), length);
      }
    }
  });
}

void TStatement::Execute(TTransaction& ATransaction, const std::vector<USql::TSqlValue>& AValues) {
  Bind(AValues);
  Call([&](ThrowStatusWrapper* st) {
    // No output message is given, so this call yields no row; rows are read through OpenCursor.
    FHandle->execute(st, ATransaction.Handle(), FInput, FInputBuffer.data(), nullptr, nullptr);
  });
}

std::unique_ptr<TResultSet> TStatement::OpenCursor(TTransaction& ATransaction,
                                                   const std::vector<USql::TSqlValue>& AValues) {
  if (FOutput == nullptr) throw EDatabaseError("The statement returns no rows");
  Bind(AValues);
  Firebird::IResultSet* cursor = Call([&](ThrowStatusWrapper* st) {
    return FHandle->openCursor(st, ATransaction.Handle(), FInput, FInputBuffer.data(), FOutput, 0);
  });
  // The layout is shared, not borrowed, so the result set can decode its row independently of the
  // statement's own pointer to it.
  return std::make_unique<TResultSet>(cursor, FLayout);
}

// ---- TResultSet

TResultSet::TResultSet(Firebird::IResultSet* AHandle, std::shared_ptr<const TRowLayout> ALayout)
    : FHandle(AHandle), FLayout(std::move(ALayout)), FRow(FLayout->MessageLength) {}

TResultSet::~TResultSet() {
  try {
    Call([&](ThrowStatusWrapper* st) { FHandle->close(st); });
  } catch (const EDatabaseError&) {
    FHandle->release();
  }
}

bool TResultSet::Fetch() {
  return Call([&](ThrowStatusWrapper* st) {
    // The end of the rows gives false, while a failure throws. Each call overwrites the same
    // buffer, so a value must be read before the next Fetch.
    return FHandle->fetchNext(st, FRow.data()) == Firebird::IStatus::RESULT_OK;
  });
}

bool TResultSet::IsNull(int AIndex) const {
  // Any nonzero indicator means NULL. An index outside the columns makes at() throw.
  std::int16_t null = 0;
  std::memcpy(&null, FRow.data() + FLayout->Columns.at(AIndex).NullOffset, sizeof null);
  return null != 0;
}

std::string TResultSet::AsString(int AIndex) const {
  // NULL and an empty text both come back as ""; IsNull tells them apart.
  if (IsNull(AIndex)) return {};
  const TRowLayout::TColumn& column = FLayout->Columns.at(AIndex);
  const unsigned char* field = FRow.data() + column.Offset;
  if (column.IsInteger) {
    std::int64_t number = 0;
    std::memcpy(&number, field, sizeof number);
    return std::to_string(number);
  }
  std::uint16_t length = 0;
  std::memcpy(&length, field, sizeof length);
  return std::string(reinterpret_cast<const char*>(field + sizeof length), length);
}

std::int64_t TResultSet::AsInt64(int AIndex) const {
  // NULL reads as 0, so IsNull is needed where the difference matters.
  if (IsNull(AIndex)) return 0;
  const TRowLayout::TColumn& column = FLayout->Columns.at(AIndex);
  std::int64_t number = 0;
  if (column.IsInteger) {
    std::memcpy(&number, FRow.data() + column.Offset, sizeof number);
    return number;
  }
  // A text column is parsed strictly once the blanks around it are gone: a CHAR(5) holding "42"
  // arrives padded with three spaces and gives 42.
  const std::string text = AsString(AIndex);
  std::string_view digits(text);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  // from_chars accepts a minus sign but no plus sign.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The whole text has to be used up: "12.50" from a scaled column stops at the point and throws,
  // as do a blank text and a number beyond 64 bits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw platform::EConvertError("'" + text + "' is not a valid integer value");
  return number;
}

}  // namespace FbClient
