#pragma once
// Bounded HTTPS downloads for the updater: libcurl on Linux (http_fetch_curl.cpp), WinHTTP on
// Windows (http_fetch_winhttp.cpp), with the rules and error texts of fetch_common.h.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace velmora::updater {

// HTTPS anywhere; plain HTTP only to 127.0.0.1, [::1] or localhost (the tests' servers).
// The error names the refused address.
[[nodiscard]] Status check_update_url(std::string_view url);

struct FetchOptions {
  std::string what = "update record";  // names the download in error texts
  std::size_t max_bytes = 1 << 20;
  std::chrono::seconds connect_timeout{15};
  std::chrono::seconds total_timeout{0};   // 0: none (large downloads rely on the stall limit)
  std::chrono::seconds stall_timeout{60};  // abort when below 1 KiB/s for this long
  std::string user_agent = "Velmora";
};

// GET with redirects followed only to HTTPS (or from loopback HTTP to loopback HTTP);
// anything but a 2xx answer is an error.
[[nodiscard]] Result<std::string> http_get(const std::string& url, const FetchOptions& options);

}  // namespace velmora::updater
