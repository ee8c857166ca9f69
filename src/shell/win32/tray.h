#pragma once
// The notification-area icon "main" through Shell_NotifyIconW, with the menu model of
// app/tray_model.h (the same items as on Linux), in the NOTIFYICON_VERSION_4 protocol. A
// selection (click, or Enter on the focused icon) toggles the window, a double click shows it;
// the context-menu event opens the menu at the cursor.
#include <windows.h>

#include <functional>
#include <string>

#include "base/app_error.h"

#include "app/tray_model.h"

namespace velmora {
struct AppCtx;
}  // namespace velmora

namespace velmora::shell::win32 {

class Tray {
 public:
  static constexpr UINT kCallbackMessage = WM_APP + 41;
  struct Handlers {
    std::function<void(const std::string& id)> menu_item;
    std::function<void()> primary_click;
    std::function<void()> double_click;
  };
  struct Options {
    bool debug = false;  // where the menu's items are drawn, for tests (VELMORA_DEBUG_BRIDGE)
  };

  Tray(AppCtx& ctx, Handlers handlers, Options options) : ctx_(ctx), handlers_(std::move(handlers)), options_(options) {}
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  ~Tray() { remove(); }

  // Window thread. Builds the menu and adds the icon. An icon the taskbar does not take yet
  // (at login Explorer may not be ready) is added on the next "TaskbarCreated".
  [[nodiscard]] Status create(HWND window, HICON icon);
  // Window thread: the menu from the profile list again.
  void refresh();
  // The icon again on "TaskbarCreated": after Explorer restarted (the icon is gone) or a
  // taskbar DPI change (it is still there).
  void add_again();
  void remove();
  // Window thread: the icon's callback message.
  void on_callback(LPARAM event);
  // Window thread: the open menu is idle (WM_ENTERIDLE); reports where its items are once.
  void on_menu_idle();

 private:
  void open_menu();
  [[nodiscard]] bool add();

  AppCtx& ctx_;
  Handlers handlers_;
  Options options_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  bool added_ = false;
  ULONGLONG double_click_at_ = 0;  // the selection that ends a double click is not a click
  TrayMenu menu_;
  HMENU open_ = nullptr;  // while the menu shows
  bool reported_ = false;
  std::vector<std::string> ids_;  // command id - 1 -> item id
};

}  // namespace velmora::shell::win32
