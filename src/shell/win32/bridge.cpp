#include "shell/win32/bridge.h"

#include <utility>

#include "base/log.h"
#include "shell/web_message.h"

namespace velmora::shell::win32 {

void forward_web_message(ShellCore& core, const std::string& json_text, const std::string& source, const PostToPage& post) {
  WebMessageRequest request = parse_web_message(json_text);
  if (!request.id) {
    // Nothing to answer to: the page's transport always numbers its requests.
    log_line("a web message without a request number was ignored");
    return;
  }
  core.on_request(std::move(request.call), source,
                  [post, id = *request.id](const json& envelope) { post(web_reply_message(id, envelope)); });
}

}  // namespace velmora::shell::win32
