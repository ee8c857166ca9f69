#pragma once
// The page's transport in the Win32 shell: numbered requests arrive as web messages, each
// reply is posted back with its number, events are posted the same way
// (shell/web_message.h has the wire format). What they mean is the shell core's
// (shell/shell_core.h).
#include <functional>
#include <string>

#include "shell/shell_core.h"

namespace velmora::shell::win32 {

// Posts JSON text to the page (window thread).
using PostToPage = std::function<void(const std::string& json_text)>;

// Window thread: one web message from the page at `source`, handed to the core with a
// delivery that posts the reply under the request's number.
void forward_web_message(ShellCore& core, const std::string& json_text, const std::string& source, const PostToPage& post);

}  // namespace velmora::shell::win32
