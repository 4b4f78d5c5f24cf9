/*
 * Runs the request and answer exchange of one flash transfer. The item's thread calls request(),
 * which clears the operation's received flag, sends the command and sleeps in short steps;
 * OnResponse, on the thread that brings the reply, fills that flag and ends the sleep through
 * wake. RequestAbort reaches the same sleeper through the atomic state, while ownerWake tells the
 * worker of an announced or finished item. The flags belong to an operation, not to a single
 * request, so an item can have one request outstanding at a time.
 */
#include "io/FlashQueueItem.h"

#include <pthread.h>

#include <boost/asio/post.hpp>
#include <exception>
#include <utility>

#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"

namespace velmora {

FlashQueueItem::FlashQueueItem(const std::wstring& source, uint32_t nodeID,
                               const std::wstring& remoteName, const std::wstring& localFile,
                               const std::shared_ptr<TransformSample>& transformer)
    : source(source), nodeID(nodeID), localFile(localFile), clock(Clock::Get()) {
  if (!transformer) {
    // The item is still queued; its requests fail when it runs.
    VM_LOG(-1, "Invalid transformer");
    return;
  }
  fileItem = transformer->getFlashFileItem(nodeID, remoteName);
  deviceInfo = transformer->getDeviceInfo(nodeID);
}

// The worker takes the thread and joins it when it removes the item. The
// thread holds its item, so an item let go otherwise goes on its own thread
// (joined by "Serial" once it has returned) or after it has ended.
FlashQueueItem::~FlashQueueItem() {
  // Destroying a joinable std::thread terminates the program, so a handle still here is passed on;
  // after TakeThread the pointer is null.
  if (thread) AsyncThread::JoinOnSerial(std::move(*thread));
}

void FlashQueueItem::OnReadResponse(const std::shared_ptr<const FlashReadResponse>&) {}

void FlashQueueItem::CutTransmission(const std::wstring& source, uint32_t nodeID) {
  // The lambda copies source and nodeID because it runs after this call has returned and may
  // outlive the item.
  boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Serial),
                    [source, nodeID] { ConnectionHandler::AbortTransmission(source, nodeID); });
}

void FlashQueueItem::SetState(FlashQueueState s) {
  state.store(static_cast<int32_t>(s));
  // The state is stored before the interrupt, so a worker woken by it already finds Done.
  if (s == FlashQueueState::Done && ownerWake) ownerWake->Interrupt();
}

bool FlashQueueItem::RequestAbort() {
  int32_t current = state.load();
  while (current != static_cast<int32_t>(FlashQueueState::Done)) {
    // A failed exchange reloads current, so a Done stored meanwhile by the item's thread ends the
    // loop instead of being overwritten.
    if (state.compare_exchange_weak(current, static_cast<int32_t>(FlashQueueState::Aborting))) {
      wake.Interrupt();
      return true;
    }
  }
  return false;
}

// For remote name "a.bin", message "Queued." and local file "b.bin" the text is
// "a.bin:Queued.:b.bin"; reports that carry just a message pass -1 as value.
void FlashQueueItem::ReportProgress(int value, const std::wstring& message) const {
  ConnectionHandler::ProgressUpdate(source, nodeID, GetProgressType(), value,
                                    fileItem.filename + L":" + message + L":" + localFile);
}

void FlashQueueItem::Announce() {
  ReportProgress(-1, L"Queued.");
  announced = true;
  if (ownerWake) ownerWake->Interrupt();
}

// The name is captured as a pointer and must outlive the thread's start, as a string literal does;
// Linux accepts at most 15 characters. An exception leaving body would terminate the program.
void FlashQueueItem::StartThread(const char* name, std::function<void()> body) {
  thread = std::make_unique<std::thread>([name, body = std::move(body)] {
    pthread_setname_np(pthread_self(), name);
    utils::setThreadName(0, utils::str2wstr(name));
    body();
  });
}

