#include "fetch/curl_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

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

// Below glibc's threshold for mapping an allocation on its own (128 KB).
constexpr long kReceiveBufferBytes = 64 * 1024;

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

// 64 MB, 512 KB or 1000 bytes: the largest unit that gives a whole number.
std::string SizeText(size_t bytes) {
  if (bytes > 0 && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes > 0 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

// A body as it arrives, in blocks of 1 MB. A string grown by doubling holds
// its old and its new buffer while it copies, may end at twice the size it
// needs, and leaves freed buffers of every size with the allocator from one
// page to the next; blocks of one size are reused, and a page past the limit
// is never joined.
class BodyBlocks {
 public:
  static constexpr size_t kBlock = size_t{1} << 20;

  size_t size() const { return size_; }

  // Room for a body said to be `bytes` long (Content-Length), up to one
  // block, so that a page of tens of kilobytes is not copied at every
  // doubling. Only before the first byte.
  void Expect(size_t bytes) {
    if (!blocks_.empty()) return;
    blocks_.emplace_back();
    blocks_.back().reserve(std::min(bytes, kBlock));
  }

  void Append(const char* data, size_t bytes) {
    size_ += bytes;
    while (bytes > 0) {
      // The first block grows as a string does, so a small page takes little.
      if (blocks_.empty() || blocks_.back().size() == kBlock) {
        blocks_.emplace_back();
        if (blocks_.size() > 1) blocks_.back().reserve(kBlock);
      }
      std::string& block = blocks_.back();
      const size_t piece = std::min(bytes, kBlock - block.size());
      block.append(data, piece);
      data += piece;
      bytes -= piece;
    }
  }

  // The whole body; leaves this empty. Each block is freed once copied, so
  // the body is held about once.
  std::string Take() {
    std::string whole;
    if (blocks_.size() == 1) {
      whole = std::move(blocks_.front());
    } else if (!blocks_.empty()) {
      whole.reserve(size_);
      for (std::string& block : blocks_) {
        whole += block;
        std::string().swap(block);
      }
    }
    blocks_.clear();
    size_ = 0;
    return whole;
  }

 private:
  std::vector<std::string> blocks_;
  size_t size_ = 0;
};

// libcurl refuses a response whose header block passes a limit of its own
// (300 KB per response since 8.3, and in Debian's 7.88 by a security fix),
// with CURLE_RECV_ERROR and "Too large response headers: <got> > <limit>".
// That is a limit as ours are, which another try would meet again. Gives
// the limit in bytes, 0 for any other text.
size_t LibcurlHeaderLimit(const char* text) {
  constexpr char kPrefix[] = "Too large response headers: ";
  if (std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return 0;
  const char* limit = std::strstr(text, "> ");
  return limit ? std::strtoull(limit + 2, nullptr, 10) : 0;
}

}  // namespace

std::string BodyLimitText(size_t maxBodyBytes) {
  return "page larger than " + SizeText(maxBodyBytes);
}

std::string HeaderLimitText(size_t maxHeaderBytes) {
  return "header block larger than " + SizeText(maxHeaderBytes);
}

std::string PageTimeText(std::chrono::milliseconds pageTimeout) {
  const long long ms = pageTimeout.count();
  if (ms > 0 && ms % 60000 == 0) {
    const long long minutes = ms / 60000;
    return "page took longer than " + std::to_string(minutes) +
           (minutes == 1 ? " minute" : " minutes");
  }
  std::string seconds = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    seconds += "." + fraction;
  }
  return "page took longer than " + seconds + " s";
}

struct CurlClient::Impl {
  struct Transfer {
    EasyHandle easy;
    HttpReply reply;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    BodyBlocks body;
    const HttpOptions* options = nullptr;
    Clock::time_point started;
    Clock::time_point lastActivity;
    size_t headerBytes = 0;  // of every response of the page so far
    std::string limitText;   // the limit that stopped the transfer, "" for none
  };

  HttpOptions options;
  std::string caBlob;  // system store + extra CA, handed to every transfer
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::unique_ptr<CURLSH, ShareDeleter> share;
  // Handles of ended transfers, set up for the next ones: making a handle
  // costs more than the transfer's own options. Ended before the share
  // they still name.
  std::vector<EasyHandle> idle;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;
  uint64_t nextId = 1;

  // libcurl hands over the body decoded, so a small compressed response may
  // inflate without bound: the limit is checked before each byte is kept,
  // and a short count stops the transfer (CURLE_WRITE_ERROR).
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const size_t limit = transfer->options->maxBodyBytes;
    transfer->lastActivity = Clock::now();
    if (bytes > limit - transfer->body.size()) {
      transfer->limitText = BodyLimitText(limit);
      return 0;
    }
    if (transfer->body.size() == 0) {
      // A compressed body inflates beyond its length, a lying server may
      // say anything: the length only sizes the first block.
      curl_off_t length = -1;
      if (curl_easy_getinfo(transfer->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
              CURLE_OK &&
          length > 0) {
        transfer->body.Expect(std::min(static_cast<size_t>(length), limit));
      }
    }
    transfer->body.Append(data, bytes);
    return bytes;
  }
  // Called once per header line of every response, redirects, interim
  // responses and trailers included.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->lastActivity = Clock::now();
    transfer->headerBytes += bytes;
    if (transfer->headerBytes > transfer->options->maxHeaderBytes) {
      transfer->limitText = HeaderLimitText(transfer->options->maxHeaderBytes);
      return 0;
    }
    long& first = transfer->reply.firstStatus;
    if (first == 0 || (first >= 100 && first < 200)) first = StatusOfLine(data, bytes, first);
    return bytes;
  }

  // The code of a status line ("HTTP/1.1 301 Moved", "HTTP/2 308"), else
  // `otherwise`.
  static long StatusOfLine(const char* data, size_t bytes, long otherwise) {
    const std::string_view line(data, bytes);
    if (line.rfind("HTTP/", 0) != 0) return otherwise;
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank + 4 > line.size()) return otherwise;
    long code = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
      if (line[i] < '0' || line[i] > '9') return otherwise;
      code = code * 10 + (line[i] - '0');
    }
    return code;
  }

  // Removes an ended transfer from the multi and keeps its handle for
  // another.
  std::map<CURL*, std::unique_ptr<Transfer>>::iterator Retire(
      std::map<CURL*, std::unique_ptr<Transfer>>::iterator it) {
    curl_multi_remove_handle(multi.get(), it->first);
    curl_easy_setopt(it->first, CURLOPT_ERRORBUFFER, nullptr);  // the transfer's, about to go
    idle.push_back(std::move(it->second->easy));
    return transfers.erase(it);
  }

  void Finish(Transfer* transfer, CURLcode code) {
    CURL* easy = transfer->easy.get();
    HttpReply& reply = transfer->reply;
    reply.error = Classify(code);
    if (code != CURLE_OK) {
      reply.errorText = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(code);
    }
    if (code == CURLE_RECV_ERROR && transfer->limitText.empty()) {
      if (const size_t limit = LibcurlHeaderLimit(transfer->errorBuffer)) {
        transfer->limitText = HeaderLimitText(std::min(limit, options.maxHeaderBytes));
      }
    }
    if (!transfer->limitText.empty()) {
      reply.error = TransferError::kLimit;
      reply.errorText = transfer->limitText;
      transfer->body = BodyBlocks();
    } else {
      reply.body = transfer->body.Take();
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
  // The options that keep transfers and redirects to http and https came
  // with 7.85; an older libcurl would ignore them and follow any scheme.
  const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
  if (version->version_num < 0x075500) {
    throw Failure(std::string("libcurl 7.85 or later is needed; this is ") + version->version);
  }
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
  const HttpOptions& o = impl_->options;
  if (!impl_->idle.empty()) {
    // Options stay with a handle from one transfer to the next, and these
    // are the same for every request. curl_easy_reset would lose the cookie
    // file entry that it does not free.
    transfer->easy = std::move(impl_->idle.back());
    impl_->idle.pop_back();
  } else {
    transfer->easy.reset(curl_easy_init());
    CURL* easy = transfer->easy.get();
    if (!easy) throw Failure("libcurl could not start a transfer");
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
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(o.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A chapter page is tens of kilobytes: in 64 KB it mostly comes in one
    // read and one call of OnBody, where libcurl's default 16 KB takes two
    // or three reads, each after a poll.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  }
  CURL* easy = transfer->easy.get();
  transfer->reply.id = impl_->nextId++;
  transfer->options = &impl_->options;
  transfer->started = Clock::now();
  transfer->lastActivity = transfer->started;
  const std::string escaped = EscapedUrl(url);
  curl_easy_setopt(easy, CURLOPT_URL, escaped.c_str());  // libcurl copies it
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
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
      done.push_back(std::move(found->second->reply));
      impl_->Retire(found);
    }
  };
  collect();
  const HttpOptions& o = impl_->options;
  if (done.empty()) {
    // No later than the first time limit that a transfer may reach.
    auto until = Clock::now() + wait;
    for (const auto& [easy, transfer] : impl_->transfers) {
      until = std::min({until, transfer->lastActivity + o.idleTimeout,
                        transfer->started + o.pageTimeout});
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(0, left.count())),
                    nullptr);
    if (!impl_->transfers.empty()) {
      curl_multi_perform(multi, &still);
      collect();
    }
  }
  // Both time limits are ours: CURLOPT_LOW_SPEED_TIME counts whole seconds
  // only, and CURLOPT_TIMEOUT_MS ends as a connect time-out does, which is
  // worth another try while a page that took too long is not.
  const auto now = Clock::now();
  for (auto it = impl_->transfers.begin(); it != impl_->transfers.end();) {
    Impl::Transfer* transfer = it->second.get();
    if (now - transfer->started >= o.pageTimeout) {
      transfer->limitText = PageTimeText(o.pageTimeout);
      impl_->Finish(transfer, CURLE_OPERATION_TIMEDOUT);
    } else if (now - transfer->lastActivity >= o.idleTimeout) {
      impl_->Finish(transfer, CURLE_OPERATION_TIMEDOUT);
      transfer->reply.errorText = "no data for " + std::to_string(o.idleTimeout.count()) + " ms";
    } else {
      ++it;
      continue;
    }
    done.push_back(std::move(transfer->reply));
    it = impl_->Retire(it);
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
  // Parsed as Start sends it: libcurl refuses an address with a blank in
  // its path, and such a page would be paced apart from its site.
  if (curl_url_set(parsed.get(), CURLUPART_URL, EscapedUrl(url).c_str(),
                   CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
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

std::string CurlClient::ResolveAddress(const std::string& base, const std::string& reference) {
  if (reference.empty()) return "";
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
  if (!url) return "";
  // Setting an address on a handle that holds one resolves it against the
  // held one when it is relative (curl_url_set(3), CURLUPART_URL). A base
  // that does not parse leaves the handle empty, where only an absolute
  // reference parses.
  curl_url_set(url.get(), CURLUPART_URL, EscapedUrl(base).c_str(), 0);
  if (curl_url_set(url.get(), CURLUPART_URL, EscapedUrl(reference).c_str(), 0) != CURLUE_OK) {
    return "";
  }
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) return "";
  const std::string schemeText = scheme;
  curl_free(scheme);
  if (schemeText != "http" && schemeText != "https") return "";
  char* resolved = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK || !resolved) return "";
  std::string result = resolved;
  curl_free(resolved);
  return result;
}

}  // namespace pagewick
