/*
 * Gives one novel a new list address, or moves a whole site's novels to another host, keeping the
 * site's rules file, each novel's chapter store and its library record in step. MoveNovel and
 * MoveSite run their bodies through Run, which turns a thrown Stop or Failure into a MoveResult.
 * Both hold the library's update lock throughout and refuse bad input first. Rules are then copied
 * to the new site if it has none, and Move takes each novel's store over before its record. That
 * order lets a move cut short be run again.
 */
#include "library/move_novel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "download/serial_update.h"
#include "library/site_key.h"
#include "library/update_lock.h"
#include "settings/ini_format.h"
#include "settings/site_rules.h"
#include "store/chapter_store.h"

namespace pagewick {

namespace {

// Addresses, file paths and failure messages are handled here as lossless GBK, while a refusal
// carries UTF-8, so they pass through this on their way into one.
std::string Shown(std::string_view lossless) { return LosslessGbkToUtf8(lossless); }

// Ends a move early with the outcome and why.
struct Stop {
  MoveOutcome outcome;
  MoveRefusal why;
};

MoveRefusal Refusal(MoveRefusal::Kind kind) {
  MoveRefusal why;
  why.kind = kind;
  return why;
}

MoveRefusal FileRefusal(MoveRefusal::Kind kind, const std::string& file, int error) {
  MoveRefusal why = Refusal(kind);
  why.path = Shown(file);
  why.detail = SystemErrorText(error);
  return why;
}

MoveRefusal WithDetail(MoveRefusal::Kind kind, const Failure& failure) {
  MoveRefusal why = Refusal(kind);
  why.detail = Shown(failure.message());
  return why;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone. A path that
// cannot be examined counts as absent.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// "scheme://authority" of an address, scheme in lower case.
std::string OriginOf(std::string_view address) {
  const size_t start = address.find("://");
  if (start == std::string_view::npos) return "";
  size_t end = address.find_first_of("/?#\\", start + 3);
  if (end == std::string_view::npos) end = address.size();
  std::string origin(address.substr(0, end));
  for (size_t i = 0; i < start; ++i) {
    if (origin[i] >= 'A' && origin[i] <= 'Z') origin[i] = static_cast<char>(origin[i] - 'A' + 'a');
  }
  return origin;
}

// An address on `from` (an origin) moved to `to`; any other as it is.
std::string Rebased(std::string_view address, const std::string& from, const std::string& to) {
  if (from.empty() || address.size() < from.size()) return std::string(address);
  if (OriginOf(address) != from) return std::string(address);
  return to + std::string(address.substr(from.size()));
}

bool IsWebAddress(std::string_view address) {
  const std::string origin = OriginOf(address);
  return origin.rfind("http://", 0) == 0 || origin.rfind("https://", 0) == 0;
}

// A missing file gives empty content with `*exists` false. Any other read error stops the move, so
// that a file which is there but unreadable is not taken for absent and replaced.
std::string ReadSiteFile(const std::string& file, bool* exists) {
  std::string content;
  const FileStatus read = SystemFileSystem().ReadFile(file, &content);
  *exists = read.ok();
  if (!read.ok() && read.error != ENOENT) {
    throw Stop{MoveOutcome::kFailed, FileRefusal(MoveRefusal::Kind::kCannotRead, file, read.error)};
  }
  return content;
}

void WriteSiteFile(const std::string& file, std::string_view content) {
  const FileStatus written = SystemFileSystem().ReplaceFile(file, content, 0666);
  if (!written.ok()) {
    throw Stop{MoveOutcome::kFailed,
               FileRefusal(MoveRefusal::Kind::kCannotWrite, file, written.error)};
  }
}

// A site's file with its 章节补全地址 as `move` makes it.
std::string WithPrefixMoved(const std::string& content,
                            const std::function<std::string(const std::string&)>& move) {
  // The section and key names must be in the file's own encoding to match its bytes, so they are
  // converted for a GBK file. Without the key, or when `move` changes nothing, the content comes
  // back unchanged.
  const IniText text = IniLooksUtf8(content) ? IniText::kUtf8 : IniText::kGbk;
  const auto name = [text](const char* utf8) {
    return text == IniText::kUtf8 ? std::string(utf8) : Utf8ToGbk(utf8);
  };
  const std::string section = name(kSiteSection), key = name(kChapterPrefixKey);
  const std::optional<std::string> prefix = IniReadValue(content, section, key, text);
  if (!prefix) return content;
  const std::string moved = move(*prefix);
  return moved == *prefix ? content : IniWriteValue(content, section, key, moved, text);
}

// Gives the store of `novel` to `listAddress`, its chapters on the old
// list's origin moved to the new one's. A store already moved (a move cut
// short before the library took it) is left as it is.
void MoveStore(const Novel& novel, const std::string& listAddress) {
  if (!Exists(novel.store)) return;
  const std::string from = OriginOf(novel.listAddress), to = OriginOf(listAddress);
  try {
    ChapterStore store(novel.store, novel.listAddress);
    RelocateSerialStore(store, listAddress, [&](std::string_view address) {
      return Rebased(address, from, to);
    });
  } catch (const ChapterStoreBusy& busy) {
    // A busy store ends the move here rather than reaching the Failure handler, which would go on
    // to try the new address.
    throw Stop{MoveOutcome::kBusy, WithDetail(MoveRefusal::Kind::kStoreBusy, busy)};
  } catch (const Failure& failure) {
    // The store opened above is already destroyed when this handler runs, so this second opening
    // does not compete with it. If the store opens under the new address, it counts as moved. If
    // not, the first failure is reported, since it concerns the address the library has on record.
    try {
      ChapterStore moved(novel.store, listAddress);
    } catch (const ChapterStoreBusy& busy) {
      throw Stop{MoveOutcome::kBusy, WithDetail(MoveRefusal::Kind::kStoreBusy, busy)};
    } catch (const Failure&) {
      throw Stop{MoveOutcome::kFailed, WithDetail(MoveRefusal::Kind::kFailed, failure)};
    }
  }
}

// Moves one novel's store and record. Raises Stop and Failure.
Novel Move(Library& library, Novel novel, const std::string& listAddress) {
  const std::optional<Novel> other = library.FindByList(listAddress);
  // Finding the novel itself is no conflict; another novel with this list address is.
  if (other && other->name != novel.name) {
    MoveRefusal why = Refusal(MoveRefusal::Kind::kAddressTaken);
    why.address = Shown(listAddress);
    why.name = other->name;
    throw Stop{MoveOutcome::kRefused, why};
  }
  // The store goes before the record. If Put fails, the library still names the old address, and a
  // second run gets past the store through MoveStore's fallback.
  MoveStore(novel, listAddress);
  novel.listAddress = listAddress;
  novel.site = SiteOf(listAddress);
  library.Put(novel);
  return novel;
}

void CheckHeld(const UpdateLock& lock) {
  if (!lock.held()) throw Stop{MoveOutcome::kBusy, Refusal(MoveRefusal::Kind::kUpdateRunning)};
}

// kMoved is set after `body` returns. When it throws, whatever it had already put in the result
// stays, such as the novels moved so far.
template <typename Body>
MoveResult Run(Body body) {
  MoveResult result;
  try {
    body(result);
    result.outcome = MoveOutcome::kMoved;
  } catch (const Stop& stop) {
    result.outcome = stop.outcome;
    result.why = stop.why;
  } catch (const Failure& failure) {
    result.outcome = MoveOutcome::kFailed;
    result.why = WithDetail(MoveRefusal::Kind::kFailed, failure);
  }
  return result;
}

}  // namespace

MoveResult MoveNovel(Library& library, const std::string& name, const std::string& listAddress) {
  return Run([&](MoveResult& result) {
    // Held until the lambda ends, so checks, file changes and the record are all covered by one
    // lock.
    const UpdateLock lock(library.place().lockFile);
    CheckHeld(lock);
    const std::optional<Novel> novel = library.Find(name);
    MoveRefusal why;
    why.name = name;
    why.address = listAddress;
    if (!novel) {
      why.kind = MoveRefusal::Kind::kUnknownNovel;
      throw Stop{MoveOutcome::kUnknown, why};
    }
    // Compared and stored in lossless GBK, the form of the novel's recorded address; the refusal
    // keeps the caller's own text.
    const std::string list = Utf8ToLosslessGbk(listAddress);
    std::string site;
    try {
      site = SiteOf(list);
    } catch (const Failure& failure) {
      why.kind = MoveRefusal::Kind::kNoSite;
      why.detail = Shown(failure.message());
      throw Stop{MoveOutcome::kRefused, why};
    }
    if (!IsWebAddress(list)) {
      why.kind = MoveRefusal::Kind::kNotWebAddress;
      throw Stop{MoveOutcome::kRefused, why};
    }
    if (list == novel->listAddress) {
      why.kind = MoveRefusal::Kind::kSameAddress;
      throw Stop{MoveOutcome::kRefused, why};
    }
    result.fromSite = novel->site;
    result.toSite = site;
    // Within the same site the rules file still applies and is left alone. Otherwise a file the
    // new site already has wins, and the old one is copied only when there is none. The old file
    // stays, as other novels of that site may need it.
    if (site != novel->site) {
      bool has = false, hadOld = false;
      ReadSiteFile(library.SiteFile(site), &has);
      const std::string old = ReadSiteFile(library.SiteFile(novel->site), &hadOld);
      if (!has && hadOld) {
        const std::string from = OriginOf(novel->listAddress), to = OriginOf(list);
        WriteSiteFile(library.SiteFile(site),
                      WithPrefixMoved(old, [&](const std::string& prefix) {
                        return Rebased(prefix, from, to);
                      }));
        result.rulesCopied = true;
      }
      result.keptRules = has;
    }
    result.novels.push_back(Move(library, *novel, list));
  });
}

MoveResult MoveSite(Library& library, const std::string& oldSite, const std::string& newSite) {
  return Run([&](MoveResult& result) {
    const UpdateLock lock(library.place().lockFile);
    CheckHeld(lock);
    MoveRefusal why;
    why.site = oldSite;
    why.newSite = newSite;
    std::string from, to;
    try {
      from = SiteNamed(Utf8ToLosslessGbk(oldSite));
      to = SiteNamed(Utf8ToLosslessGbk(newSite));
    } catch (const Failure& failure) {
      why.kind = MoveRefusal::Kind::kNoSite;
      why.detail = Shown(failure.message());
      throw Stop{MoveOutcome::kRefused, why};
    }
    if (to.empty() || to.find_first_of("/?#@ ") != std::string::npos) {
      why.kind = MoveRefusal::Kind::kNotAHost;
      throw Stop{MoveOutcome::kRefused, why};
    }
    if (from == to) {
      why.kind = MoveRefusal::Kind::kSameSite;
      throw Stop{MoveOutcome::kRefused, why};
    }
    result.fromSite = from;
    result.toSite = to;
    // Copies are collected first because Move changes the site recorded in the library, which is
    // what this selection goes by.
    std::vector<Novel> novels;
    for (const Novel& novel : library.Novels()) {
      if (novel.site == from) novels.push_back(novel);
    }
    bool hadOld = false, has = false;
    const std::string old = ReadSiteFile(library.SiteFile(from), &hadOld);
    ReadSiteFile(library.SiteFile(to), &has);
    // Either novels or a rules file is enough: a site with rules but no novels still has its file
    // moved.
    if (novels.empty() && !hadOld) {
      why.kind = MoveRefusal::Kind::kUnknownSite;
      throw Stop{MoveOutcome::kUnknown, why};
    }
    // Every new list address is checked before anything changes.
    std::vector<std::string> lists;
    for (const Novel& novel : novels) {
      // lists[i] belongs to novels[i]; the moving loop below relies on the two staying in step.
      lists.push_back(WithSite(novel.listAddress, to));
      const std::optional<Novel> other = library.FindByList(lists.back());
      if (other && other->name != novel.name) {
        why.kind = MoveRefusal::Kind::kAddressTaken;
        why.address = Shown(lists.back());
        why.name = other->name;
        throw Stop{MoveOutcome::kRefused, why};
      }
    }
    if (hadOld && !has) {
      WriteSiteFile(library.SiteFile(to), WithPrefixMoved(old, [&](const std::string& prefix) {
                      try {
                        // The site alone decides here, whereas Rebased also compares the scheme: a
                        // prefix on https follows the move even if the novels' lists are on http.
                        return SiteOf(prefix) == from ? WithSite(prefix, to) : prefix;
                      } catch (const Failure&) {
                        return prefix;  // a prefix that names no site has no host to move
                      }
                    }));
    }
    result.keptRules = has;
    for (size_t i = 0; i < novels.size(); ++i) {
      result.novels.push_back(Move(library, novels[i], lists[i]));
    }
    // Deleted last, so that a novel whose move fails still has its old site's rules. When the new
    // site had its own file, nothing was copied and the old file is kept. A file already gone is
    // no error.
    if (hadOld && !has && ::unlink(library.SiteFile(from).c_str()) != 0 && errno != ENOENT) {
      throw Stop{MoveOutcome::kFailed,
                 FileRefusal(MoveRefusal::Kind::kCannotDelete, library.SiteFile(from), errno)};
    }
  });
}

}  // namespace pagewick
