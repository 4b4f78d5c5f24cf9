#include "io/QDPConnection.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <exception>
#include <future>

#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/TransformListener.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"
#include "io/TransportHandler.h"
#include "io/logger/LogContext.h"
#include "io/logger/LogWriter.h"
#include "io/logger/LogWriterTable.h"

namespace velmora {

namespace {

using ErrorCode = boost::system::error_code;

std::shared_ptr<QDPConnection> lockConnection(const std::weak_ptr<StreamListener>& weak) {
  return std::static_pointer_cast<QDPConnection>(weak.lock());
}

int64_t secondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Interval settings are unsigned in the record and signed when a timer is
// set: values from 2^31 on come out negative and expire at once.
std::chrono::seconds timerSeconds(uint32_t seconds) {
  return std::chrono::seconds(static_cast<int32_t>(seconds));
}

}  // namespace

QDPConnection::QDPConnection(std::unique_ptr<Link> l)
    : closingMark{l->GetSettings().GetName()},
      link(std::move(l)),
      name(link->GetSettings().GetName()),
      transformer(std::make_shared<TransformSample>(name, link->Kind())),
      listenIo(AsyncThread::GetIOContext(AsyncThread::Listen)),
      handOver(
          listenIo,
          [this](const std::shared_ptr<DecodedMessage>& message) { deliverReceived(message); }),
      loggingIo(AsyncThread::GetIOContext(AsyncThread::Logging)),
      serialIo(AsyncThread::GetIOContext(AsyncThread::Serial)),
      transportStrand(boost::asio::make_strand(serialIo)),
      reOpenTimer(serialIo),
      keepAliveTimer(serialIo) {
  // The listeners for all ports and those that waited for this name.
  for (const auto& listener : ConnectionHandler::TakeListeners(name)) listeners.Add(listener);
  listeners.Add(transformer->getListener());
  DataBuffer::SetBufferSize(
      name, link->ReadSettings([](const ConnectionSettings& s) { return s.maxDataBuffer; }));
  link->Bind(*this);
}

QDPConnection::~QDPConnection() {
  // A link whose close fails is still destroyed below, with its threads
  // joined; the failure is only logged.
  try {
    Close(false, false);
  } catch (const std::exception& e) {
    VM_LOG(0, "closing " << name << " error=" << e);
  } catch (...) {
    VM_LOG(0, "closing " << name << " error=unknown exception");
  }
  // The link goes first: its threads are joined and its queued work is gone
  // before anything they use of this connection is.
  link.reset();
  VM_LOG(1, "destruction of " << name);
}

// Ends the registry's wait for this link, after the other members.
QDPConnection::ClosingMark::~ClosingMark() { ConnectionHandler::RemoveClosingPort(port); }

void QDPConnection::Start() {
  const auto owner = self();  // throws std::bad_weak_ptr without an owner
  if (started.exchange(true)) return;
  armFirstConnect();
  const Options o = options();
  if (o.keepAliveInterval != 0) armKeepAlive(o.keepAliveInterval);
  link->Started();
}

std::shared_ptr<QDPConnection> QDPConnection::self() {
  return std::static_pointer_cast<QDPConnection>(shared_from_this());
}

std::shared_ptr<const QDPConnection> QDPConnection::self() const {
  return std::static_pointer_cast<const QDPConnection>(shared_from_this());
}

std::weak_ptr<void> QDPConnection::WeakOwner() { return weak_from_this(); }

QDPConnection::Options QDPConnection::options() const {
  return link->ReadSettings([](const ConnectionSettings& s) {
    return Options{s.reliableUnrouted, s.logThread, s.sourceID, s.reconnectInterval,
                   s.keepAliveInterval};
  });
}

std::wstring QDPConnection::GetName() const { return name; }

ConnectionSettings QDPConnection::GetSettings() const { return link->GetSettings(); }

void QDPConnection::Disconnect(bool notify) { link->Disconnect(notify); }

bool QDPConnection::UpdateSettings(const ConnectionSettings& newSettings) {
  return link->UpdateSettings(newSettings);
}

bool QDPConnection::HandleIncoming(const std::vector<uint8_t>& bytes, const ErrorCode& error) {
  return link->HandleIncoming(bytes, error);
}

bool QDPConnection::WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                                 const std::vector<uint8_t>& payload) {
  return link->WriteMessage(headers, payload);
}

