#include "store/chapter_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <system_error>

#include "base/file_lock.h"
#include "base/fnv1a.h"
#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "base/user_folders.h"
#include "rules/chapter.h"
#include "wrap/sqlite.h"

namespace pagewick {

namespace {

// "PWKS" in PRAGMA application_id tells our stores from other databases.
constexpr int64_t kApplicationId = 0x50574B53;

constexpr char kSchema[] =
    "CREATE TABLE novel(list_address BLOB NOT NULL, rules BLOB NOT NULL);"
    "CREATE TABLE chapter("
    " id INTEGER PRIMARY KEY,"
    " address BLOB NOT NULL UNIQUE,"
    " place INTEGER NOT NULL,"
    " title BLOB NOT NULL,"
    " body BLOB NOT NULL,"
    " fetched_at INTEGER NOT NULL,"
    " refetch INTEGER NOT NULL DEFAULT 0,"
    " placeholder INTEGER NOT NULL DEFAULT 0,"
    " lossy INTEGER NOT NULL DEFAULT 0,"
    " left_order INTEGER NOT NULL DEFAULT 0,"
    " left_after INTEGER NOT NULL DEFAULT 0,"
    " left_before INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE page("
    " chapter INTEGER NOT NULL,"
    " number INTEGER NOT NULL,"
    " content BLOB NOT NULL,"
    " PRIMARY KEY(chapter, number)) WITHOUT ROWID;"
    "CREATE TABLE setting(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX chapter_left ON chapter(left_order) WHERE left_order != 0;";

// A store made before chapters that left the list were kept where they
// stood gains the columns for it; older programs, which name their
// columns, read and write on as before. A neighbour is kept as its row, so
// it follows its chapter to a new address.
constexpr char kAddLeftColumns[] =
    "ALTER TABLE chapter ADD COLUMN left_order INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE chapter ADD COLUMN left_after INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE chapter ADD COLUMN left_before INTEGER NOT NULL DEFAULT 0;"
    // An update asks for them whenever its list changed: the few chapters
    // that left are found without reading every chapter's row.
    "CREATE INDEX chapter_left ON chapter(left_order) WHERE left_order != 0";

// A corrupt or foreign file shows itself to SQLite as one of these; a
// missing table or column as the generic error while preparing.
bool IsDamage(int code) {
  return code == SqliteError::kCorrupt || code == SqliteError::kNotADb;
}

}  // namespace

std::string ChapterStoreFileName(std::string_view listAddress) {
  const uint64_t hash = Fnv1a(listAddress);
  char name[40];
  std::snprintf(name, sizeof name, "novel-%016llx.sqlite",
                static_cast<unsigned long long>(hash));
  return name;
}

std::string DefaultChapterStoreFolder() { return UserStateFolder(); }

std::string DefaultChapterStorePath(std::string_view listAddress) {
  const std::string folder = DefaultChapterStoreFolder();
  CreateFolders(folder, 0700);
  // Joined without a separator, so the folder text has to end in one.
  return folder + ChapterStoreFileName(listAddress);
}

ChapterStore::ChapterStore(const std::string& path, std::string_view listAddress)
    : path_(path), shown_(Utf8ToLosslessGbk(path)) {
  try {
    // The lock file, not SQLite's own exclusive locking, keeps a second
    // run out: that would also keep out the store's second connection,
    // whose checkpoints let the commits go on while the log is synced.
    try {
      lock_ = std::make_unique<FileLock>(path + "-lock");
    } catch (const Failure& failure) {
      throw Failure("Cannot use the chapter store " + shown_ + ": " + failure.message());
    }
    if (!lock_->held()) throw SqliteError(SqliteError::kBusy, "the lock file is held");
    db_ = std::make_unique<SqliteDatabase>(path);
    // A program of an earlier form holds the store with SQLite's exclusive
    // locking: its store fails at once rather than waiting.
    db_->Execute("PRAGMA busy_timeout=0");
    // The page size of a new store, set before the first transaction: once
    // one has begun the size is fixed, and a store made inside it kept
    // 4 KiB pages. A store that exists keeps its own.
    db_->Execute("PRAGMA page_size=16384");
    {
      // The format is judged before anything is written, so a refused
      // store keeps every byte.
      SqliteTransaction transaction(db_.get(), /*exclusive=*/true);
      const int64_t application = db_->QueryInteger("PRAGMA application_id");
      const int64_t version = db_->QueryInteger("PRAGMA user_version");
      const int64_t objects = db_->QueryInteger("SELECT count(*) FROM sqlite_master");
      if (application == 0 && version == 0 && objects == 0) {
        Create(listAddress);
      } else if (application != kApplicationId) {
        throw Failure(shown_ + " is not a Pagewick chapter store. It was left as it is");
      } else if (version > kFormatVersion) {
        throw Failure("The chapter store " + shown_ +
                      " was written by a newer Pagewick (format " +
                      std::to_string(version) + "; this one reads " +
                      std::to_string(kFormatVersion) + "). It was left as it is");
      } else if (version < 1) {
        throw Failure("The chapter store " + shown_ +
                      " is damaged (no format version). It was left as it is; "
                      "move it away to start afresh");
      } else if (version == 1) {
        BringOverFormat1();
      } else if (version == 2) {
        BringOverFormat2();
      }
      if (db_->QueryInteger("SELECT count(*) FROM pragma_table_info('chapter')"
                            " WHERE name = 'left_order'") == 0 &&
          db_->QueryInteger("SELECT count(*) FROM pragma_table_info('chapter')") > 0) {
        db_->Execute(kAddLeftColumns);
      }
      transaction.Commit();
    }
    // WAL: a commit appends to the log instead of rewriting pages, and a
    // killed writer leaves a log that the next open replays up to its last
    // commit. NORMAL syncs at checkpoints only, which keeps every commit
    // across a crash of the process; only a power cut may lose the last few.
    SqliteStatement mode = db_->Prepare("PRAGMA journal_mode=WAL");
    if (!mode.Step() || mode.ColumnBlob(0) != "wal") {
      throw SqliteError(SqliteError::kCantOpen, "the log cannot be switched to WAL");
    }
    db_->Execute("PRAGMA synchronous=NORMAL");
    // The checkpoints run on the second connection, beside the commits
    // (StartCheckpoint); the commits only see that the log starts again
    // from its beginning once it holds kLogPages pages (RestartLog), cut
    // back to that size.
    db_->CountLogFrames();
    db_->Execute("PRAGMA journal_size_limit=" + std::to_string(kLogPages * 16384));
    Check(listAddress);
    checkpointer_ = std::make_unique<SqliteDatabase>(path);
    checkpointer_->Execute("PRAGMA busy_timeout=0");
  } catch (const Failure&) {
    throw;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

ChapterStore::~ChapterStore() {
  {
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    if (checkpointThread_.joinable()) checkpointThread_.join();
  }
  // The writing connection closes last: as the last one, it checkpoints
  // what is left of the log and removes it.
  checkpointer_.reset();
}

void ChapterStore::RestartLog() {
  // The log starts again from its beginning at the first commit that
  // finds every frame of it copied: copying the frames that came after
  // the last checkpoint, with none running beside, makes it so.
  {
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    if (checkpointThread_.joinable()) checkpointThread_.join();
  }
  try {
    db_->Execute("PRAGMA wal_checkpoint(PASSIVE)");
  } catch (const SqliteError&) {
    // A reader of another connection holds frames: the next commit tries again.
  }
}

void ChapterStore::StartCheckpoint() {
  std::lock_guard<std::mutex> lock(checkpointMutex_);
  if (checkpointing_.load()) return;
  if (checkpointThread_.joinable()) checkpointThread_.join();
  checkpointing_ = true;
  try {
    checkpointThread_ = std::thread([this] {
      try {
        // PASSIVE takes neither the writer's lock nor waits for a reader,
        // so the commits go on while it copies and syncs.
        checkpointer_->Execute("PRAGMA wal_checkpoint(PASSIVE)");
      } catch (const SqliteError&) {
        // Left to the next checkpoint, or to the one of closing.
      }
      checkpointing_ = false;
    });
  } catch (const std::system_error&) {
    checkpointing_ = false;  // no thread to be had: left to the closing
  }
}

void ChapterStore::Create(std::string_view listAddress) {
  // Bodies of a few kilobytes fit one 16 KiB page (set on opening) instead
  // of spilling over two or three 4 KiB ones: building the novel text reads
  // each in one go.
  db_->Execute(kSchema);
  db_->Execute("PRAGMA application_id=" + std::to_string(kApplicationId) +
               "; PRAGMA user_version=" + std::to_string(kFormatVersion));
  SqliteStatement insert =
      db_->Prepare("INSERT INTO novel(list_address, rules) VALUES(?1, ?2)");
  insert.BindBlob(1, listAddress);
  insert.BindBlob(2, "");
  insert.Step();
}

// Format 1 kept each chapter in the text form of the run that fetched it,
// named by the first line of the rules text ("form=gbk" or
// "form=gb18030"); the rest of that text is the shaping rules as they are
// kept now. Runs inside the caller's exclusive transaction, so a store that
// fails half-way stays format 1.
void ChapterStore::BringOverFormat1() {
  std::string rules;
  {
    SqliteStatement select = db_->Prepare("SELECT rules FROM novel");
    if (select.Step()) rules = std::string(select.ColumnBlob(0));
  }
  const bool gb18030 = rules.rfind("form=gb18030\n", 0) == 0;
  const size_t formEnd = rules.rfind("form=", 0) == 0 ? rules.find('\n') : std::string::npos;
  if (formEnd != std::string::npos) rules.erase(0, formEnd + 1);
  db_->Execute("ALTER TABLE chapter ADD COLUMN placeholder INTEGER NOT NULL DEFAULT 0;"
               "ALTER TABLE chapter ADD COLUMN lossy INTEGER NOT NULL DEFAULT 0;"
               "CREATE TABLE setting(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID");
  {
    auto lossless = [gb18030](std::string_view text) {
      return gb18030 ? Utf8ToLosslessGbk(Gb18030ToUtf8(text)) : WindowBytesToLossless(text);
    };
    SqliteStatement chapters = db_->Prepare("SELECT id, title, body FROM chapter");
    SqliteStatement update = db_->Prepare("UPDATE chapter SET title = ?2, body = ?3 WHERE id = ?1");
    while (chapters.Step()) {
      update.Reset();
      update.BindInteger(1, chapters.ColumnInteger(0));
      update.BindBlob(2, lossless(chapters.ColumnBlob(1)));
      update.BindBlob(3, lossless(chapters.ColumnBlob(2)));
      update.Step();
    }
    SqliteStatement pages = db_->Prepare("SELECT chapter, number, content FROM page");
    SqliteStatement updatePage =
        db_->Prepare("UPDATE page SET content = ?3 WHERE chapter = ?1 AND number = ?2");
    while (pages.Step()) {
      updatePage.Reset();
      updatePage.BindInteger(1, pages.ColumnInteger(0));
      updatePage.BindInteger(2, pages.ColumnInteger(1));
      updatePage.BindBlob(3, lossless(pages.ColumnBlob(2)));
      updatePage.Step();
    }
  }
  if (!gb18030) db_->Execute("UPDATE chapter SET lossy = 1");
  SqliteStatement update = db_->Prepare("UPDATE novel SET rules = ?1");
  update.BindBlob(1, rules);
  update.Step();
  db_->Execute("PRAGMA user_version=" + std::to_string(kFormatVersion));
}

namespace {

// Format 2's text: its codes were a lead byte 0x81-0xFE, a digit, a lead
// byte, a digit, any code point up to U+10FFFF; every other byte was the
// page's. Gives today's form and sets *coded when a code stood in it:
// its chapter may have been read otherwise than the window read it.
std::string FromFormat2(std::string_view text, bool* coded) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  auto lead = [&](size_t i) { return b[i] >= 0x81 && b[i] <= 0xFE; };
  auto digit = [&](size_t i) { return b[i] >= 0x30 && b[i] <= 0x39; };
  std::string out;
  out.reserve(text.size());
  size_t raw = 0;  // the page's bytes from here on are not converted yet
  size_t i = 0;
  while (i < text.size()) {
    if (!lead(i) || i + 1 == text.size()) {
      ++i;
      continue;
    }
    if (i + 3 < text.size() && digit(i + 1) && lead(i + 2) && digit(i + 3)) {
      const long v = ((b[i] - 0x81L) * 10 + (b[i + 1] - 0x30)) * 1260 + (b[i + 2] - 0x81L) * 10 +
                     (b[i + 3] - 0x30);
      if (v <= 0x10FFFF) {
        out += WindowBytesToLossless(text.substr(raw, i - raw));
        AppendLosslessCode(&out, static_cast<char32_t>(v));
        *coded = true;
        i += 4;
        raw = i;
        continue;
      }
    }
    i += 2;
  }
  out += WindowBytesToLossless(text.substr(raw));
  return out;
}

}  // namespace

// Format 2 read any lead byte and digit as part of a code, also where a GBK
// page had them, and let the rules read codes as they stand. Its text is
// turned into today's form, and every chapter that held a code is marked
// for refetching: its text may differ from the window's. Runs inside the
// caller's exclusive transaction.
void ChapterStore::BringOverFormat2() {
  bool listCoded = false;
  {
    SqliteStatement select = db_->Prepare("SELECT list_address FROM novel");
    if (select.Step()) {
      const std::string list = FromFormat2(select.ColumnBlob(0), &listCoded);
      SqliteStatement update = db_->Prepare("UPDATE novel SET list_address = ?1");
      update.BindBlob(1, list);
      update.Step();
    }
  }
  // The ids first: rows changed under a running scan may be met again, and
  // converting a text twice would escape its codes once more.
  std::vector<int64_t> ids;
  {
    SqliteStatement all = db_->Prepare("SELECT id FROM chapter ORDER BY id");
    while (all.Step()) ids.push_back(all.ColumnInteger(0));
  }
  // Addresses are the request bytes, no text form: they stay.
  SqliteStatement chapters = db_->Prepare("SELECT id, title, body FROM chapter WHERE id = ?1");
  SqliteStatement update = db_->Prepare(
      "UPDATE chapter SET title = ?2, body = ?3, refetch = refetch OR ?4 WHERE id = ?1");
  SqliteStatement pages = db_->Prepare("SELECT number, content FROM page WHERE chapter = ?1");
  SqliteStatement updatePage =
      db_->Prepare("UPDATE page SET content = ?3 WHERE chapter = ?1 AND number = ?2");
  std::vector<std::pair<int64_t, std::string>> converted;
  for (const int64_t id : ids) {
    chapters.Reset();
    chapters.BindInteger(1, id);
    if (!chapters.Step()) continue;
    bool coded = false;
    const std::string title = FromFormat2(chapters.ColumnBlob(1), &coded);
    const std::string body = FromFormat2(chapters.ColumnBlob(2), &coded);
    pages.Reset();
    pages.BindInteger(1, id);
    converted.clear();
    while (pages.Step()) {
      converted.emplace_back(pages.ColumnInteger(0), FromFormat2(pages.ColumnBlob(1), &coded));
    }
    for (const auto& [number, content] : converted) {
      updatePage.Reset();
      updatePage.BindInteger(1, id);
      updatePage.BindInteger(2, number);
      updatePage.BindBlob(3, content);
      updatePage.Step();
    }
    update.Reset();
    update.BindInteger(1, id);
    update.BindBlob(2, title);
    update.BindBlob(3, body);
    update.BindInteger(4, coded ? 1 : 0);
    update.Step();
    reread_ += coded ? 1 : 0;
  }
  db_->Execute("PRAGMA user_version=" + std::to_string(kFormatVersion));
}

void ChapterStore::Check(std::string_view listAddress) {
  std::string stored;
  bool found = false;
  try {
    find_ = std::make_unique<SqliteStatement>(db_->Prepare(
        "SELECT place, title, body, fetched_at, placeholder, lossy FROM chapter"
        " WHERE address = ?1"));
    sizes_ = std::make_unique<SqliteStatement>(db_->Prepare(
        "SELECT length(title) + length(body) FROM chapter WHERE address = ?1"));
    upsert_ = std::make_unique<SqliteStatement>(db_->Prepare(
        "INSERT INTO chapter(address, place, title, body, fetched_at, refetch, placeholder, lossy)"
        " VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6, 0)"
        " ON CONFLICT(address) DO UPDATE SET place = excluded.place,"
        " title = excluded.title, body = excluded.body,"
        " fetched_at = excluded.fetched_at, refetch = 0,"
        " placeholder = excluded.placeholder, lossy = 0, left_order = 0"
        " RETURNING id"));
    dropPages_ = std::make_unique<SqliteStatement>(db_->Prepare("DELETE FROM page WHERE chapter = ?1"));
    addPage_ = std::make_unique<SqliteStatement>(
        db_->Prepare("INSERT INTO page(chapter, number, content) VALUES(?1, ?2, ?3)"));
    // Preparing every statement once here finds a store whose tables lack
    // a column now rather than half-way through a run.
    db_->Prepare("SELECT chapter, number, content FROM page");
    db_->Prepare("SELECT id, refetch, placeholder, lossy, left_order, left_after, left_before"
                 " FROM chapter");
    db_->Prepare("SELECT key, value FROM setting");
    SqliteStatement novel = db_->Prepare("SELECT list_address, rules FROM novel");
    if (novel.Step()) {
      found = true;
      stored = std::string(novel.ColumnBlob(0));
    }
  } catch (const SqliteError& error) {
    if (error.code() == SqliteError::kBusy || error.code() == SqliteError::kLocked) throw;
    throw Failure("The chapter store " + shown_ + " is damaged (" + error.what() +
                  "). It was left as it is; move it away to start afresh");
  }
  if (!found) {
    throw Failure("The chapter store " + shown_ +
                  " is damaged (no novel record). It was left as it is; "
                  "move it away to start afresh");
  }
  if (stored != listAddress) {
    throw Failure("The chapter store " + shown_ +
                  " belongs to another novel (list address " + stored + ")");
  }
}

// Every path ends in a throw, which is why callers that return a value can end in this call. Busy
// is tested first, so that nobody is told to move away a store that is merely in use. An exception
// that is no SqliteError gets code 0 and the general wording.
void ChapterStore::Raise(const std::exception& error) const {
  const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
  const int code = sqlite != nullptr ? sqlite->code() : 0;
  if (code == SqliteError::kBusy || code == SqliteError::kLocked) {
    throw ChapterStoreBusy("The chapter store " + shown_ +
                           " is busy: another run is working on this novel");
  }
  if (IsDamage(code)) {
    throw Failure("The chapter store " + shown_ + " is damaged (" + error.what() +
                  "). It was left as it is; move it away to start afresh");
  }
  throw Failure("Cannot use the chapter store " + shown_ + ": " + error.what());
}

std::string ChapterStore::Rules() {
  try {
    SqliteStatement select = db_->Prepare("SELECT rules FROM novel");
    return select.Step() ? std::string(select.ColumnBlob(0)) : std::string();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::SaveRules(std::string_view rulesText) {
  try {
    SqliteTransaction transaction(db_.get());
    // No WHERE is needed, as novel holds a single row.
    SqliteStatement update = db_->Prepare("UPDATE novel SET rules = ?1");
    update.BindBlob(1, rulesText);
    update.Step();
    transaction.Commit();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::Put(const StoredChapter& chapter) { PutRange(&chapter, &chapter + 1); }

void ChapterStore::PutAll(const std::vector<StoredChapter>& chapters) {
  PutRange(chapters.data(), chapters.data() + chapters.size());
}

void ChapterStore::PutRange(const StoredChapter* first, const StoredChapter* last) {
  if (first == last) return;
  if (db_->LogFrames() >= kLogPages) RestartLog();
  try {
    SqliteTransaction transaction(db_.get());
    // The statements are reset on every path, before the transaction ends,
    // so none is left half-run by a failure.
    struct Resetting {
      std::initializer_list<SqliteStatement*> statements;
      ~Resetting() {
        for (SqliteStatement* statement : statements) statement->Reset();
      }
    } resetting{{upsert_.get(), dropPages_.get(), addPage_.get()}};
    for (; first != last; ++first) Write(*first);
    transaction.Commit();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::Write(const StoredChapter& chapter) {
  // The texts are bound where they stand (a body is tens of kilobytes):
  // each statement is reset before Write returns or throws, here or by
  // PutRange.
  SqliteStatement& upsert = *upsert_;
  upsert.Reset();
  upsert.BindBlob(1, chapter.address);
  upsert.BindInteger(2, chapter.place);
  upsert.BindBlobInPlace(3, chapter.title);
  upsert.BindBlobInPlace(4, chapter.body);
  upsert.BindInteger(5, chapter.fetchedAt);
  upsert.BindInteger(6, chapter.placeholder ? 1 : 0);
  upsert.Step();
  const int64_t row = upsert.ColumnInteger(0);
  upsert.Reset();

  dropPages_->Reset();
  dropPages_->BindInteger(1, row);
  dropPages_->Step();
  for (size_t i = 0; i < chapter.pages.size(); ++i) {
    addPage_->Reset();
    addPage_->BindInteger(1, row);
    addPage_->BindInteger(2, static_cast<int64_t>(i) + 1);
    addPage_->BindBlobInPlace(3, chapter.pages[i]);
    addPage_->Step();
  }
  addPage_->Reset();
}

// Leaves out chapters marked for refetch, which is how MissingFrom comes to list them again.
std::unordered_set<std::string> ChapterStore::CurrentAddresses() {
  try {
    std::unordered_set<std::string> addresses;
    SqliteStatement select = db_->Prepare("SELECT address FROM chapter WHERE refetch = 0");
    while (select.Step()) addresses.emplace(select.ColumnBlob(0));
    return addresses;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

// What is left to fetch, in list order and without repeats: for the list A, B, B, C with A current
// it gives B, C.
std::vector<std::string> ChapterStore::MissingFrom(const std::vector<std::string>& list) {
  const std::unordered_set<std::string> current = CurrentAddresses();
  std::unordered_set<std::string> listed;
  std::vector<std::string> missing;
  for (const std::string& address : list) {
    if (current.count(address) == 0 && listed.insert(address).second) {
      missing.push_back(address);
    }
  }
  return missing;
}

size_t ChapterStore::MoveChapters(
    const std::vector<std::pair<std::string, std::string>>& moves) {
  try {
    SqliteTransaction transaction(db_.get());
    SqliteStatement move =
        db_->Prepare("UPDATE OR IGNORE chapter SET address = ?2 WHERE address = ?1");
    size_t moved = 0;
    for (const auto& [from, to] : moves) {
      move.Reset();
      move.BindBlob(1, from);
      move.BindBlob(2, to);
      move.Step();
      moved += static_cast<size_t>(db_->Changes());
    }
    transaction.Commit();
    return moved;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::Relocate(std::string_view listAddress,
                            const std::function<std::string(std::string_view)>& rewrite) {
  try {
    SqliteTransaction transaction(db_.get());
    std::vector<std::pair<int64_t, std::string>> moves;
    {
      SqliteStatement select = db_->Prepare("SELECT id, address FROM chapter");
      while (select.Step()) {
        const std::string_view address = select.ColumnBlob(1);
        std::string moved = rewrite(address);
        if (moved != address) moves.emplace_back(select.ColumnInteger(0), std::move(moved));
      }
    }
    SqliteStatement move = db_->Prepare("UPDATE OR IGNORE chapter SET address = ?2 WHERE id = ?1");
    for (const auto& [id, address] : moves) {
      move.Reset();
      move.BindInteger(1, id);
      move.BindBlob(2, address);
      move.Step();
    }
    SqliteStatement novel = db_->Prepare("UPDATE novel SET list_address = ?1");
    novel.BindBlob(1, listAddress);
    novel.Step();
    transaction.Commit();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

size_t ChapterStore::MarkForRefetch(const std::vector<std::string>& addresses) {
  try {
    SqliteTransaction transaction(db_.get());
    SqliteStatement mark = db_->Prepare(
        "UPDATE chapter SET refetch = 1 WHERE address = ?1 AND refetch = 0");
    size_t marked = 0;
    for (const std::string& address : addresses) {
      mark.Reset();
      mark.BindBlob(1, address);
      mark.Step();
      marked += static_cast<size_t>(db_->Changes());
    }
    transaction.Commit();
    return marked;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

// Walks back from the end and counts distinct addresses: A, B, C, B with a count of 2 marks B and
// C. A shorter list is marked whole. Addresses not in the store use up the count too, so the
// result can be smaller than count.
size_t ChapterStore::MarkLastForRefetch(const std::vector<std::string>& list,
                                        size_t count) {
  std::vector<std::string> last;
  std::unordered_set<std::string> seen;
  for (auto it = list.rbegin(); it != list.rend() && last.size() < count; ++it) {
    if (seen.insert(*it).second) last.push_back(*it);
  }
  return MarkForRefetch(last);
}

namespace {

// A chapter's columns place, title, body, fetched_at, placeholder and lossy,
// in this order from `first`, as the queries below select them.
void ReadChapterRow(const SqliteStatement& row, int first, StoredChapter* chapter) {
  chapter->place = row.ColumnInteger(first);
  chapter->title.assign(row.ColumnBlob(first + 1));
  chapter->body.assign(row.ColumnBlob(first + 2));
  chapter->fetchedAt = row.ColumnInteger(first + 3);
  chapter->placeholder = row.ColumnInteger(first + 4) != 0;
  chapter->lossy = row.ColumnInteger(first + 5) != 0;
}

}  // namespace

bool ChapterStore::Get(std::string_view address, bool withPages,
                       StoredChapter* chapter) {
  try {
    SqliteStatement select = db_->Prepare(
        "SELECT id, place, title, body, fetched_at, placeholder, lossy FROM chapter"
        " WHERE address = ?1");
    select.BindBlob(1, address);
    if (!select.Step()) return false;
    chapter->address = std::string(address);
    ReadChapterRow(select, 1, chapter);
    chapter->pages.clear();
    if (withPages) {
      SqliteStatement pages = db_->Prepare(
          "SELECT content FROM page WHERE chapter = ?1 ORDER BY number");
      pages.BindInteger(1, select.ColumnInteger(0));
      while (pages.Step()) chapter->pages.emplace_back(pages.ColumnBlob(0));
    }
    return true;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::ForEach(const std::vector<std::string>& addresses,
                           const std::function<void(const StoredChapter&)>& visit,
                           std::vector<std::string>* missing) {
  StoredChapter chapter;
  try {
    const SqliteReadTransaction snapshot(db_.get());
    for (const std::string& address : addresses) {
      find_->Reset();
      find_->BindBlob(1, address);
      if (!find_->Step()) {
        if (missing != nullptr) missing->push_back(address);
        continue;
      }
      chapter.address = address;
      ReadChapterRow(*find_, 0, &chapter);
      find_->Reset();
      visit(chapter);
    }
  } catch (const SqliteError& error) {
    find_->Reset();
    Raise(error);
  }
}

void ChapterStore::AppendNovelText(const std::vector<std::string>& addresses,
                                   std::string* novel,
                                   std::vector<std::string>* missing) {
  try {
    const SqliteReadTransaction snapshot(db_.get());
    // A string that grows by doubling holds old and new buffers at once;
    // sizing it first keeps the peak at the text itself.
    size_t total = novel->size();
    for (const std::string& address : addresses) {
      sizes_->Reset();
      sizes_->BindBlob(1, address);
      if (sizes_->Step()) {
        total += static_cast<size_t>(sizes_->ColumnInteger(0)) + sizeof(kNovelLineBreak) - 1;
      }
    }
    sizes_->Reset();
    novel->reserve(total);
    for (const std::string& address : addresses) {
      find_->Reset();
      find_->BindBlob(1, address);
      if (!find_->Step()) {
        if (missing != nullptr) missing->push_back(address);
        continue;
      }
      AppendChapter(novel, find_->ColumnBlob(1), find_->ColumnBlob(2));
    }
    find_->Reset();
  } catch (const SqliteError& error) {
    sizes_->Reset();
    find_->Reset();
    Raise(error);
  }
}

// Includes chapters marked for refetch, unlike CurrentAddresses.
size_t ChapterStore::ChapterCount() {
  try {
    return static_cast<size_t>(db_->QueryInteger("SELECT count(*) FROM chapter"));
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

std::vector<std::string> ChapterStore::PlaceholdersOf(const std::vector<std::string>& list) {
  try {
    std::unordered_set<std::string> marked;
    SqliteStatement select = db_->Prepare("SELECT address FROM chapter WHERE placeholder != 0");
    while (select.Step()) marked.emplace(select.ColumnBlob(0));
    std::vector<std::string> found;
    for (const std::string& address : list) {
      // Erasing on the first hit reports each address once: A, B, A with A marked gives a single
      // A, in list order.
      if (marked.erase(address) != 0) found.push_back(address);
    }
    return found;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

// An address not in the store changes no row and is no error. A lone statement commits by itself,
// so no transaction is opened.
void ChapterStore::SetPlaceholder(std::string_view address, bool placeholder) {
  try {
    SqliteStatement update = db_->Prepare("UPDATE chapter SET placeholder = ?2 WHERE address = ?1");
    update.BindBlob(1, address);
    update.BindInteger(2, placeholder ? 1 : 0);
    update.Step();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

// Counts a chapter as held even when it is marked for refetch, since its old text is still there.
// One scan of the table replaces a query for each address.
std::unordered_set<std::string> ChapterStore::HeldAmong(const std::vector<std::string>& list) {
  try {
    std::unordered_set<std::string> wanted(list.begin(), list.end());
    std::unordered_set<std::string> held;
    SqliteStatement select = db_->Prepare("SELECT address FROM chapter");
    while (select.Step()) {
      std::string address(select.ColumnBlob(0));
      if (wanted.count(address) != 0) held.insert(std::move(address));
    }
    return held;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

size_t ChapterStore::LossyCount(const std::vector<std::string>& addresses) {
  try {
    std::unordered_set<std::string> lossy;
    SqliteStatement select = db_->Prepare("SELECT address FROM chapter WHERE lossy != 0");
    while (select.Step()) lossy.emplace(select.ColumnBlob(0));
    size_t count = 0;
    // Each lookup gives 0 or 1, so an address listed twice counts twice, unlike in PlaceholdersOf.
    for (const std::string& address : addresses) count += lossy.count(address);
    return count;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::MarkLeft(const std::vector<LeftChapter>& chapters) {
  if (chapters.empty()) return;
  try {
    SqliteTransaction transaction(db_.get());
    int64_t order = db_->QueryInteger("SELECT coalesce(max(left_order), 0) FROM chapter");
    SqliteStatement mark = db_->Prepare(
        "UPDATE chapter SET left_order = ?2, place = ?3,"
        " left_after = coalesce((SELECT id FROM chapter WHERE address = ?4), 0),"
        " left_before = coalesce((SELECT id FROM chapter WHERE address = ?5), 0)"
        " WHERE address = ?1 AND left_order = 0");
    for (const LeftChapter& chapter : chapters) {
      mark.Reset();
      mark.BindBlob(1, chapter.address);
      mark.BindInteger(2, order + 1);
      mark.BindInteger(3, static_cast<int64_t>(chapter.place));
      mark.BindBlob(4, chapter.after);
      mark.BindBlob(5, chapter.before);
      mark.Step();
      order += db_->QueryInteger("SELECT changes()");
    }
    transaction.Commit();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

std::vector<LeftChapter> ChapterStore::LeftChapters() {
  try {
    std::vector<LeftChapter> left;
    SqliteStatement select = db_->Prepare(
        "SELECT c.address, c.place, coalesce(a.address, x''), coalesce(b.address, x'')"
        " FROM chapter c LEFT JOIN chapter a ON a.id = c.left_after"
        " LEFT JOIN chapter b ON b.id = c.left_before"
        " WHERE c.left_order != 0 ORDER BY c.left_order");
    while (select.Step()) {
      LeftChapter chapter;
      chapter.address.assign(select.ColumnBlob(0));
      const int64_t place = select.ColumnInteger(1);
      chapter.place = place > 0 ? static_cast<size_t>(place) : 0;
      chapter.after.assign(select.ColumnBlob(2));
      chapter.before.assign(select.ColumnBlob(3));
      left.push_back(std::move(chapter));
    }
    return left;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::UnmarkLeft(const std::vector<std::string>& addresses) {
  if (addresses.empty()) return;
  try {
    SqliteTransaction transaction(db_.get());
    SqliteStatement unmark = db_->Prepare("UPDATE chapter SET left_order = 0 WHERE address = ?1");
    for (const std::string& address : addresses) {
      unmark.Reset();
      unmark.BindBlob(1, address);
      unmark.Step();
    }
    transaction.Commit();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

std::string ChapterStore::Setting(std::string_view key) {
  try {
    SqliteStatement select = db_->Prepare("SELECT value FROM setting WHERE key = ?1");
    select.BindBlob(1, key);
    // A key never set and one set to an empty value read the same.
    return select.Step() ? std::string(select.ColumnBlob(0)) : std::string();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void ChapterStore::SetSetting(std::string_view key, std::string_view value) {
  try {
    // Overwrites an existing value in a single statement, so there is no moment without one.
    SqliteStatement upsert = db_->Prepare(
        "INSERT INTO setting(key, value) VALUES(?1, ?2)"
        " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.BindBlob(1, key);
    upsert.BindBlob(2, value);
    upsert.Step();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

}  // namespace pagewick
