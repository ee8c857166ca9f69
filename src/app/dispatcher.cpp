#include "app/dispatcher.h"

#include "app/commands.h"
#include "base/worker_pool.h"

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace velmora {

namespace {

Reply failure_reply(const AppError& e) {
  Reply reply{false, nullptr, e.message()};
  reply.code = e.code();
  for (auto& v : e.params()) reply.params.push_back(std::move(v));
  return reply;
}

// "WORK failed: WHAT" for a command that names its work, the bare WHAT for one that does
// not; the first value names the work either way.
AppError join_failure(const CommandEntry& entry, std::string_view command, std::string_view what) {
  if (!entry.work.empty()) return AppError::of<Err::TaskFailed>(entry.work, what);
  return AppError::of<Err::TaskFailedInline>(command, what);
}

}  // namespace

// Runs one command and answers its request exactly once. A failure that escapes the
// handler is the "task ended abnormally" case: pooled commands prefix it with their failure
// text; either way the caller gets a reply rather than silence.
void run_command(const DispatchEnv& env, const CommandEntry& entry, CommandRequest& request) {
  Reply reply;
  try {
    CommandCall call(env.ctx, env.shell, env.pool, request.name, request.args);
    auto result = entry.handler(call);
    if (result) {
      reply.value = std::move(*result);
    } else {
      reply = failure_reply(result.error());
    }
  } catch (const std::exception& e) {
    reply = failure_reply(join_failure(entry, request.name, e.what()));
  } catch (...) {
    reply = failure_reply(join_failure(entry, request.name, "unexpected error"));
  }
  if (request.respond) request.respond(std::move(reply));
}

namespace {

// The ordered lane: jobs run one after another on a worker, in the order they came. One
// drain job is on the pool while the lane has work, so the lane never holds a thread idle.
struct OrderedLane {
  std::mutex mu;
  std::deque<std::function<void()>> jobs;
  bool draining = false;
};

OrderedLane& ordered_lane() {
  static OrderedLane lane;
  return lane;
}

void submit_ordered(WorkerPool& pool, std::function<void()> job) {
  OrderedLane& lane = ordered_lane();
  {
    std::lock_guard lock(lane.mu);
    lane.jobs.push_back(std::move(job));
    if (lane.draining) return;
    lane.draining = true;
  }
  pool.submit([&lane] {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(lane.mu);
        if (lane.jobs.empty()) {
          lane.draining = false;
          return;
        }
        next = std::move(lane.jobs.front());
        lane.jobs.pop_front();
      }
      next();
    }
  });
}

}  // namespace

bool dispatch_command(DispatchEnv env, CommandRequest request) {
  const CommandEntry* entry = find_command(request.name);
  if (entry == nullptr) return false;
  switch (entry->runs_on) {
    case RunsOn::Inline:
      run_command(env, *entry, request);
      break;
    case RunsOn::Pool:
      env.pool.submit([env, entry, request = std::move(request)]() mutable { run_command(env, *entry, request); });
      break;
    case RunsOn::Ordered:
      submit_ordered(env.pool, [env, entry, request = std::move(request)]() mutable { run_command(env, *entry, request); });
      break;
  }
  return true;
}

Reply dispatch_and_wait(DispatchEnv env, std::string name, json args) {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  auto answers = std::make_shared<std::atomic<int>>(0);
  CommandRequest request{name, std::move(args), [promise, answers](Reply r) {
                           if (answers->fetch_add(1) == 0) promise->set_value(std::move(r));
                         }};
  if (!dispatch_command(env, std::move(request))) return failure_reply(AppError::of<Err::UnknownCommand>(name));
  return future.get();
}

}  // namespace velmora