void QDPConnection::BindValidation() { transformer->initNodeValidator(self()); }

std::shared_ptr<TransformSample> QDPConnection::getTransformer() const { return transformer; }

bool QDPConnection::IsClosing() const { return closing.load(); }

boost::asio::io_context& QDPConnection::GetTimerContext() { return serialIo; }

// ---- timers ----

void QDPConnection::armFirstConnect() {
  // A weak reference: a connection destroyed before its first connect is
  // not kept for it, and a completion already queued finds it gone.
  std::lock_guard<std::mutex> lock(stateMutex);
  reOpenTimer.expires_after(kOpenDelay);
  reOpenTimer.async_wait([weak = weak_from_this()](const ErrorCode& error) {
    if (const auto connection = lockConnection(weak)) connection->AsyncConnect(true, error);
  });
}

void QDPConnection::armReOpen(uint32_t seconds) {
  std::lock_guard<std::mutex> lock(stateMutex);
  reOpenTimer.expires_after(timerSeconds(seconds));
  reOpenTimer.async_wait([weak = weak_from_this()](const ErrorCode& error) {
    if (const auto connection = lockConnection(weak)) connection->AsyncConnect(false, error);
  });
}

void QDPConnection::armKeepAlive(uint32_t seconds) {
  std::lock_guard<std::mutex> lock(stateMutex);
  keepAliveTimer.expires_after(timerSeconds(seconds));
  keepAliveTimer.async_wait([weak = weak_from_this()](const ErrorCode& error) {
    if (const auto connection = lockConnection(weak)) connection->KeepAlive(error);
  });
}

void QDPConnection::AsyncConnect(bool firstAttempt, const ErrorCode& error) {
  if (error) {
    VM_LOG(0, "TimedReOpen: canceled, " << error.message());
    return;
  }
  // A close that came after this completion was already due wins.
  if (IsClosing()) return;
  keepAliveSent = 0;
  keepAliveMissed = 0;
  if (!firstAttempt) {
    // The disconnect before a reopen cancelled the keep-alive; a reopened
    // link is watched again.
    const Options o = options();
    if (o.keepAliveInterval != 0) armKeepAlive(o.keepAliveInterval);
  }
  link->Connect(firstAttempt);
}

void QDPConnection::AsyncDisconnect(const ErrorCode& error) {
  if (error) {
    VM_LOG(2, "error=" << error.message());
    return;
  }
  Close(false, true);
}

void QDPConnection::KeepAlive(const ErrorCode& error) {
  if (error) return;
  const Options o = options();
  if (IsClosing() || o.keepAliveInterval == 0) return;
  if (keepAliveSent.load() != 0) {
    const uint32_t missed = ++keepAliveMissed;
    VM_LOG(-2, "KeepAlive missed " << missed << " times");
    if (missed >= kKeepAliveMisses) {
      VM_LOG(-2, "KeepAlive reconnect");
      TimedReOpen();
      return;
    }
  }
  WriteServiceRequest(ServiceRequest(ServiceGroup::General, 0, ServiceVersion::V1, {}), kAllNodes);
  keepAliveSent = secondsNow();
  armKeepAlive(o.keepAliveInterval);
}

// ---- life cycle ----

void QDPConnection::Close(bool async, bool notify) {
  closing = true;
  if (!async) {
    link->Disconnect(notify);
    return;
  }
  // This wait holds the connection: the link must still disconnect (and
  // report "stopped") after the registry has let it go.
  const auto owner = self();
  std::lock_guard<std::mutex> lock(stateMutex);
  reOpenTimer.expires_after(kCloseDelay);
  reOpenTimer.async_wait([owner](const ErrorCode& error) { owner->AsyncDisconnect(error); });
}

