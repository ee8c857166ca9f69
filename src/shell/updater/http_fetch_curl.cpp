/*
 * Downloads one address with blocking libcurl requests and returns the body, or an error from the
 * shared texts. http_get checks the address, then loops: each pass sets up the same handle afresh,
 * gathers the answer in a new Sink through on_data, and ends in a result, an error or the next
 * address. libcurl follows no redirect itself, so each target is judged before it is requested.
 */
#include "shell/updater/http_fetch.h"
#include "shell/updater/fetch_common.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace velmora::updater {
namespace {

// Some libcurl builds do not allow concurrent calls of curl_global_init, so one caller runs it
// while others wait.
void ensure_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string body;
  std::size_t max_bytes = 0;
  bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // Checked before appending, so body never exceeds max_bytes: with a limit of 1048576, exactly
  // that many bytes pass and one more aborts.
  if (sink->body.size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer with CURLE_WRITE_ERROR
  }
  sink->body.append(data, n);
  return n;
}

// Why the server could not be reached, in a word the page translates.
std::string_view unreachable_reason(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return "dns";
    case CURLE_COULDNT_CONNECT:
      return "connect";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return "tls";
    default:
      return "transfer";
  }
}

bool is_unreachable(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<std::string> http_get(const std::string& url, const FetchOptions& options) {
  if (auto ok = check_update_url(url); !ok) return fail(ok.error());
  ensure_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail(fetch::cannot_start(options));

  std::string current = url;
  for (int hop = 0;; ++hop) {
    Sink sink;
    sink.max_bytes = options.max_bytes;
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    // The reset drops pointers to the previous hop's sink and error_text, which no longer exist,
    // yet keeps live connections for reuse. The options must all be set again after it.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, current.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked below
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Refuses an announced length that is too big before the body arrives; on_data covers answers
    // that announce none.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(options.total_timeout.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());

    const CURLcode rc = curl_easy_perform(h);
    // Must come before the general check: an abort by on_data arrives as CURLE_WRITE_ERROR, which
    // would otherwise end in fetch::failed.
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      return fail(fetch::too_large(options));
    }
    if (rc != CURLE_OK) {
      const std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
      if (rc == CURLE_OPERATION_TIMEDOUT) return fail(fetch::timed_out(detail));
      if (is_unreachable(rc)) return fail(fetch::unreachable(detail, unreachable_reason(rc)));
      return fail(fetch::failed(options, detail));
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) {
      char* location = nullptr;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
      if (location == nullptr) {
        return fail(fetch::redirect_without_location(status, current));
      }
      // The handle owns location, so it is copied before the next reset. libcurl has already made
      // a relative target absolute.
      const std::string next = location;
      if (!fetch::redirect_allowed(current, next)) return fail(fetch::redirect_refused(next));
      // With kMaxRedirects at 5, hop reaches 4 at most: five requests, and a redirect in the fifth
      // answer is an error.
      if (hop + 1 >= fetch::kMaxRedirects) return fail(fetch::too_many_redirects());
      current = next;
      continue;
    }
    if (status < 200 || status >= 300) {
      return fail(fetch::http_status(status, options, current));
    }
    return std::move(sink.body);
  }
}

}  // namespace velmora::updater
