#pragma once
// What the window and its dialog say when the page cannot be shown: in the user's language,
// one sentence of what to do, no error code (that goes to the log), drawn in the system's
// colours and message font so that a high-contrast scheme can read it.
#include <windows.h>

#include <string>
#include <string_view>

#include "model/preferences.h"

namespace velmora::shell::win32 {

// Microsoft's download of the Evergreen runtime's installer, for end users.
inline constexpr std::string_view kRuntimeDownloadUri = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

struct RuntimeNotice {
  std::wstring window_text;  // painted in the window
  std::wstring dialog_text;  // the Yes/No question that offers the download
};
// `missing`: the runtime is not installed (the download helps); else it or the program's
// loader failed to start (Quit and start again, or install Velmora again).
[[nodiscard]] RuntimeNotice runtime_notice(Language language, bool missing);

// Paints `text` centred in the window's client area with the system's window colours and
// message font at the window's DPI.
void paint_notice(HWND window, HDC dc, const std::wstring& text);

}  // namespace velmora::shell::win32
