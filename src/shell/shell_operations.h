#pragma once
// The page's own operations on the shell (window, clipboard, process, folder chooser,
// updater), decoded and answered here once for every shell; each shell supplies only what
// its toolkit does.
#include <functional>
#include <string>

#include "base/app_error.h"
#include "base/json_fwd.h"

namespace velmora::shell {

struct BridgeCall;
class UpdateService;

// Sends one reply envelope to the page; callable from any thread, exactly once.
using Answer = std::function<void(json envelope)>;

class ShellOperationHost {
 public:
  virtual ~ShellOperationHost() = default;
  virtual void show_window() = 0;
  [[nodiscard]] virtual Status write_clipboard(const std::string& text) = 0;
  // Ends the program with `code`, leaving the reply that was just sent a moment to arrive.
  virtual void exit_soon(int code) = 0;
  // Starts the program's file again without options and ends this one, leaving the reply a
  // moment to arrive; an error when it cannot be started.
  [[nodiscard]] virtual Status restart_soon() = 0;
  // The system's folder chooser over the window; answers with the chosen folder's path, or
  // null when cancelled, whenever the user is done.
  virtual void choose_folder(const std::string& title, Answer answer) = 0;
  // Blocking work (the updater's network and disk) off the UI thread.
  virtual void run_in_background(std::function<void()> work) = 0;
  virtual UpdateService& updates() = 0;
};

// Answers `call`, one of the operations is_shell_operation names; any other name is answered
// as an unknown command.
void run_shell_operation(const BridgeCall& call, ShellOperationHost& host, Answer answer);

}  // namespace velmora::shell
