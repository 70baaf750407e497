// A novel site of chapters of ordinary length (a few KB each), laid out for
// the window's default markers, written straight to disk so that the pages
// never sit in the benchmark's own memory. What a full download must give
// is kept only as running digests, for the same reason.
#ifndef PAGEWICK_BENCH_DOWNLOAD_LARGE_NOVEL_SITE_H_
#define PAGEWICK_BENCH_DOWNLOAD_LARGE_NOVEL_SITE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

// FNV-1a over bytes, fed piece by piece.
class Digest {
 public:
  void Add(std::string_view bytes) {
    for (unsigned char c : bytes) value_ = (value_ ^ c) * 1099511628211ull;
    size_ += bytes.size();
  }
  uint64_t value() const { return value_; }
  uint64_t size() const { return size_; }
  bool operator==(const Digest& other) const {
    return value_ == other.value_ && size_ == other.size_;
  }

 private:
  uint64_t value_ = 14695981039346656037ull;
  uint64_t size_ = 0;
};

struct LargeNovelSite {
  // expected[k]: the novel text of a full download of chapters 1..k
  // (title, LF, CR, cleaned body, chapter after chapter); expected[0] is
  // the empty text.
  std::vector<Digest> expected;
  uint64_t page_bytes = 0;  // all chapter pages together
};

// How the chapter pages look.
enum class PageKind {
  kOrdinary,  // a chapter of a few KB on a plain site page (about 5 KB)
  kSmall,     // a short chapter on a bare page (under 1 KB)
  kReal,      // a chapter of a few thousand characters on a page as real
              // sites serve it: style sheet and scripts inline, a menu,
              // recommendations and ads around it (about 25 KB)
};

// Writes chapters 1..`chapterCount` as GBK pages root/book/N.html, and for
// each k in `listSizes` a list page root/book/index-k.html that links
// chapters 1..k. Deterministic. Raises std::runtime_error when a file cannot
// be written.
LargeNovelSite WriteLargeNovelSite(const std::string& root, int chapterCount,
                                   const std::vector<int>& listSizes,
                                   PageKind kind = PageKind::kOrdinary);

}  // namespace pagewick

#endif  // PAGEWICK_BENCH_DOWNLOAD_LARGE_NOVEL_SITE_H_
