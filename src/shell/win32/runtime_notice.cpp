/*
 * Chooses the words for a page that cannot be shown, by language and by whether the runtime is
 * missing, and paints a given text in the window. The two functions share no state; the caller
 * passes the text to paint. Painting goes background, font, measuring, then drawing, because the
 * text's top edge depends on its height in the chosen font.
 */
#include "shell/win32/runtime_notice.h"

#include "platform/windows/win32.h"

namespace velmora::shell::win32 {

RuntimeNotice runtime_notice(Language language, bool missing) {
  using platform::win32::wide;
  switch (language) {
    case Language::Zh:
      // When the runtime is not missing the dialog text stays empty: there is no download to
      // offer.
      return missing ? RuntimeNotice{wide("Velmora 需要 Microsoft Edge WebView2 运行时来显示窗口：请安装它，然后从通知区域图标再次打开 "
                                          "Velmora。"),
                                     wide("Velmora 需要 Microsoft Edge WebView2 运行时来显示窗口。现在打开 Microsoft "
                                          "的下载页面吗？安装后从通知区域图标再次打开 Velmora。")}
                     : RuntimeNotice{
                           wide("Velmora 的窗口无法启动：请从通知区域图标菜单退出 Velmora 后重新启动；如仍无效，请重新安装 Velmora。"),
                           std::wstring()};
    case Language::Ja:
      return missing ? RuntimeNotice{wide("Velmora のウィンドウには Microsoft Edge WebView2 "
                                          "ランタイムが必要です。インストールしてから、通知領域のアイコンで Velmora を開いてください。"),
                                     wide("Velmora のウィンドウには Microsoft Edge WebView2 ランタイムが必要です。Microsoft のダウンロード "
                                          "ページを今すぐ開きますか？インストール後、通知領域のアイコンで Velmora を開いてください。")}
                     : RuntimeNotice{wide("Velmora のウィンドウを開始できません。通知領域のアイコンのメニューで Velmora "
                                          "を終了してから起動し直し、それでも表示されない場合は Velmora を再インストールしてください。"),
                                     std::wstring()};
    case Language::En:
      // English is returned after the switch, so a value outside the listed languages gets a text
      // too.
      break;
  }
  return missing ? RuntimeNotice{wide("Velmora needs the Microsoft Edge WebView2 Runtime to show its window: install it, then open Velmora "
                                      "again from its notification-area icon."),
                                 wide("Velmora needs the Microsoft Edge WebView2 Runtime to show its window. Open Microsoft's download "
                                      "page now? After installing it, open Velmora again from its notification-area icon.")}
                 : RuntimeNotice{wide("Velmora's window could not start: quit Velmora from its notification-area icon and start it again, "
                                      "or install Velmora again if that does not help."),
                                 std::wstring()};
}

void paint_notice(HWND window, HDC dc, const std::wstring& text) {
  const UINT dpi = ::GetDpiForWindow(window);
  RECT r;
  ::GetClientRect(window, &r);
  ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_WINDOW));
  // 32 pixels at 96 DPI, scaled with the window: 48 at 144 DPI.
  const int margin = ::MulDiv(32, static_cast<int>(dpi), 96);
  ::InflateRect(&r, -margin, -margin);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr;
  // If this fails, font stays null and the text is drawn in the font the DC already has.
  if (::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    font = ::CreateFontIndirectW(&metrics.lfMessageFont);
  }
  HGDIOBJ was = font ? ::SelectObject(dc, font) : nullptr;
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkMode(dc, TRANSPARENT);
  // Centred vertically: the wrapped text's height first.
  RECT measured = r;
  ::DrawTextW(dc, text.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
  const int height = measured.bottom - measured.top;
  // With r from 32 to 368 and text 96 high, half of the spare 240 moves the top to 152. Text that
  // fills the area or exceeds it keeps the top margin, so its beginning stays visible.
  if (height < r.bottom - r.top) r.top += (r.bottom - r.top - height) / 2;
  ::DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_WORDBREAK);
  // The former font goes back first: a font must not be deleted while it is selected into a DC.
  if (font) {
    ::SelectObject(dc, was);
    ::DeleteObject(font);
  }
}

}  // namespace velmora::shell::win32