void FlashQueueItem::OnResponse(const VelmoraCommands& commands) {
  const std::shared_ptr<VelmoraCommand> command = commands.GetCommand();
  if (!command) return;
  // A reply that is not a BoolValue counts as a refusal.
  const auto result = [&]() {
    const auto* value = dynamic_cast<const BoolValue*>(command.get());
    return value != nullptr && value->result;
  };
  switch (commands.GetType()) {
    case FlashOpen:
      // The result goes in before the flag: request() reads the result once it sees the flag, and
      // the reverse order could show it an older answer.
      openResult = result();
      openReceived = true;
      break;
    case FlashClose:
      closeResult = result();
      closeReceived = true;
      break;
    case FlashRead:
      readReceived = true;
      if (auto read = std::dynamic_pointer_cast<const FlashReadResponse>(command)) {
        OnReadResponse(read);
      }
      // Leaves without the interrupt below; a waiting request finds readReceived at its next poll
      // step.
      return;
    case FlashCreate:
      createResult = result();
      createReceived = true;
      break;
    case FlashWrite:
      writeResult = result();
      writeReceived = true;
      break;
    default: return;
  }
  wake.Interrupt();
}

bool FlashQueueItem::OpenRemote() { return request(Op::Open, nullptr); }
bool FlashQueueItem::CreateRemote() { return request(Op::Create, nullptr); }
bool FlashQueueItem::RequestRead() { return request(Op::Read, nullptr); }
bool FlashQueueItem::WriteRemote(const std::vector<uint8_t>& block) {
  return request(Op::Write, &block);
}
bool FlashQueueItem::CloseRemote() { return request(Op::Close, nullptr); }

bool FlashQueueItem::request(Op op, const std::vector<uint8_t>* block) {
  if (!ConnectionHandler::getTransformer(source)) return false;
  std::atomic<bool>* received = nullptr;
  std::atomic<bool>* result = nullptr;
  switch (op) {
    case Op::Open: received = &openReceived, result = &openResult; break;
    case Op::Create: received = &createReceived, result = &createResult; break;
    case Op::Read: received = &readReceived; break;
    case Op::Write: received = &writeReceived, result = &writeResult; break;
    case Op::Close: received = &closeReceived, result = &closeResult; break;
  }
  // Clears what an earlier request left, and does so once, before the first attempt: a late answer
  // to attempt 1 still satisfies attempt 2.
  received->store(false);
  const auto build = [&]() -> std::shared_ptr<VelmoraCommand> {
    switch (op) {
      case Op::Open: {
        auto r = std::make_shared<FlashOpenRequest>();
        r->filename = fileItem.filename;
        return r;
      }
      case Op::Create: {
        auto r = std::make_shared<FlashCreateRequest>();
        r->filename = fileItem.filename;
        return r;
      }
      case Op::Read: {
        auto r = std::make_shared<FlashReadRequest>();
        r->readSize = fileItem.filesize;
        return r;
      }
      case Op::Write: {
        auto r = std::make_shared<FlashWriteRequest>();
        r->data = *block;
        return r;
      }
      case Op::Close: break;
    }
    return std::make_shared<FlashCloseRequest>();
  };
  // While transfers of the source are being torn down, a close is tried
  // once and waited for one poll step.
  const bool shortClose = op == Op::Close && FlashAPI::IsShuttingDown(source);
  const int attempts = shortClose ? 1 : kAttempts;
  // A close ignores the abort, so that an aborted transfer can still close the node's file.
  const auto aborting = [&] { return op != Op::Close && State() == FlashQueueState::Aborting; };
  bool stop = false;
  for (int attempt = 0; attempt < attempts && !stop && !received->load(); ++attempt) {
    const int64_t sent = clock->NowMs();
    // A failed send ends the request at once, without using the remaining attempts.
    if (!FlashAPI::SendCommand(source, VelmoraCommands(build()), nodeID)) break;
    for (int64_t step = 1;; ++step) {
      const int64_t now = clock->NowMs();
      // Checked before abort and timeout, so an answer that has arrived counts even when either
      // applies.
      if (received->load()) break;
      if (aborting()) {
        stop = true;
        break;
      }
      // With full sleeps the checks fall 0, 100, ... 2500 ms after the send and the one at 2600
      // gives up, so three unanswered attempts take about 7.8 s.
      if (now - sent > kAnswerWaitMs) break;
      if (shortClose && step > 1) break;
      // The deadline is taken before the checks, so time that passes
      // between them and the sleep still counts.
      clock->SleepUntilMs(now + kPollMs, wake);
    }
  }
  if (!received->load()) return false;
  // A read has no result flag: its reply alone means success.
  return result == nullptr || result->load();
}

}  // namespace velmora
