#include "download/book_cover.h"

#include <utility>

#include "base/lossless_gbk.h"
#include "download/parallel_download.h"
#include "fetch/curl_client.h"

namespace pagewick {

std::string FetchCover(FetchSession& session, const std::string& listAddress,
                       const std::string& coverAddress, const std::atomic<bool>& cancel,
                       std::string* note) {
  if (coverAddress.empty() || cancel.load()) return "";
  const std::string address = CurlClient::ResolveAddress(LosslessGbkToGbk(listAddress),
                                                         LosslessGbkToGbk(coverAddress));
  if (address.empty()) {
    *note = "the cover address " + LosslessGbkToUtf8(coverAddress) +
            " is no http or https address; the book has no cover";
    return "";
  }
  PageResult image =
      FetchOne(session.client(), address, session.settings().policy, cancel, &session.pacer());
  if (!image.ok) {
    *note = "the cover " + address + " could not be fetched (" + image.failure +
            "); the book has no cover";
    return "";
  }
  return std::move(image.body);
}

}  // namespace pagewick
