#include "io/AsyncThread.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/Context.h"

namespace velmora {

// The registry, a part of the context. Entries are never erased; an entry may hold an
// empty pointer (after DestroyAll, or after a stop of a type never created).
// `retired` keeps replaced objects and objects whose join timed out until
// DestroyAll joins their threads: a caller may still hold a reference to a
// replaced loop (and post to it; such work is dropped with the loop).
struct AsyncThreadRegistry {
  explicit AsyncThreadRegistry(std::mutex& leaf) : lock(leaf) {}

  // The context's leaf lock: held only to look up, enter or swap entries
  // (making a thread starts it and logs, nothing more), never while a loop
  // is joined or destroyed.
  std::mutex& lock;
  std::map<int32_t, std::shared_ptr<AsyncThread>> threads;
  std::vector<std::shared_ptr<AsyncThread>> retired;
  // Set while DestroyAll joins (lock): the entries stay, so a handler still
  // running asks for a loop and gets the stopped one, whose queued work goes
  // with it, instead of a new thread outliving the shutdown. DestroyAll runs
  // on the thread that ends the context, one call at a time: a second call
  // meanwhile finds it set and is refused.
  bool destroying = false;

  // Its objects go only through DestroyAll, after their threads were
  // joined; the context destroys the registry only after that. A loop still
  // running at exit (no DestroyAll) is left to the process's end rather than
  // destroyed under its thread: the current context is never destroyed then.
  static AsyncThreadRegistry& Get() { return Context::Current().Threads(); }
};

Context::Part<AsyncThreadRegistry> MakeAsyncThreadRegistry(std::mutex& leaf) {
  return {new AsyncThreadRegistry(leaf), [](AsyncThreadRegistry* registry) {
            // A thread whose join timed out still runs in its object: both
            // are kept to the process's end rather than joined here without
            // a limit or destroyed under the thread. Such a registry is
            // reached no more (a loop asks the current context's), so the
            // leaf lock it refers to may go with its context.
            const bool running =
                !registry->retired.empty() ||
                std::any_of(registry->threads.begin(), registry->threads.end(),
                            [](const auto& entry) { return entry.second != nullptr; });
            if (!running) delete registry;
          }};
}

namespace {
constexpr int kJoinSeconds = 5;
}  // namespace

std::wstring AsyncThread::GetTypeName(int32_t type) {
  switch (type) {
    case Listen: return L"Listen";
    case Logging: return L"Logging";
    case Serial: return L"Serial";
    case Network: return L"Network";
    case Replay: return L"Replay";
    case FFT: return L"FFT";
    default: return L"Unknown";
  }
}

AsyncThread::AsyncThread(int32_t t) : type(t) {
  VM_LOG(1, "type=" << GetTypeName(type) << " creation");
}

std::shared_ptr<AsyncThread> AsyncThread::Create(int32_t type) {
  std::shared_ptr<AsyncThread> created(new AsyncThread(type));
  created->Start();
  return created;
}

void AsyncThread::Start() {
  if (thread.joinable()) {
    return;
  }
  // The registry owns the object and destroys it only after joining the
  // thread, so the thread needs no reference of its own.
  std::promise<void> done;
  returned = done.get_future();
  thread = std::thread([this, done = std::move(done)]() mutable {
    utils::nameThisThread(GetTypeName(type));
    Enter();
    done.set_value();
  });
}

void AsyncThread::Enter() {
  work.reset();
  work = std::make_unique<WorkGuard>(io.get_executor());
  for (;;) {
    try {
      const size_t handlers = io.run();
      VM_LOG(1, "type=" << GetTypeName(type) << " stopped with " << handlers << " handlers");
      running = false;
      return;
    } catch (const std::exception& e) {
      // A handler's failure never ends the loop: log it and run again; the
      // handlers still queued stay queued.
      VM_LOG(0, "type=" << GetTypeName(type) << " exception " << e);
    } catch (...) {
      VM_LOG(0, "type=" << GetTypeName(type) << " unknown exception ");
    }
  }
}

bool AsyncThread::Stop() {
  if (!thread.joinable()) {
    return true;
  }
  VM_LOG(1, "Resetting thread type=" << GetTypeName(type));
  if (thread.get_id() == std::this_thread::get_id()) {
    throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
  }
  if (returned.wait_for(std::chrono::seconds(kJoinSeconds)) != std::future_status::ready) {
    return false;
  }
  // The body has returned: the join waits only for the thread's exit.
  thread.join();
  return true;
}

AsyncThread::~AsyncThread() {
  VM_LOG(1, "destruction type=" << GetTypeName(type));
  if (running) {
    io.stop();
  }
  work.reset();
  VM_LOG(2, "destruction finished type=" << GetTypeName(type));
  // DestroyAll destroys only objects whose thread it joined; one whose
  // thread did not start has none. A thread still held is joined here (its
  // loop was stopped above), never detached.
  if (thread.joinable()) thread.join();
}

boost::asio::io_context& AsyncThread::GetIOContext(int32_t type) {
  AsyncThreadRegistry& registry = AsyncThreadRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock);
  std::shared_ptr<AsyncThread>& entry = registry.threads[type];
  if (registry.destroying && entry) return entry->io;
  if (!entry || !entry->running) {
    // Create first: when the thread cannot start, the entry keeps what it held.
    std::shared_ptr<AsyncThread> created = Create(type);
    if (entry) {
      registry.retired.push_back(std::move(entry));
    }
    entry = std::move(created);
  }
  return entry->io;
}

