#include "wrap/sqlite.h"

#include <sqlite3.h>

namespace pagewick {

void SqliteDatabase::Close::operator()(sqlite3* db) const {
  // Every statement is finalized by its owner first; close_v2 copes even if
  // one is not, instead of leaking the connection.
  sqlite3_close_v2(db);
}

void SqliteStatement::Finalize::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqliteDatabase::SqliteDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(db);  // even a failed open gives a handle that must be closed
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(rc & 0xFF, message);
  }
  // Extended codes would hide SQLITE_BUSY behind SQLITE_BUSY_SNAPSHOT and
  // the like; the owner needs only the primary ones.
  sqlite3_extended_result_codes(db, 0);
}

void SqliteDatabase::Raise(int code) const {
  throw SqliteError(code & 0xFF, sqlite3_errmsg(db_.get()));
}

void SqliteDatabase::Execute(const std::string& sql) {
  const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Raise(rc);
}

SqliteStatement SqliteDatabase::Prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(db_.get(), sql.c_str(),
                                    static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    Raise(rc);
  }
  return SqliteStatement(db_.get(), statement);
}

int64_t SqliteDatabase::Changes() const { return sqlite3_changes64(db_.get()); }

void SqliteDatabase::CountLogFrames() {
  sqlite3_wal_hook(
      db_.get(),
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<SqliteDatabase*>(self)->logFrames_ = frames;
        return SQLITE_OK;
      },
      this);
}

int64_t SqliteDatabase::QueryInteger(const std::string& sql, int64_t fallback) {
  SqliteStatement statement = Prepare(sql);
  return statement.Step() ? statement.ColumnInteger(0) : fallback;
}

void SqliteStatement::Check(int code) const {
  if (code != SQLITE_OK) throw SqliteError(code & 0xFF, sqlite3_errmsg(db_));
}

void SqliteStatement::BindInteger(int index, int64_t value) {
  Check(sqlite3_bind_int64(statement_.get(), index, value));
}

namespace {

// A zero-length blob with a null pointer would bind NULL; "" keeps it a
// blob so that empty titles and bodies stay distinct from missing ones.
const char* BlobData(std::string_view bytes) { return bytes.empty() ? "" : bytes.data(); }

}  // namespace

void SqliteStatement::BindBlob(int index, std::string_view bytes) {
  Check(sqlite3_bind_blob64(statement_.get(), index, BlobData(bytes), bytes.size(),
                            SQLITE_TRANSIENT));
}

void SqliteStatement::BindBlobInPlace(int index, std::string_view bytes) {
  Check(sqlite3_bind_blob64(statement_.get(), index, BlobData(bytes), bytes.size(),
                            SQLITE_STATIC));
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // With sqlite3_prepare_v2 the step's own code is the error; reset it so
  // the statement can be used again after the caller handles the failure.
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(statement_.get());
  throw SqliteError(rc & 0xFF, message);
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

int64_t SqliteStatement::ColumnInteger(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

std::string_view SqliteStatement::ColumnBlob(int column) const {
  // Blob first, then its size, as the SQLite manual asks.
  const void* data = sqlite3_column_blob(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  if (data == nullptr || size <= 0) return {};
  return std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
}

bool SqliteStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase* db, bool exclusive) : db_(db) {
  db_->Execute(exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  if (!open_) return;
  // A rollback after a failed statement may itself fail (the transaction
  // can already be gone); nothing more can be done about it here.
  sqlite3_exec(db_->db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
  db_->Execute("COMMIT");
  open_ = false;
}

SqliteReadTransaction::SqliteReadTransaction(SqliteDatabase* db) : db_(db) {
  if (sqlite3_get_autocommit(db_->db_.get()) == 0) return;
  db_->Execute("BEGIN");
  began_ = true;
}

SqliteReadTransaction::~SqliteReadTransaction() {
  if (!began_) return;
  // Nothing was written: ending it only lets the snapshot go.
  if (sqlite3_exec(db_->db_.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_->db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

}  // namespace pagewick
