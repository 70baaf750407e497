/*
 * Keeps the followed novels as rows of one SQLite table and each site's rules as a file of its
 * own; the row's site is the key that joins the two. The constructor makes the folders, refuses a
 * database that lost its contents and then opens it, creating or extending the table as needed.
 * After that, Put writes a novel's settings, Record writes what an update found, and the lookups
 * turn rows back into Novel values. SQLite errors leave as Failure, worded with the library's path
 * by Raise.
 */
#include "library/library.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <map>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "base/program_folder.h"
#include "base/user_folders.h"
#include "library/site_key.h"
#include "store/chapter_store.h"
#include "settings/ini_file.h"
#include "wrap/sqlite.h"

namespace pagewick {

namespace {

// "PWLB" in PRAGMA application_id tells a library from other databases.
constexpr int64_t kApplicationId = 0x50574C42;

// Texts are blobs, so SQLite compares them byte by byte and takes no view of their encoding:
// `list` holds GBK, `name` UTF-8. The UNIQUE on `name` is what Put's ON CONFLICT relies on. A
// column added here also needs an entry in kLaterColumns, for tables that exist already.
constexpr char kSchema[] =
    "CREATE TABLE novel("
    " id INTEGER PRIMARY KEY,"
    " name BLOB NOT NULL UNIQUE,"
    " list BLOB NOT NULL UNIQUE,"
    " site BLOB NOT NULL,"
    " format BLOB NOT NULL,"
    " layout BLOB NOT NULL,"
    " convert BLOB NOT NULL,"
    " output BLOB NOT NULL,"
    " store BLOB NOT NULL,"
    " added INTEGER NOT NULL,"
    " updated INTEGER NOT NULL DEFAULT 0,"
    " listed INTEGER NOT NULL DEFAULT 0,"
    " chapters INTEGER NOT NULL DEFAULT 0,"
    " fresh INTEGER NOT NULL DEFAULT 0,"
    " failed INTEGER NOT NULL DEFAULT 0,"
    " placeholders INTEGER NOT NULL DEFAULT 0,"
    " error BLOB NOT NULL DEFAULT x'',"
    " shortfall BLOB NOT NULL DEFAULT x'',"
    " keep_removed INTEGER NOT NULL DEFAULT 0,"
    " finished INTEGER NOT NULL DEFAULT 0,"
    " quiet INTEGER NOT NULL DEFAULT 0);";

// A library made before the last shortfall was kept as a value gains its
// column; older programs, which name their columns, read on as before.
// Later columns come the same way, each with the value a novel had before
// it: no removed chapter kept, not known to be finished, no quiet update
// counted.
constexpr struct {
  const char* name;
  const char* add;
} kLaterColumns[] = {
    {"shortfall", "ALTER TABLE novel ADD COLUMN shortfall BLOB NOT NULL DEFAULT x''"},
    {"keep_removed", "ALTER TABLE novel ADD COLUMN keep_removed INTEGER NOT NULL DEFAULT 0"},
    {"finished", "ALTER TABLE novel ADD COLUMN finished INTEGER NOT NULL DEFAULT 0"},
    {"quiet", "ALTER TABLE novel ADD COLUMN quiet INTEGER NOT NULL DEFAULT 0"},
};

// NovelOf reads these by position, 0 for name to 19 for quiet, so a new column belongs at the end
// and in NovelOf too.
constexpr char kColumns[] =
    "SELECT name, list, site, format, layout, convert, output, store, added, updated, listed,"
    " chapters, fresh, failed, placeholders, error, shortfall, keep_removed, finished, quiet"
    " FROM novel";

// A writer holds the database for one short transaction; five seconds is
// far beyond any, yet short enough to tell the user when something hangs.
constexpr int kBusyMilliseconds = 5000;

constexpr BookFormat kFormats[] = {BookFormat::kTxt, BookFormat::kTxtUtf8, BookFormat::kEpub};

// Stored by name, so a later program that numbers them otherwise still
// reads them.
const char* LayoutName(TextLayout layout) {
  return layout == TextLayout::kBook ? "book" : "window";
}

BookFormat FormatNamed(std::string_view name) {
  for (BookFormat format : kFormats) {
    if (name == BookFormatName(format)) return format;
  }
  return BookFormat::kTxt;
}

std::string Text(const SqliteStatement& row, int column) {
  return std::string(row.ColumnBlob(column));
}

// A negative value reads as 0; cast directly, -1 would become the largest size_t.
size_t Count(const SqliteStatement& row, int column) {
  const int64_t value = row.ColumnInteger(column);
  return value > 0 ? static_cast<size_t>(value) : 0;
}

Novel NovelOf(const SqliteStatement& row) {
  Novel novel;
  novel.name = Text(row, 0);
  novel.listAddress = Text(row, 1);
  novel.site = Text(row, 2);
  novel.format = FormatNamed(row.ColumnBlob(3));
  novel.layout = row.ColumnBlob(4) == "book" ? TextLayout::kBook : TextLayout::kWindow;
  novel.convert = Text(row, 5);
  novel.output = Text(row, 6);
  novel.store = Text(row, 7);
  novel.added = row.ColumnInteger(8);
  novel.updated = row.ColumnInteger(9);
  novel.listed = Count(row, 10);
  novel.chapters = Count(row, 11);
  novel.newAtLastUpdate = Count(row, 12);
  novel.failed = Count(row, 13);
  novel.placeholders = Count(row, 14);
  novel.shortfall = ShortfallFromStored(row.ColumnBlob(16));
  novel.keepRemoved = row.ColumnInteger(17) != 0;
  // The column of the words that an earlier Pagewick wrote instead.
  const std::string earlier = Text(row, 15);
  // The old words count just while the new column is empty. Record writes `shortfall` and empties
  // `error`, so a row is read this way until its next recorded update.
  if (novel.shortfall.kind == NovelShortfall::Kind::kNone && !earlier.empty()) {
    novel.shortfall.kind = NovelShortfall::Kind::kEarlier;
    novel.shortfall.detail = earlier;
  }
  novel.finished = row.ColumnInteger(18) != 0;
  novel.quietUpdates = Count(row, 19);
  return novel;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

LibraryPlace DefaultLibraryPlace() {
  const std::string data = UserDataFolder();
  return {data + "library.sqlite", data + "library.lock",
          UserConfigFolder(ThisEnvironment()) + "pagewick/sites/"};
}

LibraryPlace LibraryPlaceIn(const std::string& folder) {
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  return {base + "library.sqlite", base + "library.lock", base + "sites/"};
}

std::string LocalIsoTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return "";
  char text[40];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // The %z of strftime has no colon, so the offset is written by hand. The sign is taken off
  // first: -12600 seconds gives 210 minutes, then 3 and 30, printed as -03:30. With a four-digit
  // year the text is 25 characters, which the buffer holds.
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  std::snprintf(text + length, sizeof text - length, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                minutes / 60, minutes % 60);
  return text;
}

// `shown_` is made from `place_`, not from the moved-out argument, so `place_` must stay declared
// before it. Failure messages use it because they are lossless GBK, while paths are file-system
// bytes.
Library::Library(LibraryPlace place)
    : place_(std::move(place)), shown_(Utf8ToLosslessGbk(place_.database)) {
  CreateFolders(FolderOf(place_.database), 0700);
  CreateFolders(place_.sitesFolder, 0700);
  // Must come before Open, which fills an empty file with the tables and so hides that anything
  // was lost.
  RefuseEmptied();
  try {
    Open();
  } catch (const Failure&) {
    throw;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

Library::~Library() = default;

// SQLite takes an empty file for a new database, and a library made anew
// over one that lost its contents would forget every novel while their
// site files and stores stand beside it.
void Library::RefuseEmptied() const {
  struct stat info;
  if (::stat(place_.database.c_str(), &info) != 0 || info.st_size != 0) return;
  const auto holds = [](const std::string& folder, const auto& belongs) {
    bool found = false;
    if (DIR* entries = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(entries)) {
        if (belongs(std::string_view(entry->d_name))) found = true;
      }
      ::closedir(entries);
    }
    return found;
  };
  const bool sites = holds(place_.sitesFolder, [](std::string_view name) {
    return !SiteOfFileName(std::string(name)).empty();
  });
  const bool stores = holds(DefaultChapterStoreFolder(), [](std::string_view name) {
    // The length is tested before substr: `novel-` alone passes the prefix test, and its 6 - 7
    // would wrap round to a position past the end, where substr throws.
    return name.rfind("novel-", 0) == 0 && name.size() > 7 &&
           name.substr(name.size() - 7) == ".sqlite";
  });
  if (!sites && !stores) return;
  throw Failure("The library " + shown_ + " is an empty file, though " +
                (sites ? "site files" : "chapter stores") +
                " stand beside it: it is damaged. It was left as it is; put a copy of it back, "
                "or move it away to start a new library");
}

void Library::Open() {
  db_ = std::make_unique<SqliteDatabase>(place_.database);
  db_->Execute("PRAGMA busy_timeout=" + std::to_string(kBusyMilliseconds));
  {
    // Two programs that open a new library at once make it once: the
    // second finds the tables inside its own write transaction.
    SqliteTransaction transaction(db_.get());
    const int64_t application = db_->QueryInteger("PRAGMA application_id");
    const int64_t version = db_->QueryInteger("PRAGMA user_version");
    const int64_t objects = db_->QueryInteger("SELECT count(*) FROM sqlite_master");
    // New means that all three are 0. Another program's database may well have no application id,
    // but its tables make `objects` positive, and it falls to the refusal below instead of gaining
    // this table.
    if (application == 0 && version == 0 && objects == 0) {
      db_->Execute(kSchema);
      // Both marks live in the database header and are part of the transaction, so a crash leaves
      // either a complete library or an empty database.
      db_->Execute("PRAGMA application_id=" + std::to_string(kApplicationId) +
                   "; PRAGMA user_version=" + std::to_string(kFormatVersion));
    } else if (application != kApplicationId) {
      throw Failure(shown_ + " is not a Pagewick library. It was left as it is");
    } else if (version > kFormatVersion) {
      throw Failure("The library " + shown_ + " was written by a newer Pagewick (format " +
                    std::to_string(version) + "; this one reads " +
                    std::to_string(kFormatVersion) + "). It was left as it is");
    } else {
      for (const auto& column : kLaterColumns) {
        // Asked of the table itself, since user_version stays unchanged when a column is added. On
        // a second opening every column is found and nothing is altered.
        if (db_->QueryInteger(std::string("SELECT count(*) FROM pragma_table_info('novel')"
                                          " WHERE name = '") + column.name + "'") == 0) {
          db_->Execute(column.add);
        }
      }
    }
    transaction.Commit();
  }
  // WAL: readers (a listing) never wait for the writer (an update recording
  // a novel), and a commit survives a crash of the process.
  SqliteStatement mode = db_->Prepare("PRAGMA journal_mode=WAL");
  if (!mode.Step() || mode.ColumnBlob(0) != "wal") {
    throw SqliteError(SqliteError::kCantOpen, "the log cannot be switched to WAL");
  }
  db_->Execute("PRAGMA synchronous=NORMAL");
  try {
    // Preparing without stepping makes SQLite look up the table and each named column, so a
    // library that lacks one is reported here and not at some later listing.
    db_->Prepare(kColumns);
  } catch (const SqliteError& error) {
    if (error.code() == SqliteError::kBusy) throw;
    throw Failure("The library " + shown_ + " is damaged (" + Utf8ToLosslessGbk(error.what()) +
                  "). It was left as it is");
  }
}

// Always throws, which is why the methods that end in it have no return after their catch. An
// error that is no SqliteError has code 0 and gets the general message.
void Library::Raise(const std::exception& error) const {
  const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
  const int code = sqlite != nullptr ? sqlite->code() : 0;
  if (code == SqliteError::kCorrupt || code == SqliteError::kNotADb) {
    throw Failure("The library " + shown_ + " is damaged (" + Utf8ToLosslessGbk(error.what()) +
                  "). It was left as it is");
  }
  throw Failure("Cannot use the library " + shown_ + ": " + Utf8ToLosslessGbk(error.what()));
}

std::vector<Novel> Library::Novels() {
  try {
    std::vector<Novel> novels;
    SqliteStatement select = db_->Prepare(std::string(kColumns) + " ORDER BY id");
    while (select.Step()) novels.push_back(NovelOf(select));
    return novels;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

std::optional<Novel> Library::Find(std::string_view name) {
  try {
    SqliteStatement select = db_->Prepare(std::string(kColumns) + " WHERE name = ?1");
    // Bound as a blob on purpose: in SQLite a text value is never equal to a blob, so a text
    // parameter would match no row.
    select.BindBlob(1, name);
    if (!select.Step()) return std::nullopt;
    return NovelOf(select);
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

std::optional<Novel> Library::FindByList(std::string_view listAddress) {
  try {
    SqliteStatement select = db_->Prepare(std::string(kColumns) + " WHERE list = ?1");
    select.BindBlob(1, listAddress);
    if (!select.Step()) return std::nullopt;
    return NovelOf(select);
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void Library::Put(const Novel& novel) {
  try {
    SqliteTransaction transaction(db_.get());
    // Looked up ahead of the insert, whose ON CONFLICT covers names alone: a clash of `list` would
    // break the UNIQUE rule and reach the user as an SQLite error without the other novel's name.
    // The transaction keeps both steps on one state of the table.
    SqliteStatement other = db_->Prepare("SELECT name FROM novel WHERE list = ?1 AND name != ?2");
    other.BindBlob(1, novel.listAddress);
    other.BindBlob(2, novel.name);
    if (other.Step()) {
      throw Failure(novel.listAddress + " is already followed as " +
                    Utf8ToLosslessGbk(other.ColumnBlob(0)));
    }
    // `added` and the columns of Record are absent from the update part, so a novel put again
    // keeps its date and its history.
    SqliteStatement upsert = db_->Prepare(
        "INSERT INTO novel(name, list, site, format, layout, convert, output, store, added,"
        " keep_removed) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"
        " ON CONFLICT(name) DO UPDATE SET list = excluded.list, site = excluded.site,"
        " format = excluded.format, layout = excluded.layout, convert = excluded.convert,"
        " output = excluded.output, store = excluded.store,"
        " keep_removed = excluded.keep_removed");
    upsert.BindBlob(1, novel.name);
    upsert.BindBlob(2, novel.listAddress);
    upsert.BindBlob(3, novel.site);
    upsert.BindBlob(4, BookFormatName(novel.format));
    upsert.BindBlob(5, LayoutName(novel.layout));
    upsert.BindBlob(6, novel.convert);
    upsert.BindBlob(7, novel.output);
    upsert.BindBlob(8, novel.store);
    upsert.BindInteger(9, novel.added != 0 ? novel.added : std::time(nullptr));
    upsert.BindInteger(10, novel.keepRemoved ? 1 : 0);
    upsert.Step();
    transaction.Commit();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

void Library::Record(const Novel& novel) {
  try {
    // Touches the results alone, so settings that a Put changed while the update ran survive. A
    // novel removed in the meantime matches no row, which is no error and does not bring it back.
    SqliteStatement update = db_->Prepare(
        "UPDATE novel SET updated = ?2, listed = ?3, chapters = ?4, fresh = ?5, failed = ?6,"
        " placeholders = ?7, error = x'', shortfall = ?8, finished = ?9, quiet = ?10"
        " WHERE name = ?1");
    update.BindBlob(1, novel.name);
    update.BindInteger(2, novel.updated);
    update.BindInteger(3, static_cast<int64_t>(novel.listed));
    update.BindInteger(4, static_cast<int64_t>(novel.chapters));
    update.BindInteger(5, static_cast<int64_t>(novel.newAtLastUpdate));
    update.BindInteger(6, static_cast<int64_t>(novel.failed));
    update.BindInteger(7, static_cast<int64_t>(novel.placeholders));
    update.BindBlob(8, StoredShortfall(novel.shortfall));
    update.BindInteger(9, novel.finished ? 1 : 0);
    update.BindInteger(10, static_cast<int64_t>(novel.quietUpdates));
    update.Step();
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

bool Library::Remove(std::string_view name) {
  try {
    SqliteTransaction transaction(db_.get());
    // Inside the transaction, so that the answer fits what the DELETE does. The novel's chapter
    // store and site file are left in place.
    const bool known = Find(name).has_value();
    SqliteStatement remove = db_->Prepare("DELETE FROM novel WHERE name = ?1");
    remove.BindBlob(1, name);
    remove.Step();
    transaction.Commit();
    return known;
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

std::string Library::SiteFile(std::string_view site) const {
  return place_.sitesFolder + SiteFileName(site);
}

std::vector<SiteSummary> Library::Sites() {
  // Merges two sources: site files in the folder and sites named by novels. A file without novels
  // gives an empty `novels`, a novel whose file is gone gives hasFile false, and the map joins the
  // two and sorts by site.
  std::map<std::string, SiteSummary> sites;
  if (DIR* folder = ::opendir(place_.sitesFolder.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string site = SiteOfFileName(entry->d_name);
      if (!site.empty()) sites[site].site = site;
    }
    ::closedir(folder);
  }
  for (const Novel& novel : Novels()) {
    SiteSummary& summary = sites[novel.site];
    summary.site = novel.site;
    summary.novels.push_back(novel.name);
  }
  std::vector<SiteSummary> list;
  for (auto& [site, summary] : sites) {
    summary.file = SiteFile(site);
    std::string ignored;
    summary.hasFile = SystemFileSystem().ReadFile(summary.file, &ignored).ok();
    summary.pacing = PacingOf(site);
    list.push_back(std::move(summary));
  }
  return list;
}

SiteRulesFound Library::RulesOfSite(std::string_view site) {
  SiteRulesFound found;
  found.site = std::string(site);
  found.file = SiteFile(site);
  found.pacing = PacingOf(site);
  for (Novel& novel : Novels()) {
    // Several novels may share the site; the first added lends its name and list address to the
    // rules.
    if (novel.site != site) continue;
    found.novel = std::move(novel);
    break;
  }
  std::string content;
  const FileStatus read = SystemFileSystem().ReadFile(found.file, &content);
  found.hasFile = read.ok();
  if (found.novel) {
    // RulesOf raises Failure when the file is missing as well: a site with a novel is expected to
    // have rules, while below, without one, a missing file gives the defaults of SiteRules.
    found.rules = RulesOf(*found.novel);
  } else if (found.hasFile) {
    found.rules = ReadSerialRules(IniFile(found.file));
    found.rules.site.novelName.clear();
    found.rules.site.listAddress.clear();
  } else if (read.error != ENOENT) {
    throw Failure("the rules of site " + Utf8ToLosslessGbk(site) + " (" +
                  Utf8ToLosslessGbk(found.file) + ") cannot be read: " +
                  Utf8ToLosslessGbk(SystemErrorText(read.error)));
  } else {
    found.rules.site = SiteRules();
  }
  return found;
}

int64_t Library::DataVersion() {
  try {
    // SQLite changes this number when another connection commits, not for commits of this one, so
    // only values from the same Library object can be compared.
    return db_->QueryInteger("PRAGMA data_version");
  } catch (const SqliteError& error) {
    Raise(error);
  }
}

Pacing Library::PacingOf(std::string_view site) const {
  return PacingOr(PacingRulesOf(site), Pacing());
}

PacingRules Library::PacingRulesOf(std::string_view site) const {
  return ReadPacingRules(IniFile(SiteFile(site)));
}

SerialRules Library::RulesOf(const Novel& novel) const {
  const std::string file = SiteFile(novel.site);
  std::string content;
  const FileStatus read = SystemFileSystem().ReadFile(file, &content);
  if (!read.ok()) {
    throw Failure("the rules of site " + Utf8ToLosslessGbk(novel.site) + " (" +
                  Utf8ToLosslessGbk(file) + ") cannot be read: " +
                  Utf8ToLosslessGbk(SystemErrorText(read.error)));
  }
  SerialRules rules = ReadSerialRules(IniFile(file));
  // One file serves every novel of the site, so both values come from the row. The name is stored
  // as UTF-8 and needs converting; the address is kept as GBK already.
  rules.site.novelName = Utf8ToLosslessGbk(novel.name);
  rules.site.listAddress = novel.listAddress;
  return rules;
}

}  // namespace pagewick
