#pragma once
// Work for the window's thread, the only one that may touch the window, the tray and the
// web view. Replies and events are produced on worker threads as well.
#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::shell::win32 {

using UiTask = std::move_only_function<void()>;

class UiThread {
 public:
  // The message the window handles by calling run_pending().
  static constexpr UINT kRunTasksMessage = WM_APP + 40;

  // Construct on the window's thread.
  UiThread() : id_(std::this_thread::get_id()) {}
  // Once the window exists; tasks queued before then run at the first run_pending().
  void attach(HWND window);
  // At once when already on the window's thread, else posted to it.
  void run(UiTask task);
  // Window thread: runs every queued task.
  void run_pending();

 private:
  std::thread::id id_;
  std::mutex mutex_;
  HWND window_ = nullptr;
  std::deque<UiTask> tasks_;
};

}  // namespace velmora::shell::win32
