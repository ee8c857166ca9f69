#pragma once
// The page's side of the Win32 shell: numbered requests arrive as web messages, each gets
// exactly one reply posted back with its number; events go to the page the same way.
// docs/bridge.md has the envelopes, shell/web_message.h the wire format.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/dispatcher.h"
#include "base/json.h"
#include "shell/bridge_protocol.h"
#include "shell/win32/ui_thread.h"

namespace velmora::shell::win32 {

class WebBridge {
 public:
  // One request's reply: answers exactly once, from any thread, and answers with an error
  // if it is dropped unanswered.
  class Reply {
   public:
    Reply(WebBridge& bridge, std::uint64_t id, std::string cmd, std::uint64_t page)
        : bridge_(bridge), id_(id), cmd_(std::move(cmd)), page_(page) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();
    void answer(json envelope);

   private:
    WebBridge& bridge_;
    std::uint64_t id_;
    std::string cmd_;
    std::uint64_t page_;  // the page that asked; a reply never reaches a later one
    std::atomic<bool> answered_{false};
  };
  using ReplyPtr = std::shared_ptr<Reply>;

  struct Handlers {
    // Hands a back-end command on; false when no command has that name.
    std::function<bool(CommandRequest)> command;
    // Carries out one of the shell's own operations (is_shell_operation).
    std::function<void(const BridgeCall&, const ReplyPtr&)> shell_operation;
    // Posts JSON text to the page (window thread).
    std::function<void(const std::string&)> post;
  };

  WebBridge(UiThread& ui, bool debug, Handlers handlers) : ui_(ui), debug_(debug), handlers_(std::move(handlers)) {}
  WebBridge(const WebBridge&) = delete;
  WebBridge& operator=(const WebBridge&) = delete;

  // Window thread: a new page is loading (or, with false, there is none).
  void set_page(bool present);
  // Window thread: one web message from the page at `source`.
  void handle_message(const std::string& json_text, const std::string& source);
  // Window thread: a page is there and has started talking.
  [[nodiscard]] bool page_ready() const { return page_present_ && page_ready_; }
  // Any thread. Dropped with no page; a page still loading gets the latest few once ready.
  void emit(const std::string& name, const json& payload);

  static constexpr std::size_t kHeldEvents = 16;

 private:
  UiThread& ui_;
  bool debug_;
  Handlers handlers_;
  bool page_present_ = false;
  bool page_ready_ = false;
  std::uint64_t page_ = 0;
  std::deque<std::string> held_events_;
};

}  // namespace velmora::shell::win32
