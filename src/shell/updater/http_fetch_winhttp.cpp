/*
 * Downloads an address into memory with WinHTTP. http_get opens one session, fixes one deadline
 * for the whole redirect chain and calls get_once for each hop. get_once sends a single request
 * and returns a Hop holding the status plus either an absolute redirect address or the body;
 * http_get then decides whether to follow, fail or return. Failed system calls become shared
 * errors through os_error, while get_once itself enforces the size, stall and deadline limits as
 * it reads.
 */
#include "shell/updater/http_fetch.h"
#include "shell/updater/fetch_common.h"

#include "base/utf8.h"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velmora::updater {
namespace {

using Clock = std::chrono::steady_clock;

struct CloseInternet {
  void operator()(HINTERNET h) const {
    if (h != nullptr) ::WinHttpCloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, CloseInternet>;

// Copies unit by unit, which keeps surrogate pairs intact because wchar_t is 16 bits wide on
// Windows.
std::wstring wide(std::string_view text) {
  const std::u16string units = to_utf16(text);
  return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view text) { return lossy_utf16(text); }

// WinHTTP's own texts live in winhttp.dll, not in the system's message table.
std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function stores a new buffer's address through the pointer argument,
  // hence the cast and the LocalFree after the text is copied.
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n != 0 && buffer != nullptr ? narrow(std::wstring_view(buffer, n)) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) text.pop_back();
  // The trimmed text lets the number follow on the same line; a code without a text gives, say,
  // "WinHTTP error (error 12029)".
  if (text.empty()) text = "WinHTTP error";
  return text + " (error " + std::to_string(code) + ")";
}

bool is_unreachable(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_RESEND_REQUEST:
    case WSAECONNREFUSED:
    case WSAECONNRESET:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
      return true;
    default:
      return false;
  }
}

// Callers pass GetLastError() as an argument, so the code is read before any work here can
// overwrite it. Timeouts are sorted out first, then connection trouble, and the rest is a general
// failure.
AppError os_error(const FetchOptions& options, DWORD code) {
  const std::string detail = error_text(code);
  // Some WinHTTP implementations (Wine's) pass the socket's own codes through.
  if (code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) return fetch::timed_out(detail);
  if (is_unreachable(code)) return fetch::unreachable(detail);
  return fetch::failed(options, detail);
}

// Zero or less becomes 0, WinHTTP's value for no timeout. 15 s gives 15000, and 3000000 s is
// capped at 2147483647 ms to fit an int.
int millis(std::chrono::seconds s) { return s.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(s.count() * 1000, 0x7fffffff)); }

