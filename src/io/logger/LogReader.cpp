#include "io/logger/LogReader.h"

#include <boost/asio/post.hpp>
#include <chrono>
#include <numeric>

#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/DeviceInfo.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/logger/ReplayRegistry.h"

namespace velmora {

LogReader::Pacing LogReader::ComputePacing(uint32_t readInterval) {
  if (readInterval == 0) {
    return {0, 1};
  }
  uint64_t r = readInterval / 10 * 10;
  if (r == 0) r = 1;
  const uint64_t g = std::gcd(r, uint64_t{1000});
  uint64_t period = r * 1000 / g;  // µs: the least common multiple of r and 1 ms
  uint64_t batch = period / r;
  constexpr uint64_t kSecond = 1000000;
  if (period > kSecond) {
    // Intervals above a second play one sample per tick of about a second.
    const uint64_t k = (period + kSecond - 1) / kSecond;
    batch /= k;
    period /= k;
  }
  if (batch == 0) batch = 1;
  return {static_cast<uint32_t>((period + 999) / 1000), static_cast<uint32_t>(batch)};
}

std::wstring LogReader::PortName(const std::wstring& name) {
  static const std::wstring kPrefix = L"log:";
  return utils::hasPrefix(name, kPrefix) ? name : kPrefix + name;
}

LogReader::LogReader(const LogReaderSettings& settings)
    : LogReaderSettings(settings),
      portName(PortName(settings.logfile)),
      leafLock(ReplayRegistry::Get().leafLock),
      readTimer(AsyncThread::GetIOContext(AsyncThread::Replay)) {
  {
    // Update, the one maker of readers, holds the name reserved: no listener
    // of it is added or removed meanwhile.
    const ReplayRegistry::ListenerSet taken = ReplayRegistry::Get().TakeListeners(logfile);
    std::lock_guard<std::mutex> own(leafLock);
    listeners.insert(taken.begin(), taken.end());
  }
  // No readerMutex here: the reader is not shared yet.
  setPacing();
  DataBuffer::SetBufferSize(portName, maxDataBuffer);

  auto created = std::make_shared<TransformSample>(portName, SourceKind::File);
  const uint32_t node = validateSettings.nodeID;
  const uint32_t hardware = validateSettings.hardwareType;
  // A file that names no node is replayed as the validation node, which
  // then needs an identity like any node of a live source.
  if (node != 0) {
    ServiceResponseGetSerialNr serialNr;
    serialNr.serialNr = DeviceInfo::ToSerialNr(static_cast<ServiceHardwareTypeID>(hardware), node);
    created->setSerialNr(node, serialNr);
    if (hardware != 0) {
      created->setVersion(node,
                          ServiceResponseGetVersion(static_cast<ServiceHardwareTypeID>(hardware),
                                                    ServiceRevisionTypeID::Rev0));
    }
  }
  {
    std::lock_guard<std::mutex> lock(leafLock);
    transformer = std::move(created);
  }
  notifyStatus(true, L"opening");
  notifyProgress(0);
}

LogReader::~LogReader() {
  VM_LOG(2, "Destructed with logfile=" << logfile);
  removeOrientationAlgorithms(portName);
  releaseTransformer();
}

void LogReader::setPacing() {
  const Pacing pacing = ComputePacing(readInterval);
  tickInterval = pacing.tickInterval;
  batchSize = pacing.batchSize;
}

void LogReader::insertListener(const std::shared_ptr<StreamListener>& listener) {
  std::lock_guard<std::mutex> lock(leafLock);
  listeners.insert(listener);
}

void LogReader::eraseListener(const std::shared_ptr<StreamListener>& listener) {
  // The entry leaves the set under the lock but is destroyed after it:
  // should the set hold the last reference, the listener's destructor may
  // take locks of its own, the leaf lock's other tables' included.
  decltype(listeners)::node_type erased;
  {
    std::lock_guard<std::mutex> lock(leafLock);
    erased = listeners.extract(listener);
  }
}

void LogReader::post(const std::function<void(const StreamListener&, const std::wstring&)>& call) {
  {
    // A replay nobody listens to starts no "Listen" thread.
    std::lock_guard<std::mutex> lock(leafLock);
    if (listeners.empty()) {
      return;
    }
  }
  // The loop is asked for outside the leaf lock: asking takes it (it may
  // start the thread).
  boost::asio::io_context& listen = AsyncThread::GetIOContext(AsyncThread::Listen);
  // Under the leaf lock, so that the calls of one replay are queued in the
  // order they were made and none is queued for a listener once its removal
  // returned. Queuing calls nothing of ours. The Listen loop runs them one
  // at a time in that order; a call holds what it needs, never the reader,
  // so it is made whatever becomes of the replay.
  std::lock_guard<std::mutex> lock(leafLock);
  for (const std::shared_ptr<StreamListener>& listener : listeners) {
    boost::asio::post(listen, [listener, port = portName, call]() {
      try {
        call(*listener, port);
      } catch (const std::exception& e) {
        // A failing listener must not keep the others of the loop waiting.
        VM_LOG(0, "listener of " << port << " failed: " << e.what());
      }
    });
  }
}

void LogReader::notifyStatus(bool isOpen, const std::wstring& text) {
  post([isOpen, text](const StreamListener& l, const std::wstring& port) {
    l.StatusUpdate(port, isOpen, text);
  });
}

void LogReader::notifyProgress(uint32_t percent) {
  post([percent](const StreamListener& l, const std::wstring& port) {
    l.ProgressUpdate(port, 0, ProgressUpdateType::Replay, static_cast<int>(percent), L"");
  });
}

void LogReader::notifyReceived(uint32_t nodeID, std::shared_ptr<std::vector<VelmoraConfig>> configs,
                               std::shared_ptr<std::vector<VelmoraCommands>> commands,
                               std::shared_ptr<std::vector<Sample>> samples) {
  post([nodeID, configs, commands, samples](const StreamListener& l, const std::wstring& port) {
    l.Received(port, nodeID, configs, commands, samples);
  });
}

void LogReader::notifyServiceResponse(uint32_t nodeID, std::shared_ptr<ServiceResponse> response) {
  post([nodeID, response](const StreamListener& l, const std::wstring& port) {
    l.ReceivedServiceResponse(port, nodeID, response);
  });
}

void LogReader::updateProgress(uint32_t percent, bool report) {
  const uint32_t before = progress.exchange(percent);
  if (report && before != percent) {
    notifyProgress(percent);
  }
}

std::shared_ptr<TransformSample> LogReader::currentTransformer() const {
  std::lock_guard<std::mutex> lock(leafLock);
  return transformer;
}

void LogReader::releaseTransformer() {
  std::shared_ptr<TransformSample> released;
  {
    std::lock_guard<std::mutex> lock(leafLock);
    released.swap(transformer);
  }
  // The transformer goes (stopping its validator) outside the leaf lock.
}

void LogReader::armReadTimer(uint32_t milliseconds) {
  readTimer.expires_after(std::chrono::milliseconds(milliseconds));
  readTimer.async_wait([weak = weak_from_this()](const boost::system::error_code& error) {
    if (const std::shared_ptr<LogReader> self = weak.lock()) {
      self->readHandler(error);
    } else {
      // The reader went before its tick ran (its destruction cancelled the
      // timer, or the tick was already due): nothing is left to read.
      VM_LOG(1, "Aborted, " << (error ? error.message() : std::string("reader destroyed")));
    }
  });
}

void LogReader::cancelReadTimer() { readTimer.cancel(); }

void LogReader::shutdown() {
  interruptWait();
  std::lock_guard<std::mutex> lock(readerMutex);
  Stop(true);
}

}  // namespace velmora
