// The library of followed serials: the novels a reader follows, the sites
// they live on, their books, and what the last update found.
//
// A library is one SQLite database and a folder of site files. The database
// is in WAL mode, so a reader never waits for a writer, and every write is
// one short transaction that waits up to 5 s for another program's: two
// programs (a shelf and the companion, two companions) may use one library
// at once. A site's rules live in the folder as <site>.ini (site_key.h,
// site_file.h), in the setup.ini format, for the user to read, edit and
// share; the database names no rules.
//
// Texts are UTF-8 unless said otherwise; paths are file-system bytes.
// Every failure is a Failure whose message names the database or the file.
// A Library object is used from one thread at a time.
#ifndef PAGEWICK_LIBRARY_LIBRARY_H_
#define PAGEWICK_LIBRARY_LIBRARY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_format.h"
#include "download/serial_update.h"
#include "library/novel_shortfall.h"
#include "settings/pacing_rules.h"
#include "settings/serial_rules.h"

namespace pagewick {

class SqliteDatabase;

// Where a library keeps its files.
struct LibraryPlace {
  std::string database;     // the SQLite file
  std::string lockFile;     // locked while an update of the library runs
  std::string sitesFolder;  // the site files; ends in "/"
};

// $XDG_DATA_HOME/pagewick/library.sqlite (UserDataFolder) with
// library.lock beside it, and <config>/pagewick/sites/ (UserConfigFolder).
// Reads the environment only; creates nothing.
LibraryPlace DefaultLibraryPlace();

// Everything in `folder`: library.sqlite, library.lock and sites/.
LibraryPlace LibraryPlaceIn(const std::string& folder);

// One followed novel.
struct Novel {
  std::string name;         // unique in the library
  std::string listAddress;  // lossless GBK, as the rules hold it; unique too
  std::string site;         // SiteOf(listAddress)
  BookFormat format = BookFormat::kTxt;
  TextLayout layout = TextLayout::kWindow;
  std::string convert;      // an OpenCC configuration, "" for none
  std::string output;       // the book's path
  std::string store;        // the chapter store's path
  // Chapters the site removed stay in its book where they stood, whatever
  // its site's 保留已删章节 says.
  bool keepRemoved = false;
  int64_t added = 0;        // seconds since 1970-01-01 00:00 UTC

  // What the last update that looked at the novel found; `updated` is 0
  // until one did.
  int64_t updated = 0;      // seconds since 1970-01-01 00:00 UTC
  size_t listed = 0;        // chapters in the list
  size_t chapters = 0;      // of those, chapters in the store
  size_t newAtLastUpdate = 0;  // chapters that update stored for the first time
  size_t failed = 0;        // chapters that update could not fetch
  size_t placeholders = 0;  // stored chapters that are a site's placeholder
  // Why that update fell short, kNone when it did not. A library written
  // before the shortfall was kept as a value gives kEarlier with the text
  // that Pagewick wrote.
  NovelShortfall shortfall;
  // Whether the list page's status said the novel is finished, as the
  // last update that read one found it.
  bool finished = false;
  // The updates in a row, up to the last, that read the list and found no
  // new chapter.
  size_t quietUpdates = 0;
};

// A site, as the library knows it.
struct SiteSummary {
  std::string site;
  std::string file;       // its rules: SiteFile(site)
  bool hasFile = false;   // whether that file exists
  Pacing pacing;          // the file's 节奏, the defaults for what it lacks
  std::vector<std::string> novels;  // in the order they were added
};

// A site's rules as a check of the site, or an editor of them, starts
// from: its file, and the first novel that the rules are tried on.
struct SiteRulesFound {
  std::string site;
  std::string file;            // SiteFile(site)
  bool hasFile = false;        // whether that file exists
  std::optional<Novel> novel;  // the site's first novel, in the order they were added
  // With a novel: RulesOf(*novel). Without one: the file's rules with an
  // empty name and list address; SerialRules{} (every text empty, UTF-8)
  // when there is no file either.
  SerialRules rules;
  Pacing pacing;               // PacingOf(site)
};

// `seconds` (since 1970 UTC) in local time as ISO 8601 with the offset:
// "2024-05-01T20:03:09+08:00".
std::string LocalIsoTime(int64_t seconds);

class Library {
 public:
  // The format this program writes; a library of a higher one is refused.
  static constexpr int64_t kFormatVersion = 1;