// The address a Location header names, made absolute against the request's address.
std::string resolve_location(const std::string& base, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  const auto scheme_end = base.find("://");
  // The search starts behind "://" so that its slashes are not taken for the start of the path.
  const auto path_start = base.find('/', scheme_end == std::string::npos ? 0 : scheme_end + 3);
  const std::string origin = base.substr(0, path_start);
  // Has to come before the single-slash test, which would match too. Keeping "https:" from the
  // base and adding "//host/x" gives the new host the old scheme.
  if (location.starts_with("//")) return base.substr(0, scheme_end + 1) + location;
  if (location.starts_with('/')) return origin + location;
  std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  // The query goes first, since a slash inside it would be mistaken for a folder. A base path
  // "/a/b?x=1/2" becomes "/a/b", then "/a/", and "c" resolves to "/a/c".
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// An empty location on a 3xx status means that no address could be read; the body is filled only
// for 2xx.
struct Hop {
  DWORD status = 0;
  std::string location;
  std::string body;
};

// One request without following redirects; the body is read only for a 2xx answer.
Result<Hop> get_once(HINTERNET session, const std::string& url, const FetchOptions& options, Clock::time_point deadline) {
  const std::wstring wurl = wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 asks for pointers into wurl instead of copies. They are not null-terminated, so
  // the strings below are built with explicit lengths, and wurl must outlive them.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(wurl.c_str(), static_cast<DWORD>(wurl.size()), 0, &parts)) return fail(os_error(options, ::GetLastError()));
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  // Turns "[::1]" into "::1".
  if (host.size() > 2 && host.front() == L'[' && host.back() == L']') host = host.substr(1, host.size() - 2);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The query is split off by the parser and must be put back, or "/latest?v=2" would be requested
  // as "/latest".
  if (parts.lpszExtraInfo != nullptr) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  // The handles close in reverse order, the request before its connection; the session stays open
  // for the next hop.
  Handle connection(::WinHttpConnect(session, host.c_str(), parts.nPort, 0));
  if (!connection) return fail(os_error(options, ::GetLastError()));
  Handle request(::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return fail(os_error(options, ::GetLastError()));
  // Each hop is checked by the caller.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  // The connect limit covers name lookup and connecting separately, the stall limit sending and
  // receiving.
  const int connect_ms = millis(options.connect_timeout);
  const int stall_ms = millis(options.stall_timeout);
  ::WinHttpSetTimeouts(request.get(), connect_ms, connect_ms, stall_ms, stall_ms);

  // The wait for one receive: the stall limit, or the time left if shorter. With 60 s and 20 s
  // left it is 20000. A passed deadline gives 1, not 0, because 0 would wait without end.
  const auto remaining_ms = [&]() -> int {
    if (deadline == Clock::time_point::max()) return stall_ms;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int cap = static_cast<int>(std::max<long long>(1, left));
    return stall_ms == 0 ? cap : std::min(stall_ms, cap);
  };
  const auto timed_out = [&] { return Clock::now() >= deadline; };
  const auto set_receive_timeout = [&] {
    DWORD ms = static_cast<DWORD>(remaining_ms());
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms);
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof ms);
  };

  set_receive_timeout();
  if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !::WinHttpReceiveResponse(request.get(), nullptr)) {
    return fail(os_error(options, ::GetLastError()));
  }

  Hop hop;
  DWORD size = sizeof hop.status;
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &hop.status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return fail(os_error(options, ::GetLastError()));
  }
  if (hop.status >= 300 && hop.status < 400) {
    // The first query, without a buffer, fails on purpose and reports the size needed; a missing
    // header gives another error and leaves the location empty.
    DWORD bytes = 0;
    ::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER && bytes > 0) {
      std::wstring location(bytes / sizeof(wchar_t), L'\0');
      if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, location.data(), &bytes,
                                WINHTTP_NO_HEADER_INDEX)) {
        // The first size includes the terminating null and the second does not: "/a" needs 6
        // bytes, then reports 4, so the string shrinks from 3 units to 2.
        location.resize(bytes / sizeof(wchar_t));
        hop.location = resolve_location(url, narrow(location));
      }
    }
    return hop;
  }
  if (hop.status < 200 || hop.status >= 300) return hop;

  // A declared length over the limit is refused before any of the body is read.
  wchar_t length_text[32] = {};
  DWORD length_size = sizeof length_text;
  // The query fails when the server declares no length; the check in the read loop then bounds the
  // body alone.
  if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length_text, &length_size,
                            WINHTTP_NO_HEADER_INDEX)) {
    const unsigned long long declared = std::wcstoull(length_text, nullptr, 10);
    if (declared > options.max_bytes) return fail(fetch::too_large(options));
  }

  // Below 1 KiB/s for the stall limit counts as stalled, as with libcurl's speed limit.
  auto window_start = Clock::now();
  std::size_t window_bytes = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    if (timed_out()) return fail(fetch::timed_out("the " + options.what + " took too long"));
    // Renewed before each read, so a blocked read cannot outlast the deadline by a full stall
    // period.
    set_receive_timeout();
    DWORD got = 0;
    if (!::WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      return fail(os_error(options, ::GetLastError()));
    }
    // A successful read of zero bytes marks the end of the body.
    if (got == 0) break;
    if (hop.body.size() + got > options.max_bytes) return fail(fetch::too_large(options));
    hop.body.append(buffer.data(), got);
    window_bytes += got;
    // Judged after data arrives, once a window is full: with 60 s it must have brought 61440
    // bytes, and then counting restarts. A silent connection is ended by the receive timeout
    // instead.
    if (options.stall_timeout.count() > 0 && Clock::now() - window_start >= options.stall_timeout) {
      if (window_bytes < static_cast<std::size_t>(options.stall_timeout.count()) * 1024) {
        return fail(fetch::timed_out("the " + options.what + " stalled below 1 KiB/s"));
      }
      window_start = Clock::now();
      window_bytes = 0;
    }
  }
  return hop;
}

}  // namespace

Result<std::string> http_get(const std::string& url, const FetchOptions& options) {
  if (auto ok = check_update_url(url); !ok) return fail(ok.error());
  const std::wstring agent = wide(options.user_agent);
  // The system's proxy settings where this Windows knows them, else WinHTTP's own.
  Handle session(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session)
    session.reset(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return fail(fetch::cannot_start(options));
  // Set once before the loop, so redirects use up the same allowance; without a total limit the
  // deadline is never reached.
  const auto deadline = options.total_timeout.count() > 0 ? Clock::now() + options.total_timeout : Clock::time_point::max();

  std::string current = url;
  for (int hop = 0;; ++hop) {
    auto answer = get_once(session.get(), current, options, deadline);
    if (!answer) return fail(answer.error());
    const long status = static_cast<long>(answer->status);
    if (status >= 300 && status < 400) {
      if (answer->location.empty()) return fail(fetch::redirect_without_location(status, current));
      // Checked before the hop count, so a forbidden target is named even on the last permitted
      // request.
      if (!fetch::redirect_allowed(current, answer->location)) return fail(fetch::redirect_refused(answer->location));
      if (hop + 1 >= fetch::kMaxRedirects) return fail(fetch::too_many_redirects());
      current = answer->location;
      continue;
    }
    if (status < 200 || status >= 300) return fail(fetch::http_status(status, options, current));
    return std::move(answer->body);
  }
}

}  // namespace velmora::updater
