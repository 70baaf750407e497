/*
 * Turns a shortfall value into lines of "name value" text and back. Static tables pair enum values
 * with their stored names; the writer looks names up by kind and the reader looks kinds up by
 * name, so both directions share one spelling. The writer leaves out empty and zero fields, and
 * the reader starts from a default value and fills in what it finds, so an absent line and a
 * default field mean the same. Texts pass through OneLine on the way out and FromOneLine on the
 * way in, since a bare line break inside a value would split its line in two.
 */
#include "library/novel_shortfall.h"

#include <algorithm>
#include <utility>

#include "base/one_line.h"

namespace pagewick {

namespace {

// Searched from the front in either direction, so a kind and a name may each stand only once in a
// table.
template <typename Kind>
using Names = std::vector<std::pair<Kind, const char*>>;

// The names are the stored form: a name never changes once written.
const Names<NovelShortfall::Kind>& ShortfallNames() {
  using K = NovelShortfall::Kind;
  // kNone has no row, which is how the lookup tells it apart. A new kind needs a row here, or it
  // is stored as an empty text.
  static const Names<K> names = {
      {K::kChaptersFailed, "chapters-failed"}, {K::kChaptersMissing, "chapters-missing"},
      {K::kList, "list"},                      {K::kListMisfit, "list-misfit"},
      {K::kNoChapter, "no-chapter"},           {K::kSiteRules, "site-rules"},
      {K::kStoreBusy, "store-busy"},           {K::kRefused, "refused"},
      {K::kWriteFailed, "write-failed"},       {K::kInterrupted, "interrupted"},
      {K::kNotRecorded, "not-recorded"},       {K::kSiteFile, "site-file"},
      {K::kFetchSetup, "fetch-setup"},         {K::kEarlier, "earlier"},
  };
  return names;
}

// "no-chapter" also stands in the shortfall table; the two never mix, because the field name at
// the start of a line picks the table.
const Names<ListFailure::Kind>& ListNames() {
  using K = ListFailure::Kind;
  static const Names<K> names = {
      {K::kPage, "page"}, {K::kFurtherPage, "further-page"}, {K::kNoChapter, "no-chapter"}};
  return names;
}

const Names<PageFailureKind>& PageNames() {
  using K = PageFailureKind;
  static const Names<K> names = {
      {K::kConnect, "connect"},   {K::kTimeout, "timeout"},
      {K::kTls, "tls"},           {K::kRedirectRefused, "redirect-refused"},
      {K::kLimit, "limit"},       {K::kHttpStatus, "http-status"},
      {K::kInterrupted, "interrupted"}, {K::kOther, "other"},
      {K::kChapterTooLarge, "chapter-too-large"},
  };
  return names;
}

const Names<ListMisfit>& MisfitNames() {
  static const Names<ListMisfit> names = {{ListMisfit::kStartMissing, "start-missing"},
                                          {ListMisfit::kEndMissing, "end-missing"},
                                          {ListMisfit::kNoChapterLink, "no-chapter-link"}};
  return names;
}

// Null for a kind without a row; StoredShortfall takes that as the sign to leave the line out.
template <typename Kind>
const char* NameOf(const Names<Kind>& names, Kind kind) {
  for (const auto& [k, name] : names) {
    if (k == kind) return name;
  }
  return nullptr;
}

template <typename Kind>
Kind KindNamed(const Names<Kind>& names, std::string_view name) {
  for (const auto& [k, n] : names) {
    if (name == n) return k;
  }
  return Kind{};  // every one of these enums has its "none" first
}

// A count of decimal digits; 0 for anything else.
size_t CountOf(std::string_view text) {
  size_t n = 0;
  // Eighteen digits stay below 10^18, so the sum below cannot overflow a 64-bit size_t.
  if (text.empty() || text.size() > 18) return 0;
  for (char c : text) {
    // One wrong character voids the whole value: "12a" gives 0, not 12.
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

}  // namespace

const char* ShortfallKindName(NovelShortfall::Kind kind) {
  const char* name = NameOf(ShortfallNames(), kind);
  return name != nullptr ? name : "";
}

const char* PageFailureKindName(PageFailureKind kind) {
  const char* name = NameOf(PageNames(), kind);
  return name != nullptr ? name : "";
}

std::string StoredShortfall(const NovelShortfall& why) {
  const char* kind = NameOf(ShortfallNames(), why.kind);
  // Without a named kind nothing is stored, even when other fields are set.
  if (kind == nullptr) return "";
  std::string out = std::string("kind ") + kind + "\n";
  // Chapters 3 and 7 give the line "places 3 7".
  if (!why.places.empty()) {
    out += "places";
    for (size_t place : why.places) out += " " + std::to_string(place);
    out += "\n";
  }
  if (const char* list = NameOf(ListNames(), why.list.kind)) {
    out += std::string("list ") + list + "\n";
  }
  if (!why.list.address.empty()) out += "address " + OneLine(why.list.address) + "\n";
  if (const char* page = NameOf(PageNames(), why.list.page.kind)) {
    out += std::string("page ") + page + "\n";
  }
  if (why.list.page.status != 0) out += "status " + std::to_string(why.list.page.status) + "\n";
  if (!why.list.page.detail.empty()) {
    out += "page-detail " + OneLine(why.list.page.detail) + "\n";
  }
  if (why.list.stored != 0) out += "stored " + std::to_string(why.list.stored) + "\n";
  if (const char* misfit = NameOf(MisfitNames(), why.listMisfit)) {
    out += std::string("misfit ") + misfit + "\n";
  }
  if (why.misfitPage != 0) out += "misfit-page " + std::to_string(why.misfitPage) + "\n";
  if (!why.file.empty()) out += "file " + OneLine(why.file) + "\n";
  if (why.line != 0) out += "line " + std::to_string(why.line) + "\n";
  if (!why.detail.empty()) out += "detail " + OneLine(why.detail) + "\n";
  return out;
}

NovelShortfall ShortfallFromStored(std::string_view stored) {
  NovelShortfall why;
  while (!stored.empty()) {
    // With no line break left, find gives npos and the minimum makes it the text's end, so an
    // unfinished last line is still read.
    const size_t end = std::min(stored.find('\n'), stored.size());
    const std::string_view line = stored.substr(0, end);
    // The minimum keeps the cut within the text when no line break follows; remove_prefix past the
    // end is undefined.
    stored.remove_prefix(std::min(end + 1, stored.size()));
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    // Only the first blank separates, so a value may hold blanks itself. A field name that matches
    // no branch below is passed over.
    const std::string_view name = line.substr(0, blank), value = line.substr(blank + 1);
    if (name == "kind") {
      why.kind = KindNamed(ShortfallNames(), value);
    } else if (name == "places") {
      std::string_view rest = value;
      while (!rest.empty()) {
        const size_t cut = std::min(rest.find(' '), rest.size());
        // A piece that is no number, or is 0, is dropped and the rest kept: "3 x 7" gives 3 and 7.
        if (const size_t place = CountOf(rest.substr(0, cut))) why.places.push_back(place);
        rest.remove_prefix(std::min(cut + 1, rest.size()));
      }
    } else if (name == "list") {
      why.list.kind = KindNamed(ListNames(), value);
    } else if (name == "address") {
      why.list.address = FromOneLine(value);
    } else if (name == "page") {
      why.list.page.kind = KindNamed(PageNames(), value);
    } else if (name == "status") {
      why.list.page.status = static_cast<long>(CountOf(value));
    } else if (name == "page-detail") {
      why.list.page.detail = FromOneLine(value);
    } else if (name == "stored") {
      why.list.stored = CountOf(value);
    } else if (name == "misfit") {
      why.listMisfit = KindNamed(MisfitNames(), value);
    } else if (name == "misfit-page") {
      why.misfitPage = CountOf(value);
    } else if (name == "file") {
      why.file = FromOneLine(value);
    } else if (name == "line") {
      why.line = CountOf(value);
    } else if (name == "detail") {
      why.detail = FromOneLine(value);
    }
  }
  // Fields without a known kind would have nothing to explain, so they are discarded too.
  if (why.kind == NovelShortfall::Kind::kNone) return NovelShortfall{};
  return why;
}

}  // namespace pagewick