  // Opens the library at `place`, creating its database and the folders of
  // the database and of the site files (mode 0700) when they are missing.
  // Throws Failure when a folder cannot be made, and
  //  - Failure("The library <path> is damaged (<SQLite's text>). It was
  //    left as it is") for a file that is no database or a damaged one;
  //  - Failure("<path> is not a Pagewick library. It was left as it is");
  //  - Failure("The library <path> was written by a newer Pagewick (format
  //    N; this one reads 1). It was left as it is");
  //  - Failure("The library <path> is an empty file, though site files
  //    stand beside it: it is damaged. It was left as it is; ...") for a
  //    file of no bytes beside site files or chapter stores;
  //  - Failure("Cannot use the library <path>: <SQLite's text>") otherwise
  //    (a busy database among them, after 5 s).
  explicit Library(LibraryPlace place);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const LibraryPlace& place() const { return place_; }

  // Every novel, in the order they were added. One query: a library of a
  // thousand novels answers in milliseconds.
  std::vector<Novel> Novels();

  // The novel of that name, or of that list address; nullopt when none.
  std::optional<Novel> Find(std::string_view name);
  std::optional<Novel> FindByList(std::string_view listAddress);

  // Adds `novel` (its `added` set to now when 0), or, when a novel of its
  // name exists, replaces that one's list address, site, book and store,
  // keeping what its last update found. Throws Failure("<list address> is
  // already followed as <name>") when another novel has the list address.
  void Put(const Novel& novel);

  // Sets what an update found: `updated`, the counts, `shortfall`,
  // `finished` and `quietUpdates` of the novel named novel.name. A novel
  // no longer in the library is passed
  // over.
  void Record(const Novel& novel);

  // Removes the novel named `name` from the database; false when there is
  // none. Touches no file: its book, store and site stay.
  bool Remove(std::string_view name);

  // The path of a site's rules: sitesFolder + SiteFileName(site).
  std::string SiteFile(std::string_view site) const;

  // Every site that has a file in the sites folder or a novel, in the
  // order of their names.
  std::vector<SiteSummary> Sites();

  // The rules of `site` (a SiteOf text) as SiteRulesFound describes them.
  // Throws Failure as RulesOf when the site has a novel and its file cannot
  // be read, Failure("the rules of site <site> (<file>) cannot be read:
  // <reason>") when it has none and its file exists but cannot be read, and
  // as Novels.
  SiteRulesFound RulesOfSite(std::string_view site);

  // A number that changes whenever another connection to the database
  // (another Library object, another program) has committed a change since
  // the last call; this object's own changes leave it as it is. One cheap
  // query, so a front end may ask every second whether to read the novels
  // again. Throws Failure as Novels.
  int64_t DataVersion();

  // The pace of a site: its file's section 节奏, the defaults for what it
  // lacks (and for a site without a file). Never fails.
  Pacing PacingOf(std::string_view site) const;
  // The keys of section 节奏 that the site's file gives; none when it has
  // no file.
  PacingRules PacingRulesOf(std::string_view site) const;

  // The rules of `novel`: its site's file (ReadSerialRules) with the
  // novel's name and list address. Throws Failure("the rules of site <site>
  // (<file>) cannot be read: <reason>") when the file is missing or cannot
  // be read, rather than fall back on the window's default rules.
  SerialRules RulesOf(const Novel& novel) const;

 private:
  void RefuseEmptied() const;
  [[noreturn]] void Raise(const std::exception& error) const;
  void Open();

  LibraryPlace place_;
  std::string shown_;  // the database's path in a Failure's text form
  std::unique_ptr<SqliteDatabase> db_;
};

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_LIBRARY_H_
