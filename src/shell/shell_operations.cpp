/*
 * Turns one decoded page call into a step on the toolkit's host and a reply envelope. Arguments
 * are decoded before the host is touched, so a bad one is answered with its error and has no other
 * effect. The folder chooser and the two updater calls take the answer along and reply later; the
 * other branches answer before they return.
 */
#include "shell/shell_operations.h"

#include <utility>

#include "app/dispatcher.h"
#include "base/json.h"
#include "shell/bridge_protocol.h"
#include "shell/update_service.h"

namespace velmora::shell {

namespace {

json status_envelope(const Status& done) { return done ? ok_envelope(nullptr) : error_envelope(done.error()); }

}  // namespace

void run_shell_operation(const BridgeCall& call, ShellOperationHost& host, Answer answer) {
  if (call.cmd == ops::kWindowShow) {
    host.show_window();
    answer(ok_envelope(nullptr));
  } else if (call.cmd == ops::kClipboardWriteText) {
    auto text = clipboard_text_arg(call.args);
    answer(text ? status_envelope(host.write_clipboard(*text)) : error_envelope(text.error()));
  } else if (call.cmd == ops::kProcessExit) {
    auto code = exit_code_arg(call.args);
    if (!code) return answer(error_envelope(code.error()));
    // The reply goes out before the exit is requested, because exit_soon leaves it only a moment
    // to arrive.
    answer(ok_envelope(nullptr));
    host.exit_soon(*code);
  } else if (call.cmd == ops::kProcessRestart) {
    answer(status_envelope(host.restart_soon()));
  } else if (call.cmd == ops::kDialogChooseFolder) {
    auto title = chooser_title_arg(call.args);
    if (!title) return answer(error_envelope(title.error()));
    host.choose_folder(*title, std::move(answer));
  } else if (call.cmd == ops::kUpdaterCheck) {
    // The task may outlive this call, so it owns the answer and does not capture call; host is
    // held by reference and must still exist when the work runs.
    host.run_in_background([&host, answer = std::move(answer)] {
      auto found = host.updates().check();
      answer(found ? ok_envelope(std::move(*found)) : error_envelope(found.error()));
    });
  } else if (call.cmd == ops::kUpdaterDownloadAndInstall) {
    // Once installed, the page restarts the program (kProcessRestart), which then starts the
    // new file at the same name.
    host.run_in_background([&host, answer = std::move(answer)] { answer(status_envelope(host.updates().download_and_install())); });
  } else {
    answer(error_envelope(AppError::of<Err::UnknownCommand>(call.cmd)));
  }
}

}  // namespace velmora::shell