void QDPConnection::TimedReOpen() {
  link->Disconnect(false);
  if (IsClosing()) return;  // a link closed for good is not opened again
  armReOpen(options().reconnectInterval);
}

bool QDPConnection::PassReceiveGate(std::mutex& gate, const std::function<bool()>& deliver,
                                    std::source_location where) {
  std::unique_lock<std::mutex> lock(gate, std::try_to_lock);
  if (!lock.owns_lock()) {
    VM_LOG_AT(where, 0, "mutex already locked");
    return false;
  }
  std::shared_ptr<const void> owner = weak_from_this().lock();
  if (!owner) return deliver();
  // The messages of one read reach "Listen" in one hand-over, when the read
  // has been cut up; the batch holds this connection for the whole read.
  const ListenHandOver::Batch batch(handOver, std::move(owner));
  return deliver();
}

void QDPConnection::HandleReadError(const ErrorCode& error,
                                    const std::function<void()>& beforeRemoval) {
  // The disconnect that cancelled the read is already under way: a timed
  // reopen must not remove the link, nor reopen it once more.
  if (error == boost::asio::error::operation_aborted) return;
  if (IsClosing()) return;
  if (options().reconnectInterval != 0) {
    TimedReOpen();
    return;
  }
  if (beforeRemoval) beforeRemoval();
  ConnectionHandler::RemoveConnection(name);
}

void QDPConnection::Teardown(bool notify, const std::wstring& message) {
  // The handlers leave the map under the lock and are destroyed after it,
  // where their ticks end: a tick may be writing through this connection
  // meanwhile, and a handler's destructor must not run under stateMutex.
  std::map<uint32_t, std::shared_ptr<TransportHandler>> handlers;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    handlers.swap(transportHandlers);
    receivedHandlers = 0;
  }
  handlers.clear();

  FlashAPI::RemoveAll(name);
  removeOrientationAlgorithms(name);
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    serviceRequests.clear();
  }
  transformer->stop();
  {
    // Work already queued for the Listen and Logging threads still runs.
    std::lock_guard<std::mutex> lock(stateMutex);
    reOpenTimer.cancel();
    keepAliveTimer.cancel();
  }
  if (notify) PostStatusUpdate(false, message.empty() ? std::wstring(L"stopped") : message);
  DataBuffer::Remove(name);
  std::lock_guard<std::mutex> lock(logWriterMutex);
  // Work queued for the writer keeps it until it has run.
  logListener.reset();
  logAttached.store(false, std::memory_order_release);
  logWriter.reset();
}

void QDPConnection::PostStatusUpdate(bool open, const std::wstring& message) {
  std::wstring text = message;
  utils::trim(text);
  postListen([owner = self(), open, text = std::move(text)] {
    owner->StatusUpdate(owner->name, open, text);
  });
}

// ---- listeners ----

void QDPConnection::AddListener(const std::shared_ptr<StreamListener>& listener) {
  listeners.Add(listener);
}

void QDPConnection::RemoveListener(const std::shared_ptr<StreamListener>& listener) {
  listeners.Remove(listener);
}

void QDPConnection::RemoveAllListeners() {
  for (const auto& listener : listeners.Members()) listeners.Remove(listener);
}

// ---- logging ----

