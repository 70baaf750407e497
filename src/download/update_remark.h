// What an update tells the reader about a book, and why the list of a
// novel could not be had, as values that each front end words.
#ifndef PAGEWICK_DOWNLOAD_UPDATE_REMARK_H_
#define PAGEWICK_DOWNLOAD_UPDATE_REMARK_H_

#include <cstddef>
#include <string>
#include <vector>

#include "download/download_policy.h"

namespace pagewick {

struct UpdateRemark {
  enum class Kind {
    // 网站编码 holds a text that reads the site as UTF-8 though it may mean
    // GBK (EncodingTextMisleads): `text` is the value (GBK).
    kEncodingText,
    // The rules that shape the text changed: `count` stored chapters were
    // cut again from their kept pages.
    kRecut,
    // The rules that shape the text changed since the chapters at `places`
    // (ascending) were stored, and their pages were not kept: they keep the
    // old text until they are fetched again. `listed` is the list's length.
    kStale,
    // `count` chapters of the book were stored by an earlier version in GBK
    // only: characters GBK lacks show as "?" until they are fetched again.
    kLossy,
    // The cover address `text` (UTF-8) is no http or https address.
    kCoverAddress,
    // The cover at `text` (UTF-8) could not be fetched: `page`.
    kCoverFailed,
    // The cover is no JPEG, PNG or GIF image.
    kCoverNoImage,
    // With 去重, the chapter at list place places[1], titled `text` (UTF-8),
    // is the one at place places[0] posted again (the same title and text,
    // or one of them a placeholder): the book holds it once, at the first
    // place.
    kRepost,
  };
  Kind kind = Kind::kRecut;
  size_t count = 0;
  std::vector<size_t> places;
  size_t listed = 0;
  std::string text;
  PageFailure page;
};

// Why a novel's list could not be had.
struct ListFailure {
  enum class Kind {
    kNone,
    kPage,         // the list page `address` could not be fetched: `page`
    kFurtherPage,  // a further list page `address` could not be fetched: `page`
    // The list page `address` names no chapter though the store holds
    // `stored`: the rules may no longer fit the site's pages.
    kNoChapter,
  };
  Kind kind = Kind::kNone;
  std::string address;  // UTF-8
  PageFailure page;
  size_t stored = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_UPDATE_REMARK_H_
