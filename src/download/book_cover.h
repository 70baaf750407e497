// The cover of a book: the image the list page names, fetched at the
// site's pace.
#ifndef PAGEWICK_DOWNLOAD_BOOK_COVER_H_
#define PAGEWICK_DOWNLOAD_BOOK_COVER_H_

#include <atomic>
#include <optional>
#include <string>

#include "download/fetch_session.h"
#include "download/update_remark.h"

namespace pagewick {

// The image bytes at `coverAddress` (lossless GBK, as cut from the list
// page) resolved against `listAddress`; "" when there is no address or
// `cancel` is set, and "" with *note saying why when the address is
// no http or https one or the image cannot be fetched. Never throws.
std::string FetchCover(FetchSession& session, const std::string& listAddress,
                       const std::string& coverAddress, const std::atomic<bool>& cancel,
                       std::optional<UpdateRemark>* note);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_BOOK_COVER_H_
