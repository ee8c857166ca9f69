#pragma once
// What both download back-ends (libcurl, WinHTTP) share: which addresses and redirects are
// allowed, and the texts of their errors, so that the page sees the same words everywhere.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/app_error.h"
#include "shell/updater/http_fetch.h"

namespace velmora::updater::fetch {

inline constexpr int kMaxRedirects = 5;

// Whether a redirect from `from` to `to` may be followed: to HTTPS, or from loopback HTTP
// to loopback HTTP (never a downgrade).
[[nodiscard]] bool redirect_allowed(std::string_view from, std::string_view to);

[[nodiscard]] AppError too_large(const FetchOptions& options);
[[nodiscard]] AppError timed_out(const std::string& detail);
// `reason`: "dns", "connect", "tls" or "transfer" (empty when the system does not say).
[[nodiscard]] AppError unreachable(const std::string& detail, std::string_view reason = {});
[[nodiscard]] AppError failed(const FetchOptions& options, const std::string& detail);
[[nodiscard]] AppError cannot_start(const FetchOptions& options);
[[nodiscard]] AppError redirect_without_location(long status, const std::string& url);
[[nodiscard]] AppError redirect_refused(const std::string& to);
[[nodiscard]] AppError too_many_redirects();
[[nodiscard]] AppError http_status(long status, const FetchOptions& options, const std::string& url);

}  // namespace velmora::updater::fetch