bool QDPConnection::SetLoggingSettings(const LogWriterSettings& logSettings) {
  const LogWriterFileSettings& file = logSettings.fileSettings;
  if (file.enableLogging && file.logfile.empty()) {
    VM_LOG(0, "empty filename");
    return false;  // the running writer goes on
  }
  if (!file.enableLogging) {
    // Logging stopped: the writer is detached now (under the lock, so a write
    // in progress on the receiving thread has finished and no later message
    // is offered to it), and closes once the writes queued for it ran. A
    // start still being made is called off: it attaches nothing.
    std::shared_ptr<LogWriter> previous;
    std::lock_guard<std::mutex> lock(logWriterMutex);
    if (!logWriter && !startPending) return false;
    ++logChanges;
    startPending = false;
    logListener.reset();
    logAttached.store(false, std::memory_order_release);
    previous = std::move(logWriter);
    return true;
  }
  uint64_t change = 0;
  {
    std::lock_guard<std::mutex> lock(logWriterMutex);
    change = ++logChanges;
    startPending = true;
  }
  // A start runs on "Logging", behind every write queued so far: the old
  // writer has made them when it closes there, so a log restarted under the
  // same name never gets the old run's records after its truncation. Starts
  // run there one after the other; the caller waits, the receiving thread
  // does not. A loop that has stopped runs nothing, and its own thread cannot
  // wait for itself: then the start runs here, and the closed writer's gate
  // drops what is still queued for it.
  if (loggingIo.stopped() || loggingIo.get_executor().running_in_this_thread()) {
    return SetLoggingSettings(logSettings, change);
  }
  std::promise<bool> started;
  std::future<bool> result = started.get_future();
  boost::asio::post(loggingIo,
                    [this, &logSettings, change, started = std::move(started)]() mutable {
                      try {
                        started.set_value(SetLoggingSettings(logSettings, change));
                      } catch (...) {
                        started.set_exception(std::current_exception());
                      }
                    });
  try {
    return result.get();
  } catch (const std::future_error&) {
    // Dropped unrun with the loop (a shutdown stops it first): nothing of
    // the start ran, and nothing is left queued to wait for.
    return SetLoggingSettings(logSettings, change);
  }
}

bool QDPConnection::SetLoggingSettings(const LogWriterSettings& logSettings, uint64_t change) {
  std::shared_ptr<LogWriter> previous;
  {
    std::lock_guard<std::mutex> lock(logWriterMutex);
    // A later change was asked for meanwhile: it decides.
    if (change != logChanges) return true;
    // Detached under the lock, so a write in progress on the receiving
    // thread has finished and no later message is offered to this writer.
    logListener.reset();
    logAttached.store(false, std::memory_order_release);
    previous = std::move(logWriter);
  }
  // The running writer goes first, so a new file of the same name is not
  // opened (and truncated) while the old one still has writes to make.
  if (previous) previous->Close();
  previous.reset();
  std::shared_ptr<LogWriter> made;
  try {
    // Refused now, as a writer that opens its file at once is: a writer
    // whose files open with its first input would otherwise fail at every
    // message.
    if (const std::wstring problem = LogWriter::FolderProblem(logSettings); !problem.empty()) {
      VM_LOG(0, "error creating file: " << problem);
    } else {
      // The writer knows this source's nodes as its transformer does.
      made = LogWriterTable::Create(logSettings.fileSettings.GetLogFileTypeUsed(), logSettings,
                                    name, LogContext::Of(transformer, false));
      if (!made) VM_LOG(0, "filetype not yet supported");
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "error creating file: " << e.what());
  }
  if (made) {
    // A file that stops on a failed write (a full disk) is told to the
    // listeners as the port's status, while the port stays open.
    std::weak_ptr<QDPConnection> weak;
    if (const auto owner = weak_from_this().lock()) {
      weak = std::static_pointer_cast<QDPConnection>(owner);
    }
    made->SetFailureReport([weak](const std::wstring& text) {
      if (const auto connection = weak.lock()) connection->PostStatusUpdate(true, text);
    });
  }
  const bool valid = made && made->IsValid();
  {
    std::lock_guard<std::mutex> lock(logWriterMutex);
    if (change == logChanges) {
      startPending = false;
      if (!valid) return false;
      logListener = made->AsListener();
      logAttached.store(true, std::memory_order_release);
      logWriter = std::move(made);
      return true;
    }
  }
  // Called off by a later change while it was being made.
  if (made) made->Close();
  return valid;
}

std::wstring QDPConnection::GetLogFileName(const LogWriterSettings& logSettings) {
  std::wstring fileName;
  {
    std::lock_guard<std::mutex> lock(logWriterMutex);
    if (logWriter) fileName = logWriter->GetFileName();
  }
  if (fileName.empty()) fileName = LogWriter::CheckFileName(logSettings, L"", L"");
  return fileName;
}

// ---- tests ----

size_t QDPConnection::TransportHandlerCount() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return transportHandlers.size();
}

}  // namespace velmora