void AsyncThread::StopIOContext(int32_t type) {
  VM_LOG(1, "type=" << GetTypeName(type) << " stopping IO on user request");
  AsyncThreadRegistry& registry = AsyncThreadRegistry::Get();
  std::lock_guard<std::mutex> guard(registry.lock);
  const std::shared_ptr<AsyncThread>& entry = registry.threads[type];
  if (entry && entry->running) {
    entry->running = false;
    entry->io.stop();
    VM_LOG(2, "type=" << GetTypeName(type) << " stop issued");
  } else {
    VM_LOG(2, "type=" << GetTypeName(type) << " already stopped");
  }
}

void AsyncThread::StopAllIOContexts() {
  std::vector<int32_t> types;
  {
    // The walk copies the keys under the lock; each stop takes it again.
    AsyncThreadRegistry& registry = AsyncThreadRegistry::Get();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& [type, entry] : registry.threads) {
      types.push_back(type);
    }
  }
  for (int32_t type : types) {
    StopIOContext(type);
  }
}

void AsyncThread::DestroyAll() {
  AsyncThreadRegistry& registry = AsyncThreadRegistry::Get();
  // The joins run without the registry lock: a handler still running on a
  // loop being joined may ask for a loop (to post its next step), and
  // holding the lock made it wait out the 5 s join limit, left its thread
  // running and gave it a new loop after the shutdown. Objects retired
  // earlier first, so one that times out below is not waited for twice.
  std::vector<std::shared_ptr<AsyncThread>> toJoin;
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    if (registry.destroying) {
      throw std::logic_error("AsyncThread::DestroyAll: another call is joining the threads");
    }
    registry.destroying = true;
    toJoin.swap(registry.retired);
    for (const auto& [type, entry] : registry.threads) {
      if (entry) toJoin.push_back(entry);
    }
  }
  std::vector<std::shared_ptr<AsyncThread>> joined;
  std::vector<std::shared_ptr<AsyncThread>> stillRunning;
  size_t reached = 0;  // toJoin[0, reached) joined or timed out
  auto settle = [&] {
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto done = toJoin.begin() + static_cast<std::ptrdiff_t>(reached);
    for (auto& [type, entry] : registry.threads) {
      if (entry && std::find(toJoin.begin(), done, entry) != done) entry.reset();
    }
    for (auto& object : stillRunning) registry.retired.push_back(std::move(object));
    // Not reached (a join that threw): a registered loop stays registered,
    // one retired before stays retired.
    for (auto it = done; it != toJoin.end(); ++it) {
      bool registered = false;
      for (const auto& [type, entry] : registry.threads) registered = registered || entry == *it;
      if (!registered) registry.retired.push_back(*it);
    }
    registry.destroying = false;
  };
  // The joined loops are released together: first every one drops its
  // queued handlers, while all of them still exist, then they are destroyed.
  // A handler of one loop may hold the last reference to an object whose
  // timers live on another loop; destroying the loops one by one destroyed
  // such a timer after its loop was gone. Both happen after the registry
  // lock is released: a dropped handler's destructor may ask for a loop.
  auto release = [&joined] {
    for (const auto& loop : joined) {
      loop->io.DropQueuedHandlers();
    }
    joined.clear();
  };
  try {
    for (const auto& object : toJoin) {
      if (object->Stop()) {
        joined.push_back(object);
      } else {
        // The loop still runs a handler after 5 s. Stop the loop so the
        // thread ends when the handler returns, and keep the object (its
        // thread still runs in it) to be joined later rather than detaching
        // the thread.
        object->running = false;
        object->io.stop();
        stillRunning.push_back(object);
      }
      ++reached;
    }
  } catch (...) {
    // Called on a loop's own thread: what was joined goes as below, the
    // rest stays retired for a later call.
    settle();
    release();
    throw;
  }
  settle();
  toJoin.clear();
  release();
}

namespace {

// A thread to join, joined at the latest when it is destroyed: a posted join
// that never runs still joins when its loop drops it.
template <class Thread>
struct PendingJoin {
  explicit PendingJoin(Thread&& t) : thread(std::move(t)) {}
  PendingJoin(const PendingJoin&) = delete;
  PendingJoin& operator=(const PendingJoin&) = delete;
  ~PendingJoin() {
    if (thread.joinable()) thread.join();
  }
  Thread thread;
};

template <class Thread>
void joinOnSerial(Thread&& thread, bool onItself) {
  if (!thread.joinable()) return;
  if (!onItself) {
    thread.join();
    return;
  }
  auto pending = std::make_shared<PendingJoin<Thread>>(std::move(thread));
  boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Serial),
                    [pending] { pending->thread.join(); });
}

}  // namespace

void AsyncThread::JoinOnSerial(std::thread&& thread) {
  const bool onItself = thread.get_id() == std::this_thread::get_id();
  joinOnSerial(std::move(thread), onItself);
}

void AsyncThread::JoinOnSerial(std::jthread&& thread) {
  const bool onItself = thread.get_id() == std::this_thread::get_id();
  joinOnSerial(std::move(thread), onItself);
}

namespace utils {

uint32_t getThreadId(const std::thread::id& id) {
  if (id == std::thread::id()) return 0;
  std::ostringstream text;
  text << std::hex << id;
  try {
    return static_cast<uint32_t>(std::stoull(text.str(), nullptr, 16));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace utils

}  // namespace velmora
