#include "io/SerialHandler.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <exception>
#include <future>
#include <utility>

#include "data/Fields.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/AsyncStream.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/SerialPort.h"
#include "io/headers/SerialHeader.h"

namespace velmora {

namespace {

using ErrorCode = boost::system::error_code;

// The links' row of the link table: the port's description chooses the
// link, once.
[[maybe_unused]] const bool serialRegistered = [] {
  ConnectionHandler::RegisterLink(ConnectionType::Serial, [](const ConnectionSettings& settings) {
    return SerialHandler::SelectsStream(settings.LinkOr<SerialSettings>().deviceName)
               ? ConnectionHandler::MakeLink<SerialStreamLink>(settings)
               : ConnectionHandler::MakeLink<SerialPortLink>(settings);
  });
  return true;
}();

// Written while the node's version is not known yet: every message leaves
// once in each format, and the node takes the one it reads.
constexpr int32_t kNewerVersion = 4;
constexpr int32_t kOlderVersion = 3;

}  // namespace

bool SerialHandler::SelectsStream(const std::wstring& deviceName) {
  std::wstring lowered = deviceName;
  utils::toLower(lowered);
  // Only the beginning counts: these adapters' drivers are driven through
  // the stream with the configured line settings.
  return utils::hasPrefix(lowered, std::wstring(L"usb serial port")) ||
         utils::hasPrefix(lowered, std::wstring(L"ft232r usb uart"));
}

SerialHandler::SerialHandler(const ConnectionSettings& s)
    : Link(s, SourceKind::Serial),
      serialIo(AsyncThread::GetIOContext(AsyncThread::Serial)),
      writeStrand(boost::asio::make_strand(serialIo)),
      receiveLoop(
          [this](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t version) {
            lastVersion = version;
            owner().ParseFastMAC4(buffer, start, end);
          }),
      writeRetryTimer(serialIo) {}

SerialHandler::LinkConfig SerialHandler::config() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return LinkConfig{settings.LinkOr<SerialSettings>(), settings.reconnectInterval,
                    settings.paddingMultiple};
}

bool SerialHandler::IsPortOpen() const { return portOpen(); }

size_t SerialHandler::QueuedBytes() const {
  // With no thread left to run the strand nothing touches the queue.
  if (writeStrand.running_in_this_thread() || serialIo.stopped()) return writeQueue.size();
  std::promise<size_t> size;
  std::future<size_t> answer = size.get_future();
  boost::asio::post(writeStrand, [this, &size] { size.set_value(writeQueue.size()); });
  return answer.get();
}

// ---- opening and closing ----

void SerialHandler::Connect(bool reportErrors) {
  // One Connect too many (a timer one late) while the link reads: it is open
  // and bound since the Connect that started the reader, and taking linkLock
  // now would drop what the reader hands on meanwhile.
  if (reading()) return;
  // Readers that ended (or are ending) go first; one of them may still be
  // inside its own Disconnect, waiting for linkLock.
  joinStoppedReaders();
  const LinkConfig c = config();
  std::string failure;
  {
    std::lock_guard<std::mutex> link(linkLock);
    // A validator bound to a link closed for good would keep it alive.
    if (owner().IsClosing()) return;
    if (!IsPortOpen()) {
      try {
        const bool open = openPort(c.serial);
        owner().PostStatusUpdate(open, L"opened");
      } catch (const std::exception& e) {
        failure = e.what();
        if (failure.empty()) failure = "open failed";
        dropPort();
      }
    }
    if (failure.empty()) {
      owner().BindValidation();
      startReceiving();
    }
  }
  if (failure.empty()) {
    // With linkLock released: a reader that handed on while Connect still
    // held it would see its bytes dropped.
    receivingStarted();
    return;
  }
  // Outside linkLock: a reopen runs Disconnect.
  if (!reportErrors && c.reconnectInterval != 0) {
    owner().TimedReOpen();
  } else {
    owner().PostStatusUpdate(false, utils::str2wstr(failure));
  }
}

void SerialHandler::Disconnect(bool notify) {
  {
    std::lock_guard<std::mutex> link(linkLock);
    const LinkConfig c = config();
    // The reader hands nothing on from here, and its wait ends now.
    stopReceiving();
    const bool exists = portExists();
    std::wstring error;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      error = lastError;
    }
    const bool report = notify && (exists || c.reconnectInterval != 0);
    owner().Teardown(report, error);
    cancelWriteRetry();
    // The port objects stay, closed: a reopen replaces them. The write
    // queue, the receive buffer and the last version stay too. Logged once
    // closed, so whoever reads the line finds the port refusing messages.
    closePort();
    if (exists) VM_LOG(1, "Stopping serial " << owner().GetName());
  }
  joinStoppedReaders();
}

