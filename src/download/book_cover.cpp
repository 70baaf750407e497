/*
 * Turns the cover link cut from the list page into an absolute address and fetches it through the
 * session's client, policy and pacer.
 */
#include "download/book_cover.h"

#include <utility>

#include "base/lossless_gbk.h"
#include "download/parallel_download.h"
#include "fetch/curl_client.h"

namespace pagewick {

std::string FetchCover(FetchSession& session, const std::string& listAddress,
                       const std::string& coverAddress, const std::atomic<bool>& cancel,
                       std::optional<UpdateRemark>* note) {
  // Leaves *note untouched, so an empty result without a note means there was nothing to fetch or
  // the update was already cancelled.
  if (coverAddress.empty() || cancel.load()) return "";
  const std::string address = CurlClient::ResolveAddress(LosslessGbkToGbk(listAddress),
                                                         LosslessGbkToGbk(coverAddress));
  if (address.empty()) {
    UpdateRemark remark;
    remark.kind = UpdateRemark::Kind::kCoverAddress;
    remark.text = LosslessGbkToUtf8(coverAddress);
    *note = std::move(remark);
    return "";
  }
  PageResult image =
      FetchOne(session.client(), address, session.settings().policy, cancel, &session.pacer());
  if (!image.ok) {
    UpdateRemark remark;
    remark.kind = UpdateRemark::Kind::kCoverFailed;
    // The remark names the resolved address here; the one above can only show the link as it was
    // cut.
    remark.text = address;
    remark.page = std::move(image.why);
    *note = std::move(remark);
    return "";
  }
  return std::move(image.body);
}

}  // namespace pagewick
