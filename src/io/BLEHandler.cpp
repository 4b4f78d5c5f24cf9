#include "io/BLEHandler.h"

#include <boost/asio/post.hpp>
#include <utility>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SerialHeader.h"

namespace velmora {

namespace {

// The link's row of the link table.
[[maybe_unused]] const bool registered = [] {
  ConnectionHandler::RegisterLink(ConnectionType::BLE, &ConnectionHandler::MakeLink<BLEHandler>);
  return true;
}();

constexpr int32_t kBLEFrameVersion = 4;

}  // namespace

BLEHandler::BLEHandler(const ConnectionSettings& s)
    : Link(s, SourceKind::BluetoothLE),
      receiveLoop([this](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t) {
        owner().ParseFastMAC4(buffer, start, end);
      }) {}

BLEHandler::~BLEHandler() {
  // The connection has closed this link. The closed wrapper goes now, while this link (its host)
  // still exists; its close finds nothing left to do.
  std::shared_ptr<BLEWrapper> last;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    last.swap(wrapper);
  }
  last.reset();
}

// ---- opening and closing ----

void BLEHandler::Connect(bool firstAttempt) {
  std::wstring failure;
  std::shared_ptr<BLEWrapper> opened;
  {
    std::lock_guard<std::mutex> life(linkMutex);
    // Not after the last Disconnect: a validator bound to a closed link would
    // keep it alive.
    if (owner().IsClosing()) return;
    std::shared_ptr<BLEWrapper> previous;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      previous.swap(wrapper);
    }
    // Let go before the new attempt (its release disconnects it when that
    // has not happened yet), outside every lock its threads may want.
    previous.reset();

    std::shared_ptr<BLEWrapper> attempt = BLEWrapper::Create(*this);
    std::wstring text;
    // Received bytes wait until this lock is let go: the byte path only
    // tries it, and would drop them.
    const bool isOpen = attempt->Connect(text, BLEWrapper::Delivery::Held);
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      errorText = text;
      // Held only once it is open, so a message is never reported as queued
      // on an attempt that then fails.
      if (isOpen) {
        wrapper = attempt;
        reportedOpen = true;
      }
    }
    if (isOpen) {
      // A hand-over of an earlier wrapper's error that never ran (its loop
      // was stopped) must not silence this one's.
      errorQueued = false;
      // "opened" first: the validator's first request may be answered
      // before the binding returns.
      owner().PostStatusUpdate(true, L"opened");
      owner().BindValidation();
      opened = std::move(attempt);
    } else {
      failure = std::move(text);
      attempt.reset();  // closes whatever the attempt had opened
    }
  }
  if (opened) {
    // The bytes received since the open now pass the gate, in order. A
    // Disconnect in between has closed the wrapper: nothing is delivered.
    opened->ReleaseDelivery();
    return;
  }
  // Outside linkMutex: a reopen disconnects first, which takes it.
  uint32_t reconnectInterval = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    reconnectInterval = settings.reconnectInterval;
  }
  if (!firstAttempt && reconnectInterval != 0) {
    owner().TimedReOpen();
  } else {
    owner().PostStatusUpdate(false, failure);
  }
}

void BLEHandler::Disconnect(bool notify) {
  // Waits for an open in progress and while received bytes are being parsed;
  // bytes that arrive from now on are dropped, so the receive thread can end
  // and be joined below.
  std::lock_guard<std::mutex> life(linkMutex);
  std::shared_ptr<BLEWrapper> held;
  std::wstring message;
  bool report = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    held = wrapper;
    message = errorText;
    // Reported once per open: a link whose first attempt failed reported
    // that failure already, and a second close has nothing new to tell. A
    // link closed while it waits to reopen (after a silent disconnect) was
    // last reported open, so its listeners still learn that it closed.
    report = notify && reportedOpen;
    if (report) reportedOpen = false;
  }
  owner().Teardown(report, message);
  // The closed wrapper stays held (WriteMessage then answers false) until
  // the next attempt or the end of the link.
  if (held) held->Disconnect();
  receiveLoop.Clear();
}

bool BLEHandler::UpdateSettings(const ConnectionSettings& newSettings) {
  // Declared before the lock: should this be the last handle, the wrapper's
  // close runs after the state lock is released.
  std::shared_ptr<BLEWrapper> held;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    settings = newSettings;
    held = wrapper;
  }
  // Wakes a send thread held back by a chunk size of 0; called without the
  // state lock, which the wrapper takes under its send lock.
  if (held) held->SettingsChanged();
  return true;
}

std::wstring BLEHandler::BLEMacAddress() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return settings.LinkOr<BLEConnSettings>().macAddress;
}

uint32_t BLEHandler::BLEPayloadSize() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return settings.LinkOr<BLEConnSettings>().payloadSize;
}

std::shared_ptr<BLEWrapper> BLEHandler::CurrentWrapper() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return wrapper;
}

std::wstring BLEHandler::ErrorText() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return errorText;
}

// ---- receiving ----

bool BLEHandler::HandleIncoming(const std::vector<uint8_t>& bytes,
                                const boost::system::error_code& error) {
  if (error) {
    VM_LOG(1, "error=" << error.message());
    if (owner().IsClosing()) return false;
    // This runs on the wrapper's send thread; reopening or closing the link
    // closes the wrapper, which joins that thread. The decision is therefore
    // made on the "Serial" thread, which holds the link only weakly.
    if (errorQueued.exchange(true)) return false;
    boost::asio::post(
        AsyncThread::GetIOContext(AsyncThread::Serial),
        [weak = weakSelfAs<BLEHandler>(), reporter = std::weak_ptr<BLEWrapper>(CurrentWrapper()),
         message = utils::str2wstr(error.message())] {
          if (const auto link = weak.lock()) link->TransportFailed(reporter, message);
        });
    return false;
  }
  // While a Disconnect runs (it will join this thread) the bytes are dropped.
  return owner().PassReceiveGate(linkMutex, [this, &bytes] {
    receiveLoop.Receive(bytes);
    return true;
  });
}

void BLEHandler::TransportFailed(const std::weak_ptr<BLEWrapper>& reporter,
                                 const std::wstring& message) {
  errorQueued = false;
  if (owner().IsClosing()) return;
  // Declared before the lock: should this be the last handle, the wrapper's
  // close (which joins its threads) runs after the state lock is released.
  const std::shared_ptr<BLEWrapper> failed = reporter.lock();
  {
    // An error of a wrapper already closed or replaced (a reopen came first)
    // is about a transport that is gone.
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!failed || failed != wrapper || failed->IsClosed()) return;
    errorText = message;  // the text of the closed status, when removed
  }
  owner().HandleReadError({});
}

// ---- sending ----

bool BLEHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                              const std::vector<uint8_t>& payload) {
  if (!headers) {
    VM_LOG(0, "WriteMessage: HeaderMap=nullptr");
    return false;
  }
  // A reference of its own: a Connect replacing the wrapper meanwhile cannot
  // free it under this sender.
  const std::shared_ptr<BLEWrapper> target = CurrentWrapper();
  // Never opened, the last attempt failed, or closed: nothing would ever
  // send these bytes.
  if (!target || target->IsClosed()) return false;
  uint32_t padding = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    padding = settings.paddingMultiple;
  }
  const std::vector<uint8_t> frame =
      SerialHeader::Create(headers, payload, padding, kBLEFrameVersion);
  if (frame.empty()) return false;  // too long for a frame; logged by Create
  return target->Send(frame);       // false when it closed in between
}

}  // namespace velmora
