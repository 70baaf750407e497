// The cover of a book: the image the list page names, fetched at the
// site's pace.
#ifndef PAGEWICK_DOWNLOAD_BOOK_COVER_H_
#define PAGEWICK_DOWNLOAD_BOOK_COVER_H_

#include <atomic>
#include <string>

#include "download/fetch_session.h"

namespace pagewick {

// The image bytes at `coverAddress` (lossless GBK, as cut from the list
// page) resolved against `listAddress`; "" when there is no address or
// `cancel` is set, and "" with *note saying why (UTF-8) when the address is
// no http or https one or the image cannot be fetched. Never throws.
std::string FetchCover(FetchSession& session, const std::string& listAddress,
                       const std::string& coverAddress, const std::atomic<bool>& cancel,
                       std::string* note);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_BOOK_COVER_H_