bool SerialHandler::UpdateSettings(const ConnectionSettings& newSettings) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    const SerialSettings& old = settings.LinkOr<SerialSettings>();
    const SerialSettings& now = newSettings.LinkOr<SerialSettings>();
    changed = old.baudrate != now.baudrate || old.flowControl != now.flowControl;
    settings = newSettings;
  }
  if (!portExists()) {
    // Never opened, or the last open failed: try again.
    owner().TimedReOpen();
  } else if (changed && IsPortOpen()) {
    // The line settings take effect only when the port is opened.
    owner().TimedReOpen();
  }
  return true;
}

// ---- the own port ----

SerialPortLink::SerialPortLink(const ConnectionSettings& s) : SerialHandler(s) {}

SerialPortLink::~SerialPortLink() {
  // No lock: no Connect or Disconnect runs any more, and the readers never
  // touch their slots.
  releasePendingStart();
  std::vector<Reader> left;
  left.swap(stoppedReaders);
  if (activeReader.thread.joinable()) left.push_back(std::move(activeReader));
  for (Reader& reader : left) {
    if (!reader.thread.joinable()) continue;
    if (reader.thread.get_id() == std::this_thread::get_id()) {
      // The last owner let go on the reader itself, which is returning from
      // its last callback: it cannot join itself, and nothing of the link is
      // touched by it any more. "Serial" joins it once it has returned.
      VM_LOG(-1, "Error stopping readThread");
    }
    AsyncThread::JoinOnSerial(std::move(reader.thread));
  }
}

std::shared_ptr<SerialPort> SerialPortLink::currentPort() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return serialPort;
}

bool SerialPortLink::portExists() const { return static_cast<bool>(currentPort()); }

bool SerialPortLink::portOpen() const {
  const auto port = currentPort();
  return port && port->isOpen();
}

bool SerialPortLink::openPort(const SerialSettings& serial) {
  auto port = std::make_shared<SerialPort>(serial.device);
  const bool open = port->isOpen();
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    serialPort.swap(port);
  }
  // The old, closed port goes with `port` here, or with the last write or
  // read still holding it.
  return open;
}

void SerialPortLink::dropPort() {
  std::shared_ptr<SerialPort> old;
  std::lock_guard<std::mutex> lock(stateMutex);
  old.swap(serialPort);
}

void SerialPortLink::startReceiving() {
  if (activeReader.thread.joinable()) {
    if (!activeReader.stop->load()) return;  // still reading: it goes on
    stoppedReaders.push_back(std::move(activeReader));
  }
  const auto port = currentPort();
  if (!port) return;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  const uint64_t number = ++readersStarted;
  liveReader->store(number);
  auto go = std::make_shared<std::promise<void>>();
  std::shared_future<void> started = go->get_future().share();
  // A plain pointer: Disconnect joins the reader before the link can go.
  activeReader.thread = std::thread([this, port, stop, live = liveReader, number, started] {
    utils::nameThisThread(L"read " + config().serial.device);
    // Nothing is read before the Connect that starts this reader has let
    // linkLock go (or a Disconnect has stopped it).
    started.wait();
    readLoop(port, stop);
    // Through its own reference: the link may be gone by now. A reader
    // started since keeps its number.
    uint64_t mine = number;
    live->compare_exchange_strong(mine, 0);
  });
  activeReader.stop = std::move(stop);
  pendingStart = std::move(go);
}

void SerialPortLink::receivingStarted() {
  std::shared_ptr<std::promise<void>> go;
  {
    // The reader it releases waits for this, so it tries no lock meanwhile.
    std::lock_guard<std::mutex> lock(linkLock);
    go.swap(pendingStart);
  }
  if (go) go->set_value();
}

void SerialPortLink::releasePendingStart() {
  if (pendingStart) {
    pendingStart->set_value();
    pendingStart.reset();
  }
}

bool SerialPortLink::reading() const { return liveReader->load() != 0; }

void SerialPortLink::stopReader() {
  liveReader->store(0);
  if (activeReader.thread.joinable()) {
    activeReader.stop->store(true);
    stoppedReaders.push_back(std::move(activeReader));
  }
  releasePendingStart();  // one still waiting for its start sees its stop at once
}

void SerialPortLink::stopReceiving() {
  stopReader();
  if (const auto port = currentPort()) port->interruptRead();
}

void SerialPortLink::closePort() {
  if (const auto port = currentPort()) port->close();
}

void SerialPortLink::joinStoppedReaders() {
  std::vector<Reader> ended;
  {
    // Only to take the slots: the joins below run with no lock of the link.
    std::lock_guard<std::mutex> lock(linkLock);
    for (auto it = stoppedReaders.begin(); it != stoppedReaders.end();) {
      if (it->thread.get_id() == std::this_thread::get_id()) {
        // The reader's own Disconnect (a reopen after a read failure): it
        // ends as soon as its read callback returns; the next Connect or
        // Disconnect joins it.
        VM_LOG(-1, "Error stopping readThread");
        ++it;
      } else {
        ended.push_back(std::move(*it));
        it = stoppedReaders.erase(it);
      }
    }
  }
  for (Reader& reader : ended) {
    if (reader.thread.joinable()) reader.thread.join();
  }
}

