/*
 * Keeps a Windows-style registry in two SQLite files, one per hive, under <root>/registry. Hive
 * owns a connection: it opens the file or replaces a damaged one, sets up the journal and schema,
 * and caches prepared statements. Transaction runs one call's SQL on a hive through Query, which
 * binds, steps and keeps the first error and any lock conflict. RunOnHives opens and begins the
 * needed hives in machine-then-user order, runs the work and commits it, repeating the whole call
 * while locks conflict until a deadline. RegKey holds a key's row id, re-checks it on every call
 * and converts names and texts between the caller's encoding and stored UTF-8.
 */
#include "platform/registry.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/codepage.h"
#include "platform/damaged_hive.h"
#include "platform/local_clock.h"
#include "platform/private_files.h"
#include "platform/root_dir.h"

namespace vornik {
namespace {

// The schema inserts this row with a NULL parent and an empty name; every path is resolved from
// it, and DeleteKey refuses to remove it.
constexpr std::int64_t kRootKeyId = 1;
constexpr int kSchemaVersion = 1;
// The whole of one call's waiting on other threads and processes: the lock of this object,
// SQLite's locks, and the repetitions of a call whose lock SQLite reports at once instead of
// waiting (a hot journal, a journal-mode change, two processes creating a fresh file).
constexpr std::chrono::milliseconds LongestWait(RegWait wait) {
  // kBrief allows 500 ms in all; any other wait allows 30 seconds.
  return wait == RegWait::kBrief ? std::chrono::milliseconds(500) : std::chrono::seconds(30);
}
// Pause between two repetitions of a whole call in RunOnHives.
constexpr auto kRetryPause = std::chrono::milliseconds(2);
// Cap on one sleep of the busy handler: WaitBriefly sleeps count+1 ms, so 1, 2, … 10 ms, then 10
// ms each time.
constexpr int kLongestBusyPauseMs = 10;

// Keys and values live in two tables; a key's id is never reused (AUTOINCREMENT), so a handle on
// a deleted key cannot silently reach a new key of the same name.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER,"
    "  name TEXT NOT NULL COLLATE REGNAME,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  id INTEGER PRIMARY KEY,"
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE REGNAME,"
    "  kind INTEGER NOT NULL,"
    "  data NOT NULL,"
    "  UNIQUE(key, name));"
    "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, NULL, '');"
    "PRAGMA user_version=";

// Only a–z change; every other byte, including each byte of a multi-byte UTF-8 character, is
// returned as is.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows compares names upper-cased; only ASCII letters fold. Stored names are UTF-8, whose
// byte order is the order of the characters.
int CompareNames(void*, int size1, const void* data1, int size2, const void* data2) {
  // SQLite collation callback; the first argument is the unused user data passed at registration.
  const auto* a = static_cast<const char*>(data1);
  const auto* b = static_cast<const char*>(data2);
  const int common = size1 < size2 ? size1 : size2;
  for (int i = 0; i < common; ++i) {
    const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // A name that is a prefix of the other sorts first. For example, "ab" against "ABC" matches on
  // two bytes, and 2 < 3 gives -1. "Run" against "RUN" gives 0, so UNIQUE(parent, name) treats
  // them as one name.
  return size1 == size2 ? 0 : (size1 < size2 ? -1 : 1);
}

// NUL bytes are refused in names, since names are bound and stored as text.
bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Splits a path into key names; false for an empty name between two separators or a NUL.
bool SplitPath(std::string_view path, std::vector<std::string_view>* names) {
  // Only one leading and one trailing separator are dropped. "\Software\Vornik\" gives
  // {"Software", "Vornik"}, "A\\B" gives false, and "" or "\" gives an empty list, which Resolve
  // takes as the base key itself.
  names->clear();
  if (HasNul(path)) return false;
  if (path.starts_with('\\')) path.remove_prefix(1);
  if (path.ends_with('\\')) path.remove_suffix(1);
  if (path.empty()) return true;
  for (;;) {
    const std::size_t end = path.find('\\');
    const std::string_view name = path.substr(0, end);
    if (name.empty()) return false;
    names->push_back(name);
    if (end == std::string_view::npos) return true;
    path.remove_prefix(end + 1);
  }
}

// SQLITE_LOCKED is a conflict within this process's connections; both are treated as worth
// repeating.
bool IsBusy(int rc) { return rc == SQLITE_BUSY || rc == SQLITE_LOCKED; }

WinError FromSqlite(int rc) {
  switch (rc) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kErrorSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErrorTimeout;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    // Initialize returns SQLITE_SCHEMA for a hive of a newer schema version, so such a hive is
    // reported as a bad database but not moved aside.
    case SQLITE_SCHEMA:
      return kErrorBadDatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return kErrorAccessDenied;
    case SQLITE_CANTOPEN:
      return kErrorPathNotFound;
    case SQLITE_NOMEM:
      return kErrorNotEnoughMemory;
    default:
      return kErrorGenFailure;
  }
}

bool IsValidValue(const RegValue& value) {
  // kSz must hold no NUL byte, because the terminator is not stored. kDword must be exactly 4
  // bytes, and kBinary may be anything. A kind outside the enumerators, for example one cast from
  // a stored integer, falls through to false.
  switch (value.kind) {
    case RegKind::kSz:
      return std::find(value.data.begin(), value.data.end(), 0) == value.data.end();
    case RegKind::kBinary:
      return true;
    case RegKind::kDword:
      return value.data.size() == 4;
  }
  return false;
}

}  // namespace

RegValue RegValue::Text(std::string_view text) {
  // The text's bytes are copied without a terminator.
  return {RegKind::kSz, std::vector<std::uint8_t>(text.begin(), text.end())};
}

RegValue RegValue::Dword(std::uint32_t number) {
  // Little-endian: 0x12345678 becomes {0x78, 0x56, 0x34, 0x12}.
  return {RegKind::kDword,
          {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
           static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

RegValue RegValue::Binary(std::span<const std::uint8_t> bytes) {
  return {RegKind::kBinary, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

std::string RegValue::AsText() const { return std::string(data.begin(), data.end()); }

std::uint32_t RegValue::AsDword() const {
  // A value of the wrong size reads as 0 instead of failing.
  if (data.size() != 4) return 0;
  return data[0] | (std::uint32_t{data[1]} << 8) | (std::uint32_t{data[2]} << 16) |
         (std::uint32_t{data[3]} << 24);
}

// One hive's database connection with its cached statements.
class Registry::Hive {
 public:
  using Clock = std::chrono::steady_clock;

  // notice_ binds to the Registry's own set_aside_notice_ member, so a notice set later through
  // OnHiveSetAside is the one called.
  Hive(std::filesystem::path file, const std::function<void(const std::filesystem::path&)>& notice)
      : file_(std::move(file)), notice_(notice) {}
  ~Hive() { Close(); }
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  // Opens the file and brings it to the rollback journal and the current schema; the sqlite
  // status. A damaged file is moved aside (and `notice` told) and a fresh one made in its place.
  // SQLite's lock waits until `deadline`.
  int Open(Clock::time_point deadline);
  bool writable() const { return writable_; }
  sqlite3* db() const { return db_; }

  // A prepared statement for `sql` (a literal: its address is the cache key); null on failure,
  // with the status in `rc`.
  sqlite3_stmt* Statement(const char* sql, int* rc);

  // sqlite3_exec runs each statement of `sql` in turn, which the multi-statement schema relies on.
  int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  // A failed COMMIT (a reader that holds the file) leaves its transaction open, and every later
  // BEGIN would fail while its lock holds the other processes: whatever is still open is undone.
  void EndOpenTransaction() {
    // Autocommit reads 0 exactly while a transaction is open on this connection.
    if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
  }

 private:
  int OpenFile();
  int Initialize();
  int QuickCheck();
  void Close();
  static int WaitBriefly(void* hive, int count);

  const std::filesystem::path file_;
  const std::function<void(const std::filesystem::path&)>& notice_;
  Clock::time_point deadline_;
  sqlite3* db_ = nullptr;
  bool ready_ = false;
  bool writable_ = false;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

int Registry::Hive::Open(Clock::time_point deadline) {
  // The deadline is stored on every call, even when the hive is ready, because WaitBriefly stops
  // SQLite's lock waits at the current call's deadline.
  deadline_ = deadline;
  // The connection stays open across calls once Initialize has succeeded.
  if (ready_) return SQLITE_OK;
  int rc = OpenFile();
  // Only these two results move the file aside; a busy, read-only or newer-schema hive is left in
  // place.
  if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
    // Moving fails where the user may only read the hive: it stays reported as damaged.
    if (const std::optional<std::filesystem::path> kept =
            SetDamagedHiveAside(file_, SystemLocalClock().Now())) {
      if (notice_) notice_(*kept);
      // The fresh file's result is returned as it comes; there is no second setting aside.
      rc = OpenFile();
    }
  }
  return rc;
}

int Registry::Hive::OpenFile() {
  if (db_ == nullptr) {
    // Made (or found) the user's own before SQLite opens it; SQLite gives the journal the mode
    // of the hive. A hive of another user is left as it is and opens for reading.
    std::error_code ignored;
    // The descriptor returned here is not kept; only the call's effect on the file is wanted, and
    // its error is ignored.
    OpenPrivateFile(file_, 0, &ignored);
    // NOFOLLOW refuses a symbolic link as the database file. NOMUTEX drops SQLite's own locking of
    // the connection, because every use of a Hive happens under Registry's mutex_ inside
    // RunOnHives.
    const int rc = sqlite3_open_v2(
        file_.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    // A failed open may still leave a handle in db_; Close releases it and resets the state.
    if (rc != SQLITE_OK) {
      Close();
      return rc;
    }
    sqlite3_busy_handler(db_, &Hive::WaitBriefly, this);
    // The collation must be registered before any statement touches the tables, whose columns name
    // REGNAME; otherwise preparing them fails.
    sqlite3_create_collation_v2(db_, "REGNAME", SQLITE_UTF8, nullptr, CompareNames, nullptr);
  }
  const int rc = Initialize();
  if (rc == SQLITE_OK) {
    ready_ = true;
  } else if (!IsBusy(rc)) {
    Close();
  }
  return rc;
}

int Registry::Hive::WaitBriefly(void* hive, int count) {
  // Returning 0 makes SQLite give up and report SQLITE_BUSY to the statement that waited.
  if (Clock::now() >= static_cast<Hive*>(hive)->deadline_) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(count + 1, kLongestBusyPauseMs)));
  return 1;
}

int Registry::Hive::Initialize() {
  // This is false when SQLite could open the file only for reading, for example a machine hive the
  // user may only read.
  writable_ = sqlite3_db_readonly(db_, "main") == 0;
  int rc = SQLITE_OK;
  sqlite3_stmt* mode = Statement("PRAGMA journal_mode", &rc);
  if (mode == nullptr) return rc;
  rc = sqlite3_step(mode);
  // The journal mode name is compared without regard to case.
  const bool truncating =
      rc == SQLITE_ROW &&
      sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "truncate") == 0;
  // The cached statement is reset before anything else runs, so it holds no read lock into the
  // next step.
  sqlite3_reset(mode);
  if (rc != SQLITE_ROW) return rc;
  // A rollback journal, not WAL: a reader of a WAL file must be able to create its side files in
  // the hive's folder, which a user who may only read the machine hive cannot. The journal is
  // truncated rather than deleted, so that a writer does not create a file in the folder anew for
  // every change.
  if (!truncating && writable_) {
    // A read-only connection keeps whatever mode the file has, since changing it needs write
    // access.
    if ((rc = Exec("PRAGMA journal_mode=TRUNCATE")) != SQLITE_OK) return rc;
  }
  // Writes are rare; a change the call reported done must survive a power cut.
  if ((rc = Exec("PRAGMA synchronous=FULL")) != SQLITE_OK) return rc;

  sqlite3_stmt* version = Statement("PRAGMA user_version", &rc);
  if (version == nullptr) return rc;
  rc = sqlite3_step(version);
  // -1 stands for no row; the check below returns before `found` is used in that case.
  const int found = rc == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
  sqlite3_reset(version);
  if (rc != SQLITE_ROW) return rc;
  if (found == kSchemaVersion) return QuickCheck();
  // A newer program's hive is not damaged; it stays as it is.
  if (found != 0) return SQLITE_SCHEMA;
  // A fresh file that this user may not write cannot receive its schema.
  if (!writable_) return SQLITE_READONLY;
  // IMMEDIATE takes the write lock first, so two processes creating the same fresh file take
  // turns. The one that waits gets a conflict, repeats, and finds version 1 on its next
  // Initialize.
  if ((rc = Exec("BEGIN IMMEDIATE")) != SQLITE_OK) return rc;
  rc = Exec((std::string(kSchema) + std::to_string(kSchemaVersion)).c_str());
  if (rc == SQLITE_OK) rc = Exec("COMMIT");
  // The ROLLBACK also follows a failed COMMIT, so no transaction stays open on the connection.
  if (rc != SQLITE_OK) Exec("ROLLBACK");
  return rc;
}

// A truncated or overwritten file may still read its first page; every page is looked at once.
int Registry::Hive::QuickCheck() {
  int rc = SQLITE_OK;
  // quick_check(1) stops at the first problem; a sound file gives the single row "ok".
  sqlite3_stmt* check = Statement("PRAGMA quick_check(1)", &rc);
  if (check == nullptr) return rc;
  rc = sqlite3_step(check);
  const bool fine =
      rc == SQLITE_ROW &&
      sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
  sqlite3_reset(check);
  if (rc != SQLITE_ROW) return rc;
  // SQLITE_CORRUPT travels back through Initialize and OpenFile to Open, which then moves the file
  // aside.
  return fine ? SQLITE_OK : SQLITE_CORRUPT;
}

void Registry::Hive::Close() {
  // Statements are finalized before the connection closes; clearing ready_ makes the next Open
  // reopen and re-initialize the file.
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  // sqlite3_close_v2 accepts a null handle, so Close is also safe to reach from the destructor
  // after an earlier Close.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  ready_ = false;
}

sqlite3_stmt* Registry::Hive::Statement(const char* sql, int* rc) {
  // The cache key is the pointer, not the text, so the same SQL in two different literals is
  // prepared twice.
  if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
  sqlite3_stmt* statement = nullptr;
  *rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (*rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  statements_.emplace(sql, statement);
  return statement;
}

// The work of one call on one hive, between BEGIN and COMMIT; names and texts in stored form.
// A lock conflict is remembered so that the caller repeats the whole transaction.
class Registry::Transaction {
 public:
  explicit Transaction(Hive& hive) : hive_(hive) {}

  bool busy() const { return busy_; }
  bool writable() const { return hive_.writable(); }

  // A plain BEGIN takes locks at the first read. BEGIN IMMEDIATE takes the write lock at once, so
  // a writer meets a conflict before doing any work.
  WinError Begin(bool write) { return Exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  WinError Commit() { return Exec("COMMIT"); }

  // kErrorSuccess when the key still exists, else kErrorKeyDeleted.
  WinError CheckKey(std::int64_t id);
  // Walks `path` down from `base`; with `create`, missing keys are made. `stored_path`, when
  // given, receives the path in stored case.
  WinError Resolve(std::int64_t base, std::string_view path, bool create, std::int64_t* id,
                   std::string* stored_path);
  WinError FindValue(std::int64_t key, std::string_view name, RegValue* value);
  WinError SetValue(std::int64_t key, std::string_view name, const RegValue& value);
  WinError DeleteValue(std::int64_t key, std::string_view name);
  WinError Subkeys(std::int64_t key, std::vector<std::pair<std::int64_t, std::string>>* subkeys);
  WinError Values(std::int64_t key, std::vector<RegEntry>* values);
  WinError DeleteKey(std::int64_t id, bool tree);

 private:
  class Query;

  WinError Fail(int rc) {
    // Once set, busy_ stays set for the rest of the transaction, whatever later statements return.
    busy_ = busy_ || IsBusy(rc);
    return FromSqlite(rc);
  }
  WinError Exec(const char* sql) { return Fail(hive_.Exec(sql)); }

  Hive& hive_;
  bool busy_ = false;
};

// One run of a cached statement; reset when it goes out of scope. After a failure every Step
// returns false and error() tells why.
class Registry::Transaction::Query {
 public:
  Query(Transaction& tx, const char* sql) : tx_(tx) {
    int rc = SQLITE_OK;
    statement_ = tx.hive_.Statement(sql, &rc);
    // A failed prepare is recorded as this query's error; every later Bind and Step then does
    // nothing.
    if (statement_ == nullptr) error_ = tx_.Fail(rc);
  }
  ~Query() {
    if (statement_ != nullptr) {
      // Resetting releases the statement's hold on the database and makes the cached statement
      // ready for its next use; clearing the bindings keeps old values from leaking into it.
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(std::int64_t number) {
    // Parameters are numbered in the order of the Bind calls: the first call binds ?1, the second
    // ?2.
    return Check(statement_ ? sqlite3_bind_int64(statement_, ++index_, number) : SQLITE_OK);
  }
  // An empty text bound from a null pointer would become NULL.
  Query& Bind(std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive the call.
    return Check(statement_
                     ? sqlite3_bind_text(statement_, ++index_, text.empty() ? "" : text.data(),
                                         static_cast<int>(text.size()), SQLITE_TRANSIENT)
                     : SQLITE_OK);
  }
  // The data column: text, blob or integer after the kind.
  Query& BindData(const RegValue& value) {
    if (statement_ == nullptr) return *this;
    const int size = static_cast<int>(value.data.size());
    switch (value.kind) {
      case RegKind::kSz:
        return Bind(
            std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
      case RegKind::kDword:
        // A DWORD is stored as an integer, which Value turns back into four bytes.
        return Bind(static_cast<std::int64_t>(value.AsDword()));
      case RegKind::kBinary:
        break;
    }
    // A zero-length blob bound from a null pointer would become NULL.
    return Check(size == 0 ? sqlite3_bind_zeroblob(statement_, ++index_, 0)
                           : sqlite3_bind_blob(statement_, ++index_, value.data.data(), size,
                                               SQLITE_TRANSIENT));
  }

  bool Step() {
    // After an error the statement (possibly null) is not stepped again.
    if (error_ != kErrorSuccess) return false;
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    // SQLITE_DONE ends the rows without an error; any other code is recorded and marks a conflict
    // when busy.
    if (rc != SQLITE_DONE) error_ = tx_.Fail(rc);
    return false;
  }
  // Runs a statement without result rows.
  WinError Run() {
    // Any result row that the statement produces is ignored.
    Step();
    return error_;
  }
  WinError error() const { return error_; }

  // Column readers are meaningful only after Step returned true.
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The text is fetched before its byte count, and a NULL column becomes an empty string.
    return std::string(text ? text : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }
  RegValue Value(int kind_column, int data_column) const {
    const auto kind = static_cast<RegKind>(Int(kind_column));
    // A DWORD comes from the integer column; text and binary kinds are read as the column's bytes.
    if (kind == RegKind::kDword)
      return RegValue::Dword(static_cast<std::uint32_t>(Int(data_column)));
    const auto* bytes =
        static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, data_column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, data_column));
    RegValue value;
    value.kind = kind;
    // A zero-length column leaves data empty without touching the pointer, which may be null.
    if (size != 0) value.data.assign(bytes, bytes + size);
    return value;
  }

 private:
  Query& Check(int rc) {
    // Only the first failure is kept, so error() names the cause, not a later consequence.
    if (rc != SQLITE_OK && error_ == kErrorSuccess) error_ = tx_.Fail(rc);
    return *this;
  }

  Transaction& tx_;
  sqlite3_stmt* statement_ = nullptr;
  int index_ = 0;
  WinError error_ = kErrorSuccess;
};

WinError Registry::Transaction::CheckKey(std::int64_t id) {
  // A handle's key may have been deleted by another call or process; since ids are never reused, a
  // missing id means exactly that.
  Query query(*this, "SELECT 1 FROM keys WHERE id=?1");
  const bool found = query.Bind(id).Step();
  if (query.error() != kErrorSuccess) return query.error();
  return found ? kErrorSuccess : kErrorKeyDeleted;
}

WinError Registry::Transaction::Resolve(std::int64_t base, std::string_view path, bool create,
                                        std::int64_t* id, std::string* stored_path) {
  // Each name is matched under REGNAME, so letters match regardless of case. stored_path is built
  // from the names as stored: "software\VORNIK", stored as "Software\Vornik", yields
  // "Software\Vornik". An empty path returns `base` and leaves stored_path unchanged.
  std::vector<std::string_view> names;
  if (!SplitPath(path, &names)) return kErrorInvalidParameter;
  std::int64_t current = base;
  for (const std::string_view name : names) {
    // The query is made anew for each name; the statement is cached, and its destructor resets it
    // before the next round.
    Query find(*this, "SELECT id, name FROM keys WHERE parent=?1 AND name=?2");
    if (find.Bind(current).Bind(name).Step()) {
      current = find.Int(0);
      if (stored_path != nullptr) {
        if (!stored_path->empty()) *stored_path += '\\';
        *stored_path += find.Text(1);
      }
      continue;
    }
    if (find.error() != kErrorSuccess) return find.error();
    if (!create) return kErrorFileNotFound;
    // A missing key is created with the case given in `path`.
    Query insert(*this, "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
    if (WinError result = insert.Bind(current).Bind(name).Run(); result != kErrorSuccess) {
      return result;
    }
    // The row id of this connection's last insert is the new key's id.
    current = sqlite3_last_insert_rowid(hive_.db());
    if (stored_path != nullptr) {
      if (!stored_path->empty()) *stored_path += '\\';
      *stored_path += name;
    }
  }
  *id = current;
  return kErrorSuccess;
}

WinError Registry::Transaction::FindValue(std::int64_t key, std::string_view name,
                                          RegValue* value) {
  Query query(*this, "SELECT kind, data FROM vals WHERE key=?1 AND name=?2");
  if (query.Bind(key).Bind(name).Step()) {
    // With a null `value` the call only tells whether the value exists, as HasValue needs.
    if (value != nullptr) *value = query.Value(0, 1);
    return kErrorSuccess;
  }
  // No row and no error means the value does not exist.
  return query.error() != kErrorSuccess ? query.error() : kErrorFileNotFound;
}

WinError Registry::Transaction::SetValue(std::int64_t key, std::string_view name,
                                         const RegValue& value) {
  // The upsert keeps the row, so the value keeps its place and the case of its first name.
  Query query(*this,
              "INSERT INTO vals(key, name, kind, data) VALUES(?1, ?2, ?3, ?4) "
              "ON CONFLICT(key, name) DO UPDATE SET kind=excluded.kind, data=excluded.data");
  return query.Bind(key)
      .Bind(name)
      .Bind(static_cast<std::int64_t>(value.kind))
      .BindData(value)
      .Run();
}

WinError Registry::Transaction::DeleteValue(std::int64_t key, std::string_view name) {
  Query query(*this, "DELETE FROM vals WHERE key=?1 AND name=?2");
  if (WinError result = query.Bind(key).Bind(name).Run(); result != kErrorSuccess) return result;
  // sqlite3_changes counts the rows removed by the last statement on this connection; 0 means the
  // name was not there.
  return sqlite3_changes(hive_.db()) > 0 ? kErrorSuccess : kErrorFileNotFound;
}

WinError Registry::Transaction::Subkeys(
    std::int64_t key, std::vector<std::pair<std::int64_t, std::string>>* subkeys) {
  subkeys->clear();
  // ORDER BY uses the column's REGNAME collation, so the order ignores the case of ASCII letters.
  Query query(*this, "SELECT id, name FROM keys WHERE parent=?1 ORDER BY name");
  query.Bind(key);
  while (query.Step()) subkeys->emplace_back(query.Int(0), query.Text(1));
  return query.error();
}

WinError Registry::Transaction::Values(std::int64_t key, std::vector<RegEntry>* values) {
  values->clear();
  // Ordering by id gives insertion order, which the upsert in SetValue preserves.
  Query query(*this, "SELECT name, kind, data FROM vals WHERE key=?1 ORDER BY id");
  query.Bind(key);
  while (query.Step()) values->push_back({query.Text(0), query.Value(1, 2)});
  return query.error();
}

WinError Registry::Transaction::DeleteKey(std::int64_t id, bool tree) {
  if (id == kRootKeyId) return kErrorAccessDenied;
  if (!tree) {
    // Without `tree`, a key that has subkeys is refused; a key without subkeys loses its values
    // along with it.
    Query children(*this, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
    if (children.Bind(id).Step()) return kErrorAccessDenied;
    if (children.error() != kErrorSuccess) return children.error();
  }
  // The recursive query collects the key and all its descendants. Values are deleted first,
  // because the second statement's walk needs the keys rows that the first one leaves in place.
  Query values(*this,
               "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
               "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
               "DELETE FROM vals WHERE key IN tree");
  if (WinError result = values.Bind(id).Run(); result != kErrorSuccess) return result;
  Query keys(*this,
             "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
             "SELECT keys.id FROM keys JOIN tree ON keys.parent=tree.id) "
             "DELETE FROM keys WHERE id IN tree");
  return keys.Bind(id).Run();
}

// Both hives refer to the same notice member, so OnHiveSetAside affects each of them.
Registry::Registry(std::filesystem::path root_dir, RegText text, RegWait wait)
    : text_(text),
      wait_(wait),
      local_machine_(std::make_unique<Hive>(root_dir / "registry" / "HKLM.db", set_aside_notice_)),
      current_user_(std::make_unique<Hive>(root_dir / "registry" / "HKCU.db", set_aside_notice_)) {}

Registry::~Registry() = default;

std::unique_ptr<Registry> Registry::Create() { return std::make_unique<Registry>(VornikRoot()); }

void Registry::OnHiveSetAside(std::function<void(const std::filesystem::path& kept)> notice) {
  // Taken under mutex_ because the hives call the notice from inside RunOnHives, which holds it.
  const std::lock_guard lock(mutex_);
  set_aside_notice_ = std::move(notice);
}

std::string Registry::ToStored(std::string_view text) const {
  // With kAnsi the caller's bytes are CP1252 and are stored as UTF-8; otherwise the text is stored
  // unchanged.
  return text_ == RegText::kAnsi ? Cp1252ToUtf8(text) : std::string(text);
}

std::string Registry::FromStored(std::string_view utf8) const {
  // With kAnsi the stored UTF-8 is converted back through Ansi before it reaches the caller.
  return text_ == RegText::kAnsi ? Ansi(utf8) : std::string(utf8);
}

RegValue Registry::ToStored(const RegValue& value) const {
  // Only text values are converted; binary and DWORD data are stored as given.
  return value.kind == RegKind::kSz ? RegValue::Text(ToStored(value.AsText())) : value;
}

RegValue Registry::FromStored(RegValue value) const {
  return value.kind == RegKind::kSz ? RegValue::Text(FromStored(value.AsText())) : value;
}

// Runs `fn(machine, user)` inside one transaction on each hive it uses (a null pointer for the
// other). Hives are locked in one fixed order, machine before user, so two processes never wait
// on each other crosswise. Everything is committed only when `fn` succeeded; a lock conflict
// repeats the whole call until the registry's longest wait has passed since the call began.
template <typename Fn>
WinError Registry::RunOnHives(bool use_machine, bool use_user, bool write, Fn&& fn) {
  // The deadline is fixed when the call begins. The mutex wait, SQLite's lock waits and every
  // repetition all count against it.
  const auto give_up = Hive::Clock::now() + LongestWait(wait_);
  const std::unique_lock lock(mutex_, give_up);
  // When the lock cannot be had within the longest wait, no hive is touched at all.
  if (!lock.owns_lock()) return kErrorTimeout;
  for (;;) {
    bool busy = false;
    WinError result = kErrorSuccess;
    std::vector<Transaction> transactions;
    transactions.reserve(2);
    for (Hive* hive :
         {use_machine ? local_machine_.get() : nullptr, use_user ? current_user_.get() : nullptr}) {
      // The initializer list fixes the order, machine before user; after a failure the remaining
      // hive is skipped.
      if (hive == nullptr || result != kErrorSuccess) continue;
      const int rc = hive->Open(give_up);
      // busy reflects the hive that failed, since the loop breaks on that hive's failure.
      busy = IsBusy(rc);
      result = FromSqlite(rc);
      if (result != kErrorSuccess) break;
      transactions.emplace_back(*hive);
      result = transactions.back().Begin(write);
      if (result != kErrorSuccess) {
        // A transaction whose BEGIN failed is removed, so it is neither committed nor counted
        // below.
        busy = transactions.back().busy();
        transactions.pop_back();
      }
    }
    if (result == kErrorSuccess) {
      // When both hives are used, front is the machine transaction and back the user one. When
      // only one is used, the single transaction is passed in its own slot and the other slot gets
      // null.
      Transaction* machine = use_machine ? &transactions.front() : nullptr;
      Transaction* user = use_user ? &transactions.back() : nullptr;
      result = fn(machine, user);
    }
    for (Transaction& tx : transactions) {
      // Commits run in the same order; after the first failure no further hive is committed.
      if (result == kErrorSuccess) result = tx.Commit();
    }
    // Every hive is checked, used or not; this also undoes the work of `fn` when it failed and
    // nothing was committed.
    for (Hive* hive : {local_machine_.get(), current_user_.get()}) hive->EndOpenTransaction();
    for (const Transaction& tx : transactions) busy = busy || tx.busy();
    // Only a failure caused by a lock conflict is repeated; success and every other failure are
    // returned at once.
    if (!busy || result == kErrorSuccess) return result;
    if (Hive::Clock::now() >= give_up) return kErrorTimeout;
    std::this_thread::sleep_for(kRetryPause);
  }
}

template <typename Fn>
WinError Registry::Run(RegRoot root, bool write, Fn&& fn) {
  // Every root other than HKEY_LOCAL_MACHINE goes to the user hive.
  const bool machine = root == RegRoot::HKEY_LOCAL_MACHINE;
  return RunOnHives(machine, !machine, write,
                    [&](Transaction* lm, Transaction* cu) { return fn(machine ? *lm : *cu); });
}

WinError Registry::ReadTree(RegRoot root, std::string_view path,
                            std::vector<RegKeyContents>* keys) {
  // The path is converted once, before any repetition of the transaction.
  const std::string stored = ToStored(path);
  std::vector<RegKeyContents> found;
  const WinError result = Run(root, false, [&](Transaction& tx) {
    // Cleared because the lambda runs again from the start after a conflict.
    found.clear();
    std::int64_t id = 0;
    std::string start;
    if (WinError e = tx.Resolve(kRootKeyId, stored, false, &id, &start); e != kErrorSuccess) {
      return e;
    }
    // Depth-first walk over an explicit stack, giving each key before its subkeys. Subkeys are
    // pushed in reverse so they come off in name order: for A with subkeys b and c, the order is
    // A, b with all below it, then c. With an empty path, start stays "" and children get no
    // leading separator.
    std::vector<std::pair<std::int64_t, std::string>> pending{{id, start}};
    std::vector<std::pair<std::int64_t, std::string>> subkeys;
    while (!pending.empty()) {
      auto [key, key_path] = std::move(pending.back());
      pending.pop_back();
      RegKeyContents contents{key_path, {}};
      if (WinError e = tx.Values(key, &contents.values); e != kErrorSuccess) return e;
      found.push_back(std::move(contents));
      if (WinError e = tx.Subkeys(key, &subkeys); e != kErrorSuccess) return e;
      for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it) {
        pending.emplace_back(it->first,
                             key_path.empty() ? it->second : key_path + '\\' + it->second);
      }
    }
    return kErrorSuccess;
  });
  // Stored texts are converted after the transaction, outside the registry's lock.
  if (result != kErrorSuccess) return result;
  keys->clear();
  for (RegKeyContents& contents : found) {
    contents.path = FromStored(contents.path);
    for (RegEntry& entry : contents.values) {
      entry.name = FromStored(entry.name);
      entry.value = FromStored(std::move(entry.value));
    }
    keys->push_back(std::move(contents));
  }
  return kErrorSuccess;
}

WinError Registry::Apply(std::span<const RegEdit> edits) {
  // Every edit is checked and converted before any hive is opened, so one invalid edit in the list
  // writes nothing.
  std::vector<RegEdit> stored(edits.begin(), edits.end());
  bool machine = false;
  bool user = false;
  for (RegEdit& edit : stored) {
    if (HasNul(edit.name)) return kErrorInvalidParameter;
    if (edit.op == RegEdit::Op::kSetValue && !IsValidValue(edit.value)) {
      return kErrorInvalidParameter;
    }
    edit.path = ToStored(edit.path);
    edit.name = ToStored(edit.name);
    edit.value = ToStored(edit.value);
    (edit.root == RegRoot::HKEY_LOCAL_MACHINE ? machine : user) = true;
  }
  // An empty list returns without opening any hive.
  if (stored.empty()) return kErrorSuccess;
  return RunOnHives(machine, user, true, [&](Transaction* lm, Transaction* cu) {
    for (const RegEdit& edit : stored) {
      Transaction& tx = edit.root == RegRoot::HKEY_LOCAL_MACHINE ? *lm : *cu;
      // A read-only hive fails the whole call; the rollback in RunOnHives undoes the edits already
      // made.
      if (!tx.writable()) return kErrorAccessDenied;
      const bool create = edit.op == RegEdit::Op::kCreateKey || edit.op == RegEdit::Op::kSetValue;
      std::int64_t id = 0;
      WinError result = tx.Resolve(kRootKeyId, edit.path, create, &id, nullptr);
      if (result == kErrorFileNotFound) continue;  // only the deletions look up without creating
      if (result != kErrorSuccess) return result;
      switch (edit.op) {
        case RegEdit::Op::kCreateKey:
          break;
        case RegEdit::Op::kDeleteTree:
          result = tx.DeleteKey(id, true);
          break;
        case RegEdit::Op::kSetValue:
          result = tx.SetValue(id, edit.name, edit.value);
          break;
        case RegEdit::Op::kDeleteValue:
          result = tx.DeleteValue(id, edit.name);
          // Here a missing value counts as deleted, whereas RegKey::DeleteValue reports it as not
          // found.
          if (result == kErrorFileNotFound) result = kErrorSuccess;
          break;
      }
      if (result != kErrorSuccess) return result;
    }
    return kErrorSuccess;
  });
}

// The source is left closed, as Close leaves it, so it no longer names a key.
RegKey::RegKey(RegKey&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)),
      root_(other.root_),
      id_(std::exchange(other.id_, 0)),
      access_(other.access_) {}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  if (this != &other) {
    registry_ = std::exchange(other.registry_, nullptr);
    root_ = other.root_;
    id_ = std::exchange(other.id_, 0);
    access_ = other.access_;
  }
  return *this;
}

WinError RegKey::Open(Registry& registry, RegRoot root, std::string_view path, RegAccess access) {
  return OpenOrCreate(registry, root, path, access, false);
}

WinError RegKey::Create(Registry& registry, RegRoot root, std::string_view path, RegAccess access) {
  return OpenOrCreate(registry, root, path, access, true);
}

WinError RegKey::OpenOrCreate(Registry& registry, RegRoot root, std::string_view path,
                              RegAccess access, bool create) {
  // Closing first means a failed open leaves the handle closed, not still on its former key.
  Close();
  const std::string stored = registry.ToStored(path);
  std::int64_t id = 0;
  const WinError result = registry.Run(root, create, [&](Registry::Transaction& tx) {
    // Creating, or opening with all access, needs a hive this user may write; opening for reading
    // works on a read-only hive.
    if ((create || access == RegAccess::kAllAccess) && !tx.writable()) return kErrorAccessDenied;
    return tx.Resolve(kRootKeyId, stored, create, &id, nullptr);
  });
  if (result == kErrorSuccess) {
    registry_ = &registry;
    root_ = root;
    id_ = id;
    access_ = access;
  }
  return result;
}

// Closing does no database work; the key row is not touched.
void RegKey::Close() {
  registry_ = nullptr;
  id_ = 0;
}

bool RegKey::HasValue(std::string_view name) const {
  return ReadValue(name, nullptr) == kErrorSuccess;
}

WinError RegKey::ReadValue(std::string_view name, RegValue* value) const {
  if (!Valid()) return kErrorInvalidHandle;
  if (HasNul(name)) return kErrorInvalidParameter;
  // The name is converted before the transaction, and the key is checked inside it, so a key
  // deleted meanwhile gives kErrorKeyDeleted.
  const std::string stored = registry_->ToStored(name);
  RegValue found;
  const WinError result = registry_->Run(root_, false, [&](Registry::Transaction& tx) {
    if (WinError e = tx.CheckKey(id_); e != kErrorSuccess) return e;
    return tx.FindValue(id_, stored, &found);
  });
  // With a null `value` the result is returned without any conversion.
  if (result != kErrorSuccess || value == nullptr) return result;
  *value = registry_->FromStored(std::move(found));
  return kErrorSuccess;
}

WinError RegKey::ReadString(std::string_view name, std::string* text) const {
  RegValue value;
  if (WinError result = ReadValue(name, &value); result != kErrorSuccess) return result;
  if (value.kind != RegKind::kSz) return kErrorInvalidData;
  *text = value.AsText();
  return kErrorSuccess;
}

WinError RegKey::ReadDword(std::string_view name, std::uint32_t* number) const {
  RegValue value;
  if (WinError result = ReadValue(name, &value); result != kErrorSuccess) return result;
  if (value.kind != RegKind::kDword) return kErrorInvalidData;
  *number = value.AsDword();
  return kErrorSuccess;
}

WinError RegKey::ReadBinary(std::string_view name, std::vector<std::uint8_t>* bytes) const {
  RegValue value;
  if (WinError result = ReadValue(name, &value); result != kErrorSuccess) return result;
  if (value.kind != RegKind::kBinary) return kErrorInvalidData;
  *bytes = std::move(value.data);
  return kErrorSuccess;
}

WinError RegKey::WriteValue(std::string_view name, const RegValue& value) {
  if (!Valid()) return kErrorInvalidHandle;
  // The access given at open is checked before the database is touched.
  if (access_ != RegAccess::kAllAccess) return kErrorAccessDenied;
  if (HasNul(name) || !IsValidValue(value)) return kErrorInvalidParameter;
  const std::string stored_name = registry_->ToStored(name);
  const RegValue stored = registry_->ToStored(value);
  return registry_->Run(root_, true, [&](Registry::Transaction& tx) {
    if (WinError e = tx.CheckKey(id_); e != kErrorSuccess) return e;
    return tx.SetValue(id_, stored_name, stored);
  });
}

WinError RegKey::WriteString(std::string_view name, std::string_view text) {
  return WriteValue(name, RegValue::Text(text));
}

WinError RegKey::WriteDword(std::string_view name, std::uint32_t number) {
  return WriteValue(name, RegValue::Dword(number));
}

WinError RegKey::WriteBinary(std::string_view name, std::span<const std::uint8_t> bytes) {
  return WriteValue(name, RegValue::Binary(bytes));
}

WinError RegKey::DeleteValue(std::string_view name) {
  if (!Valid()) return kErrorInvalidHandle;
  if (access_ != RegAccess::kAllAccess) return kErrorAccessDenied;
  if (HasNul(name)) return kErrorInvalidParameter;
  const std::string stored = registry_->ToStored(name);
  return registry_->Run(root_, true, [&](Registry::Transaction& tx) {
    if (WinError e = tx.CheckKey(id_); e != kErrorSuccess) return e;
    return tx.DeleteValue(id_, stored);
  });
}

WinError RegKey::EnumerateSubkeys(std::vector<std::string>* names) const {
  if (!Valid()) return kErrorInvalidHandle;
  std::vector<std::pair<std::int64_t, std::string>> subkeys;
  const WinError result = registry_->Run(root_, false, [&](Registry::Transaction& tx) {
    if (WinError e = tx.CheckKey(id_); e != kErrorSuccess) return e;
    return tx.Subkeys(id_, &subkeys);
  });
  if (result != kErrorSuccess) return result;
  names->clear();
  // Names keep the REGNAME order that Subkeys read them in.
  for (const auto& [id, name] : subkeys) names->push_back(registry_->FromStored(name));
  return kErrorSuccess;
}

WinError RegKey::EnumerateValues(std::vector<RegEntry>* values) const {
  if (!Valid()) return kErrorInvalidHandle;
  std::vector<RegEntry> found;
  const WinError result = registry_->Run(root_, false, [&](Registry::Transaction& tx) {
    if (WinError e = tx.CheckKey(id_); e != kErrorSuccess) return e;
    return tx.Values(id_, &found);
  });
  if (result != kErrorSuccess) return result;
  values->clear();
  for (RegEntry& entry : found) {
    entry.name = registry_->FromStored(entry.name);
    entry.value = registry_->FromStored(std::move(entry.value));
    values->push_back(std::move(entry));
  }
  return kErrorSuccess;
}

WinError RegKey::DeleteKey(std::string_view subpath) { return Delete(subpath, false); }

WinError RegKey::DeleteTree(std::string_view subpath) { return Delete(subpath, true); }

WinError RegKey::Delete(std::string_view subpath, bool tree) {
  if (!Valid()) return kErrorInvalidHandle;
  if (access_ != RegAccess::kAllAccess) return kErrorAccessDenied;
  const std::string stored = registry_->ToStored(subpath);
  return registry_->Run(root_, true, [&](Registry::Transaction& tx) {
    if (WinError e = tx.CheckKey(id_); e != kErrorSuccess) return e;
    std::int64_t target = 0;
    // `subpath` is resolved from this key, not from the root. An empty subpath resolves to the key
    // itself, so deleting "" removes the opened key; its handle then reports kErrorKeyDeleted.
    if (WinError e = tx.Resolve(id_, stored, false, &target, nullptr); e != kErrorSuccess) {
      return e;
    }
    return tx.DeleteKey(target, tree);
  });
}

}  // namespace vornik
