// Wraps SQLite.
//
// The only file that includes sqlite3.h. A SqliteDatabase owns one
// connection, a SqliteStatement one prepared statement; both are released
// by their destructors on every path. Every call that SQLite refuses throws
// SqliteError carrying SQLite's primary result code and its own message, so
// the owner of a database decides what the user is told.
#ifndef PAGEWICK_WRAP_SQLITE_H_
#define PAGEWICK_WRAP_SQLITE_H_

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace pagewick {

// A call that SQLite refused. code() is the primary result code.
class SqliteError : public std::runtime_error {
 public:
  enum Code {
    kBusy = 5,      // SQLITE_BUSY: another connection holds the lock
    kLocked = 6,    // SQLITE_LOCKED
    kCorrupt = 11,  // SQLITE_CORRUPT: the file is damaged
    kFull = 13,     // SQLITE_FULL: the disk is full
    kCantOpen = 14, // SQLITE_CANTOPEN
    kNotADb = 26,   // SQLITE_NOTADB: not a database file at all
  };
  SqliteError(int code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class SqliteStatement;

class SqliteDatabase {
 public:
  // Opens (creating when missing) the database file at `path` (file-system
  // bytes) for reading and writing. SQLite reads nothing yet, so a file that
  // is not a database is only found out by the first statement. Throws
  // SqliteError when the file cannot be opened.
  explicit SqliteDatabase(const std::string& path);
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Runs one or more statements that return no rows of interest. Throws
  // SqliteError.
  void Execute(const std::string& sql);

  // Compiles one statement. Throws SqliteError (an unknown table or column
  // included).
  SqliteStatement Prepare(const std::string& sql);

  // Runs a statement that gives one integer in its first row (a pragma, a
  // count). Throws SqliteError; gives `fallback` when no row comes.
  int64_t QueryInteger(const std::string& sql, int64_t fallback = 0);

  // The rows the last INSERT, UPDATE or DELETE that ended changed
  // (sqlite3_changes64): no statement is compiled to ask, so a loop of
  // thousands of writes can count them. Never fails.
  int64_t Changes() const;

  // From now on notes how many frames the log holds after each commit in
  // WAL mode (sqlite3_wal_hook), in place of SQLite's own checkpoint after
  // a commit: the owner checkpoints. Never fails.
  void CountLogFrames();
  // The frames the log held after the last commit; 0 before any.
  int64_t LogFrames() const { return logFrames_; }

 private:
  friend class SqliteStatement;
  friend class SqliteTransaction;
  friend class SqliteReadTransaction;
  struct Close {
    void operator()(sqlite3* db) const;
  };
  [[noreturn]] void Raise(int code) const;
  std::unique_ptr<sqlite3, Close> db_;
  int64_t logFrames_ = 0;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&&) = default;
  SqliteStatement& operator=(SqliteStatement&&) = default;

  // Binders; `index` counts from 1 as in SQL. Blobs and texts are copied
  // by SQLite, so the argument may go away after the call.
  void BindInteger(int index, int64_t value);
  void BindBlob(int index, std::string_view bytes);
  // The same without the copy: SQLite reads the bytes where they stand, so
  // they must stay until Reset(), which the caller reaches on every path
  // before they go.
  void BindBlobInPlace(int index, std::string_view bytes);

  // Runs the statement one step. Returns true while it gives a row, false
  // once it is done. Throws SqliteError.
  bool Step();
  // Makes the statement ready to run again with fresh bindings.
  void Reset();

  // Columns of the current row, counted from 0. A blob's view is valid
  // until the next Step() or Reset().
  int64_t ColumnInteger(int column) const;
  std::string_view ColumnBlob(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  friend class SqliteDatabase;
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement)
      : db_(db), statement_(statement) {}
  void Check(int code) const;
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// A transaction that is rolled back unless Commit() is reached, so a
// failure half-way through leaves the database as it was.
class SqliteTransaction {
 public:
  // BEGIN IMMEDIATE, or BEGIN EXCLUSIVE when `exclusive`: takes the write
  // lock (with `exclusive` also keeps readers out) at once. Throws
  // SqliteError.
  explicit SqliteTransaction(SqliteDatabase* db, bool exclusive = false);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  // Throws SqliteError; the transaction is then rolled back.
  void Commit();

 private:
  SqliteDatabase* db_;
  bool open_ = true;
};

// Many reads as one: BEGIN (deferred) unless a transaction is open already,
// ended by the destructor. What they read is one moment of the database,
// and a connection in WAL mode takes its locks once for all of them rather
// than once per statement. Throws SqliteError.
class SqliteReadTransaction {
 public:
  explicit SqliteReadTransaction(SqliteDatabase* db);
  ~SqliteReadTransaction();
  SqliteReadTransaction(const SqliteReadTransaction&) = delete;
  SqliteReadTransaction& operator=(const SqliteReadTransaction&) = delete;

 private:
  SqliteDatabase* db_;
  bool began_ = false;
};

}  // namespace pagewick

#endif  // PAGEWICK_WRAP_SQLITE_H_