void SerialPortLink::readLoop(const std::shared_ptr<SerialPort>& port,
                              const std::shared_ptr<std::atomic<bool>>& stop) {
  std::vector<uint8_t> buffer(SerialPort::kReadSize);
  std::vector<uint8_t> received;
  bool handing = true;
  while (handing && !stop->load() && port->isOpen()) {
    const int32_t n = port->read(buffer.data());
    // A Disconnect of the link closed or interrupted the port: nothing of
    // this read is handed on, least of all its error.
    if (stop->load()) break;
    if (n < 0) {
      handing = HandleIncoming({}, boost::asio::error::make_error_code(boost::asio::error::eof));
    } else if (n > 0) {
      received.assign(buffer.begin(), buffer.begin() + n);
      handing = HandleIncoming(received, ErrorCode());
    }
  }
  if (handing && !stop->load()) VM_LOG(0, "StartReading: Serial is not open");
  stop->store(true);  // ended: the next Connect starts a new reader
}

int64_t SerialPortLink::writeSome(const std::vector<uint8_t>& queue) {
  const auto port = currentPort();
  if (!port) return -1;
  // On the loop: no waiting for a slow line; the retry writes the rest as
  // the device takes it.
  return port->writeAvailable(queue.data(), queue.size());
}

// ---- the stream ----

SerialStreamLink::SerialStreamLink(const ConnectionSettings& s)
    : SerialHandler(s), readTimer(AsyncThread::GetIOContext(AsyncThread::Serial)) {}

SerialStreamLink::~SerialStreamLink() {
  std::lock_guard<std::mutex> lock(linkLock);
  readTimer.cancel();
}

std::shared_ptr<serial_AsyncStream> SerialStreamLink::currentStream() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return serialStream;
}

bool SerialStreamLink::portExists() const { return static_cast<bool>(currentStream()); }

bool SerialStreamLink::portOpen() const {
  // The stream's own lock is taken with the state lock let go.
  const auto stream = currentStream();
  return stream && stream->isOpen();
}

bool SerialStreamLink::openPort(const SerialSettings& serial) {
  auto stream =
      std::make_shared<serial_AsyncStream>(AsyncThread::GetIOContext(AsyncThread::Serial), serial);
  const bool open = stream->isOpen();
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    serialStream.swap(stream);
  }
  return open;
}

void SerialStreamLink::dropPort() {
  std::shared_ptr<serial_AsyncStream> old;
  std::lock_guard<std::mutex> lock(stateMutex);
  old.swap(serialStream);
}

void SerialStreamLink::startReceiving() {
  // The first read starts on the "Serial" thread once Connect returns.
  readTimer.expires_at(TimerClock::now());
  readTimer.async_wait(
      [link = selfAs<SerialStreamLink>()](const ErrorCode& error) { link->StartReading(error); });
}

void SerialStreamLink::closePort() {
  readTimer.cancel();
  if (const auto stream = currentStream()) stream->stop();
}

void SerialStreamLink::StartReading(const ErrorCode& error) {
  if (error) {
    VM_LOG(0, "StartReading: error=" << error.message());
    return;
  }
  const auto stream = currentStream();
  if (stream && stream->isOpen()) {
    // False while a read is in flight: that read's completion goes on.
    stream->read(StreamCallback(selfLink(), &SerialHandler::HandleIncoming), SerialPort::kReadSize);
    return;
  }
  VM_LOG(0, "StartReading: Serial is not open");
}

void SerialStreamLink::afterReceive() {
  // The timer expired at connect: the next read starts on the "Serial"
  // thread as soon as this completion returns.
  readTimer.async_wait([link = selfAs<SerialStreamLink>()](const ErrorCode& waitError) {
    link->StartReading(waitError);
  });
}

int64_t SerialStreamLink::writeSome(const std::vector<uint8_t>& queue) {
  const auto stream = currentStream();
  if (!stream) return -1;
  try {
    // The stream copies everything or nothing (a write still in flight).
    return stream->write(StreamCallback(selfLink(), &SerialHandler::HandleIncoming), queue)
               ? static_cast<int64_t>(queue.size())
               : 0;
  } catch (const std::exception& e) {
    VM_LOG(0, "WriteBytes: port=" << owner().GetName() << ", exception=" << e.what());
    return -1;
  }
}

// ---- receiving ----

