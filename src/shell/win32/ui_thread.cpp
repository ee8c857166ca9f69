/*
 * Queues tasks from other threads and wakes the window with one posted message when the queue
 * stops being empty. Tasks queued before the window exists are announced by attach.
 */
#include "shell/win32/ui_thread.h"

#include <utility>

namespace velmora::shell::win32 {

void UiThread::attach(HWND window) {
  std::lock_guard lock(mutex_);
  window_ = window;
  if (!tasks_.empty()) ::PostMessageW(window_, kRunTasksMessage, 0, 0);
}

void UiThread::run(UiTask task) {
  if (std::this_thread::get_id() == id_) {
    task();
    return;
  }
  std::lock_guard lock(mutex_);
  const bool first = tasks_.empty();
  tasks_.push_back(std::move(task));
  // One message wakes the window for everything queued until it runs.
  if (first && window_) ::PostMessageW(window_, kRunTasksMessage, 0, 0);
}

void UiThread::run_pending() {
  std::deque<UiTask> batch;
  {
    // Taking the batch out first lets other threads queue more while it runs.
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
}

}  // namespace velmora::shell::win32
