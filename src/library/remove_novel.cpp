/*
 * Drops a novel's library entry and then, unless told to keep it, its chapter store. RemoveNovel
 * takes the update lock, looks the novel up and tests the store before it changes anything, so a
 * busy store ends the call with library and files as they were. A store that cannot be opened as
 * this novel's, or a file that cannot be deleted, leaves a note on a removal that still counts as
 * done.
 */
#include "library/remove_novel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "library/update_lock.h"
#include "store/chapter_store.h"

namespace pagewick {

namespace {


// lstat does not follow links, so a link whose target is gone still counts as present.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Whether the store may go: it is this novel's and no run holds it. Sets
// *why when it may not. Raises ChapterStoreBusy.
bool StoreMayGo(const Novel& novel, std::string* why) {
  if (!Exists(novel.store)) return false;
  try {
    ChapterStore store(novel.store, novel.listAddress);
    return true;
  } catch (const ChapterStoreBusy&) {
    throw;
  } catch (const Failure& failure) {
    *why = LosslessGbkToUtf8(failure.message());
    return false;
  }
}

}  // namespace

RemoveResult RemoveNovel(Library& library, const std::string& name, bool keepStore) {
  RemoveResult result;
  try {
    const UpdateLock lock(library.place().lockFile);
    if (!lock.held()) {
      result.outcome = RemoveOutcome::kBusy;
      return result;
    }
    const std::optional<Novel> novel = library.Find(name);
    if (!novel) {
      result.outcome = RemoveOutcome::kUnknown;
      return result;
    }
    std::string why;
    bool deleteStore = false;
    if (!keepStore) {
      try {
        deleteStore = StoreMayGo(*novel, &why);
      } catch (const ChapterStoreBusy& busy) {
        result.outcome = RemoveOutcome::kBusy;
        result.storeBusy = true;
        result.detail = LosslessGbkToUtf8(busy.message());
        return result;
      }
    }
    // Comes before the files are deleted: if it throws, the novel keeps its chapters.
    library.Remove(name);
    result.outcome = RemoveOutcome::kRemoved;
    result.novel = *novel;
    if (!why.empty()) result.notes.push_back({RemoveNote::Kind::kStoreKept, novel->store, why});
    if (deleteStore) {
      result.storeDeleted = true;
      // The side files may well be absent, so ENOENT is no failure; any other error leaves
      // storeDeleted false while the loop goes on.
      for (const char* suffix : {"", "-wal", "-shm", "-journal", "-lock"}) {
        const std::string path = novel->store + suffix;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
          result.storeDeleted = false;
          result.notes.push_back(
              {RemoveNote::Kind::kFileNotDeleted, path, SystemErrorText(errno)});
        }
      }
    }
  } catch (const Failure& failure) {
    result.outcome = RemoveOutcome::kFailed;
    result.detail = LosslessGbkToUtf8(failure.message());
  }
  return result;
}

}  // namespace pagewick
