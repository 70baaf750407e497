// The shelf's question before 重新下载: every chapter of the selected
// novels, or the chapters of a range of list places.
#ifndef PAGEWICK_SHELF_REFETCH_DIALOG_H_
#define PAGEWICK_SHELF_REFETCH_DIALOG_H_

#include <QString>

#include <cstddef>

#include "library/library_update.h"

class QWidget;

namespace pagewick {

// Asks which chapters of the novels `names` (the most of them lists
// `listed`) to fetch again, in a modal dialog over `parent`. True with
// *request's refetch places set when the user chose, false when cancelled.
bool AskRefetch(QWidget* parent, const QString& names, size_t listed, LibraryRequest* request);

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_REFETCH_DIALOG_H_
