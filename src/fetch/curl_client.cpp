#include "fetch/curl_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "base/failure.h"
#include "base/lossless_gbk.h"

namespace pagewick {

const char kBrowserUserAgent[] =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";

namespace {

using Clock = std::chrono::steady_clock;

// The system's bundle as Debian's ca-certificates lays it out.
constexpr char kSystemCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

std::string ReadWholeFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TransferError Classify(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return TransferError::kNone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return TransferError::kConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferError::kTimeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return TransferError::kTls;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransferError::kRedirectRefused;
    default:
      return TransferError::kOther;
  }
}

// The rules join addresses byte for byte, so an address may hold blanks,
// control bytes or GBK bytes, which libcurl refuses; sent percent-encoded
// (RFC 3986, 2.1) they reach the site as the same bytes.
std::string EscapedUrl(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c > 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

struct CurlClient::Impl {
  struct Transfer {
    EasyHandle easy;
    HttpReply reply;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point started;
    Clock::time_point lastActivity;
  };

  HttpOptions options;
  std::string caBlob;  // system store + extra CA, handed to every transfer
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::unique_ptr<CURLSH, ShareDeleter> share;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;
  uint64_t nextId = 1;

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->reply.body.append(data, size * count);
    transfer->lastActivity = Clock::now();
    return size * count;
  }
  static size_t OnHeader(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return size * count;
  }

  void Finish(Transfer* transfer, CURLcode code) {
    CURL* easy = transfer->easy.get();
    HttpReply& reply = transfer->reply;
    reply.error = Classify(code);
    if (code != CURLE_OK) {
      reply.errorText = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(code);
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_off_t micros = 0;
    if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &micros) == CURLE_OK && micros > 0) {
      reply.sentAt = transfer->started + std::chrono::microseconds(micros);
    }
    char* text = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text) {
      reply.contentType = text;
    }
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text) {
      reply.effectiveUrl = text;
    }
    curl_off_t retryAfter = 0;
    curl_header* header = nullptr;
    if (curl_easy_header(easy, "Retry-After", 0, CURLH_HEADER, -1, &header) == CURLHE_OK &&
        curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK) {
      reply.retryAfterSeconds = retryAfter;
    }
  }
};

CurlClient::CurlClient(HttpOptions options) : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  impl_->options = std::move(options);
  impl_->multi.reset(curl_multi_init());
  impl_->share.reset(curl_share_init());
  if (!impl_->multi || !impl_->share) throw Failure("libcurl could not be initialised");
  // One thread drives every transfer, so the share needs no lock callbacks.
  curl_share_setopt(impl_->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(impl_->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_multi_setopt(impl_->multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  if (!impl_->options.extraCaFile.empty()) {
    // CURLOPT_CAINFO would replace the system store; a blob of both adds the
    // private CA to it instead.
    bool ok = false;
    const std::string extra = ReadWholeFile(impl_->options.extraCaFile, &ok);
    if (!ok) throw Failure("cannot read the CA file " + Utf8ToLosslessGbk(impl_->options.extraCaFile));
    impl_->caBlob = ReadWholeFile(kSystemCaBundle, &ok) + "\n" + extra;
  }
}

CurlClient::~CurlClient() { AbortAll(); }

uint64_t CurlClient::Start(const std::string& url) {
  auto transfer = std::make_unique<Impl::Transfer>();
  transfer->easy.reset(curl_easy_init());
  CURL* easy = transfer->easy.get();
  if (!easy) throw Failure("libcurl could not start a transfer");
  const HttpOptions& o = impl_->options;
  transfer->reply.id = impl_->nextId++;
  transfer->started = transfer->lastActivity = Clock::now();
  const std::string escaped = EscapedUrl(url);
  curl_easy_setopt(easy, CURLOPT_URL, escaped.c_str());  // libcurl copies it
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(o.maxRedirects));
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // every decoder libcurl has
  curl_easy_setopt(easy, CURLOPT_USERAGENT, o.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read
  curl_easy_setopt(easy, CURLOPT_SHARE, impl_->share.get());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!impl_->caBlob.empty()) {
    curl_blob blob{impl_->caBlob.data(), impl_->caBlob.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  if (curl_multi_add_handle(impl_->multi.get(), easy) != CURLM_OK) {
    throw Failure("libcurl could not start a transfer");
  }
  const uint64_t id = transfer->reply.id;
  impl_->transfers.emplace(easy, std::move(transfer));
  return id;
}

std::vector<HttpReply> CurlClient::Run(std::chrono::milliseconds wait) {
  std::vector<HttpReply> done;
  CURLM* multi = impl_->multi.get();
  int still = 0;
  curl_multi_perform(multi, &still);
  auto collect = [&] {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = impl_->transfers.find(message->easy_handle);
      if (found == impl_->transfers.end()) continue;
      impl_->Finish(found->second.get(), message->data.result);
      curl_multi_remove_handle(multi, message->easy_handle);
      done.push_back(std::move(found->second->reply));
      impl_->transfers.erase(found);
    }
  };
  collect();
  if (done.empty() && !impl_->transfers.empty()) {
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    curl_multi_perform(multi, &still);
    collect();
  } else if (done.empty()) {
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
  // The idle limit is ours rather than CURLOPT_LOW_SPEED_TIME, which counts
  // whole seconds only.
  const auto now = Clock::now();
  for (auto it = impl_->transfers.begin(); it != impl_->transfers.end();) {
    Impl::Transfer* transfer = it->second.get();
    if (now - transfer->lastActivity < impl_->options.idleTimeout) {
      ++it;
      continue;
    }
    impl_->Finish(transfer, CURLE_OPERATION_TIMEDOUT);
    transfer->reply.errorText = "no data for " +
                                std::to_string(impl_->options.idleTimeout.count()) + " ms";
    curl_multi_remove_handle(multi, it->first);
    done.push_back(std::move(transfer->reply));
    it = impl_->transfers.erase(it);
  }
  return done;
}

bool CurlClient::Sent(uint64_t id, Clock::time_point* at) const {
  for (const auto& [easy, transfer] : impl_->transfers) {
    if (transfer->reply.id != id) continue;
    // The time to the start of the transfer proper, set once the
    // connection is ready; 0 until then.
    curl_off_t micros = 0;
    if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &micros) != CURLE_OK ||
        micros <= 0) {
      return false;
    }
    *at = transfer->started + std::chrono::microseconds(micros);
    return true;
  }
  return false;
}

void CurlClient::AbortAll() {
  for (auto& [easy, transfer] : impl_->transfers) curl_multi_remove_handle(impl_->multi.get(), easy);
  impl_->transfers.clear();
}

size_t CurlClient::running() const { return impl_->transfers.size(); }

void CurlClient::Wakeup() { curl_multi_wakeup(impl_->multi.get()); }

std::string CurlClient::HostOf(const std::string& url) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed) return "";
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return "";
  }
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return "";
  std::string result = host;
  curl_free(host);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

}  // namespace pagewick
