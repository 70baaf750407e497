// What a shelf is made with: the library it shows, how it fetches, and the
// few seams to the desktop, which a test replaces.
#ifndef PAGEWICK_SHELF_SHELF_OPTIONS_H_
#define PAGEWICK_SHELF_SHELF_OPTIONS_H_

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <string>

#include "download/download_policy.h"
#include "library/library.h"
#include "library/library_update.h"

namespace pagewick {

// What the user chose when asked whether to remove a novel.
enum class RemoveChoice { kCancel, kDeleteStore, kKeepStore };

struct ShelfOptions {
  LibraryPlace place;   // DefaultLibraryPlace() for the user's library
  FetchSettings fetch;  // the transport and retries; each site's 节奏 sets the pace
  // Where a novel added without a book path gets its book: "" for the
  // user's download folder + "Pagewick/", as pagewick-cli add does.
  std::string bookFolder;
  // How often the library is asked whether another program changed it.
  std::chrono::milliseconds poll{1000};

  // Opens a book or a folder with the desktop's application (default:
  // QDesktopServices::openUrl); false when nothing could open it.
  std::function<bool(const QUrl&)> openUrl;
  // Tells the desktop that an update ended (default: DesktopNotice).
  std::function<void(const QString& title, const QString& body)> notify;
  // Asks whether to remove the novel `name` whose book is `book` (default:
  // a message box).
  std::function<RemoveChoice(const QString& name, const QString& book)> askRemove;
  // Asks which chapters of the novels `names` (the most of them lists
  // `listed`) to fetch again: true with *request's places set, false when
  // cancelled (default: AskRefetch's dialog).
  std::function<bool(const QString& names, size_t listed, LibraryRequest* request)> askRefetch;
  // Asks for a new list address of the novel `name` (now at `list`), and
  // for the new host of the site `site`: "" when cancelled (default: an
  // input dialog).
  std::function<QString(const QString& name, const QString& list)> askMove;
  std::function<QString(const QString& site)> askMoveSite;
};

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_SHELF_OPTIONS_H_