bool SerialHandler::HandleIncoming(const std::vector<uint8_t>& bytes, const ErrorCode& error) {
  if (error) {
    VM_LOG(0, "error=" << error.message());
    // Removed: the registry closes the link, whose disconnect reports
    // lastError.
    owner().HandleReadError(error, [this, &error] {
      std::lock_guard<std::mutex> lock(stateMutex);
      lastError = utils::str2wstr(error.message());
    });
    return false;
  }
  // While a Disconnect runs the bytes are dropped and reading stops.
  return owner().PassReceiveGate(linkLock, [this, &bytes] {
    receiveLoop.Receive(bytes);
    afterReceive();
    return true;
  });
}

// ---- sending ----

bool SerialHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                                 const std::vector<uint8_t>& payload) {
  if (!headers) {
    VM_LOG(0, "WriteMessage: HeaderMap=nullptr");
    return false;
  }
  if (!IsPortOpen()) {
    VM_LOG(0, "Write: " << owner().GetName() << " not open");
    return false;
  }
  const auto forced = static_cast<int32_t>(config().serial.forcedProtocolVersion);
  const int32_t heard = lastVersion.load();
  const int32_t version = forced != -1 ? forced : heard;
  if (version != -1) return QueueFrame(headers, payload, version);
  const bool newer = QueueFrame(headers, payload, kNewerVersion);
  const bool older = QueueFrame(headers, payload, kOlderVersion);
  return newer || older;
}

bool SerialHandler::QueueFrame(const std::shared_ptr<HeaderMap>& headers,
                               const std::vector<uint8_t>& payload, int32_t version) {
  std::vector<uint8_t> frame =
      SerialHeader::Create(headers, payload, config().paddingMultiple, version);
  if (frame.empty()) return false;  // too long for this version; logged by Create
  if (serialIo.stopped()) {
    // No loop runs the strand any more, so nothing else writes: here.
    queueAndWrite(frame);
    return true;
  }
  // The sender goes on at once: the strand writes the frames in the order
  // they were handed over, each whole.
  boost::asio::post(writeStrand,
                    [link = selfLink(), frame = std::move(frame)] { link->queueAndWrite(frame); });
  return true;
}

void SerialHandler::queueAndWrite(const std::vector<uint8_t>& frame) {
  writeQueue.insert(writeQueue.end(), frame.begin(), frame.end());
  // While a retry is pending the port took nothing more or a write is in
  // flight: the retry carries these bytes too. Trying again for every frame
  // would only cost the loop a refused write each, and senders faster than
  // the port would keep it busy with nothing but those.
  if (retryPending) return;
  writeQueued();
}

void SerialHandler::WriteBytes(const ErrorCode& error) {
  retryPending = false;
  if (error) {
    VM_LOG(1, "WriteBytes: port=" << owner().GetName() << ", error=" << error.message());
    return;
  }
  writeQueued();
}

void SerialHandler::armWriteRetry() {
  retryPending = true;
  writeRetryTimer.expires_after(kWriteRetry);
  writeRetryTimer.async_wait(boost::asio::bind_executor(
      writeStrand, [link = selfLink()](const ErrorCode& error) { link->WriteBytes(error); }));
}

void SerialHandler::cancelWriteRetry() {
  // A link whose connection is going has nothing on the strand any more
  // (everything there holds the connection): its timer is cancelled here.
  const auto link = weakSelfAs<SerialHandler>().lock();
  if (!link) {
    writeRetryTimer.cancel();
    return;
  }
  boost::asio::post(writeStrand, [link] { link->writeRetryTimer.cancel(); });
}

void SerialHandler::writeQueued() {
  if (writeQueue.empty()) {
    VM_LOG(1, "WriteBytes: port=" << owner().GetName() << ", queue is empty");
    return;
  }
  VM_LOG(2, "WriteBytes: size=" << writeQueue.size());
  if (!portOpen()) {
    VM_LOG(0, "WriteBytes: port=" << owner().GetName() << ", serial is closed");
    return;  // the bytes stay queued for the port's reopen
  }
  const int64_t n = writeSome(writeQueue);
  if (n < 0) {
    VM_LOG(1,
           "WriteBytes: port=" << owner().GetName() << ", still a write pending, retrying later");
    armWriteRetry();
    return;
  }
  VM_LOG(1, "WriteBytes: port=" << owner().GetName() << ", written:"
                                << utils::toHexString(writeQueue, static_cast<size_t>(n)));
  writeQueue.erase(writeQueue.begin(), writeQueue.begin() + static_cast<std::ptrdiff_t>(n));
  if (!writeQueue.empty()) {
    // What is left (a partial write, or a write refused while another was
    // in flight: the second format's copy of a message) goes out with the
    // retry, not only with whatever message comes next.
    VM_LOG(1,
           "WriteBytes: port=" << owner().GetName() << ", still a write pending, retrying later");
    armWriteRetry();
  }
}

}  // namespace velmora
