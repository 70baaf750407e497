/*
 * Opens the chapter store once, then answers lookups by request address with the text as the book
 * has it, cleaned by the given rules; without a readable store Text gives an empty KnownText, and
 * a chapter that cannot be read gives false.
 */
#include "library/known_chapters.h"

#include "base/failure.h"
#include "base/file_system.h"
#include "store/chapter_store.h"

namespace pagewick {

KnownChapters::KnownChapters(const Novel& novel, const CleanupRules& cleanup) : cleanup_(cleanup) {
  if (novel.store.empty() || !SystemFileSystem().Exists(novel.store)) return;
  try {
    store_ = std::make_unique<ChapterStore>(novel.store, novel.listAddress);
  } catch (const Failure&) {
    store_.reset();
  }
}

KnownChapters::~KnownChapters() = default;

KnownText KnownChapters::Text() {
  if (!store_) return {};
  return [this](const std::string& address, std::string* title, std::string* body) {
    StoredChapter chapter;
    try {
      if (!store_->Get(address, false, &chapter)) return false;
    } catch (const Failure&) {
      return false;
    }
    if (chapter.placeholder) return false;
    CleanedChapter cleaned = CleanUpChapter(std::move(chapter.title), std::move(chapter.body), cleanup_);
    // The cleanup may find a placeholder that the store did not mark.
    if (cleaned.placeholder != Placeholder::kNone || cleaned.body.empty()) return false;
    *title = std::move(cleaned.title);
    *body = std::move(cleaned.body);
    return true;
  };
}

}  // namespace pagewick
