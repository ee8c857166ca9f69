#include "shell/win32/tray.h"

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

#include "base/log.h"
#include "platform/windows/win32.h"

namespace velmora::shell::win32 {

namespace {

constexpr UINT kIconId = 1;

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof d;
  d.hWnd = window;
  d.uID = kIconId;
  return d;
}

// Items, separators and submenus of the model; ids get command numbers from 1 on.
void fill(HMENU menu, const TrayMenu& items, std::vector<std::string>& ids) {
  for (const TrayMenuItem& item : items) {
    const std::wstring text = platform::win32::wide(item.text);
    switch (item.type) {
      case TrayMenuItem::Type::Separator:
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case TrayMenuItem::Type::Submenu: {
        HMENU sub = ::CreatePopupMenu();
        // The same ids vector goes down into the submenu, so command numbers stay unique across
        // the whole menu.
        fill(sub, item.children, ids);
        ::AppendMenuW(menu, MF_POPUP | (item.children.empty() ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(sub), text.c_str());
        break;
      }
      case TrayMenuItem::Type::Item:
      case TrayMenuItem::Type::Quit:
        // The id is pushed before the item is appended, so the vector's new size is the command
        // number: the first item gets 1 and sits at ids[0]. Zero stays free, as it means that
        // nothing was chosen.
        ids.push_back(item.type == TrayMenuItem::Type::Quit ? std::string(kTrayQuitId) : item.id);
        ::AppendMenuW(menu, MF_STRING, ids.size(), text.c_str());
        break;
    }
  }
}

}  // namespace

Status Tray::create(HWND window, HICON icon) {
  window_ = window;
  icon_ = icon;
  menu_ = build_tray_menu(ctx_);
  if (!add()) {
    log_line("the notification-area icon cannot be added yet (" + platform::win32::error_text(::GetLastError()) +
             "); it is added when the taskbar starts");
  }
  return {};
}

bool Tray::add() {
  NOTIFYICONDATAW d = icon_data(window_);
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  d.uCallbackMessage = kCallbackMessage;
  d.hIcon = icon_;
  std::wcsncpy(d.szTip, L"Velmora", sizeof d.szTip / sizeof d.szTip[0] - 1);
  // An icon that is still there (a taskbar DPI change) is updated: a second add fails and
  // would leave it behind, undeleted, at Quit.
  if (added_ && ::Shell_NotifyIconW(NIM_MODIFY, &d)) {
    if (options_.debug) log_line("tray icon updated");
    return true;
  }
  added_ = ::Shell_NotifyIconW(NIM_ADD, &d) != FALSE;
  if (added_) {
    d.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &d);
    if (options_.debug) log_line("tray icon added");
  }
  return added_;
}

void Tray::add_again() {
  if (window_) (void)add();
}

void Tray::remove() {
  if (!added_) return;
  NOTIFYICONDATAW d = icon_data(window_);
  ::Shell_NotifyIconW(NIM_DELETE, &d);
  added_ = false;
  if (options_.debug) log_line("tray icon removed");
}

// Replaces the model only: a menu already on screen keeps its items and ids_, and the next opening
// shows the new ones.
void Tray::refresh() { menu_ = build_tray_menu(ctx_); }

void Tray::on_callback(LPARAM event) {
  if (options_.debug && LOWORD(event) != WM_MOUSEMOVE) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", LOWORD(event));
    log_line(std::string("tray event ") + code);
  }
  // Version 4: the event in the low word, the icon's id in the high one.
  switch (LOWORD(event)) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
      // The release that ends a double click also selects: it must not hide again what
      // the double click showed.
      if (double_click_at_ != 0 && ::GetTickCount64() - double_click_at_ <= ::GetDoubleClickTime()) {
        double_click_at_ = 0;
        break;
      }
      if (handlers_.primary_click) handlers_.primary_click();
      break;
    case WM_LBUTTONDBLCLK:
      double_click_at_ = ::GetTickCount64();
      if (handlers_.double_click) handlers_.double_click();
      break;
    case WM_CONTEXTMENU:
      open_menu();
      break;
    default:
      break;
  }
}

void Tray::open_menu() {
  ids_.clear();
  HMENU menu = ::CreatePopupMenu();
  fill(menu, menu_, ids_);
  POINT at{};
  ::GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only while the window is in front.
  ::SetForegroundWindow(window_);
  open_ = menu;
  reported_ = false;
  if (options_.debug) log_line("tray menu opened");
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, window_, nullptr));
  open_ = nullptr;
  ::PostMessageW(window_, WM_NULL, 0, 0);
  ::DestroyMenu(menu);
  const std::string id = (chosen == 0 || chosen > ids_.size()) ? std::string() : ids_[chosen - 1];
  if (options_.debug) log_line("tray menu closed " + (id.empty() ? std::string("-") : id));
  if (id.empty()) return;
  if (handlers_.menu_item) handlers_.menu_item(id);
}

void Tray::on_menu_idle() {
  if (!options_.debug || !open_ || reported_) return;
  reported_ = true;
  // Where each top-level item is, in screen pixels: tests click them with the mouse.
  const int count = ::GetMenuItemCount(open_);
  for (int i = 0; i < count; ++i) {
    RECT r{};
    if (!::GetMenuItemRect(nullptr, open_, static_cast<UINT>(i), &r)) continue;
    const UINT cmd = ::GetMenuItemID(open_, i);
    const std::string id = (cmd != static_cast<UINT>(-1) && cmd != 0 && cmd <= ids_.size()) ? ids_[cmd - 1] : std::string("-");
    log_line("tray menu item " + id + " at " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
             std::to_string(r.bottom));
  }
}

}  // namespace velmora::shell::win32
