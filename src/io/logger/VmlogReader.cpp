#include "io/logger/VmlogReader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "data/BinaryReader.h"
#include "data/DataBuffer.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// A synchronous read reserves room for the samples asked for, but no more
// than this per node: the count comes from the caller.
constexpr uint32_t kVmlogMaxReserve = 10000;

// No lock: both hooks are seams of the current context (io/Context.h), set
// only as a context becomes current or ends, when no other call into the
// library is in flight and its "Replay" thread has been joined, and
// unchanged in between.
VmlogReader::TransformFactory transformFactory;
VmlogReader::WaitObserver waitObserver;

std::shared_ptr<FlashFileTransform> makeTransform(std::shared_ptr<TransformSample> transformer) {
  if (transformFactory) {
    return transformFactory(std::move(transformer));
  }
  // Stored payloads are decoded as conversions decode them, samples included.
  return std::make_shared<LogSourceTransform>(std::move(transformer), LogDecoding::GetCurrent());
}

}  // namespace

struct VmlogReader::Record {
  uint32_t nodeID = 0;
  bool sourceInfoOnly = false;
  std::shared_ptr<std::vector<Sample>> samples;
  std::shared_ptr<std::vector<VelmoraConfig>> configs;
  std::shared_ptr<std::vector<VelmoraCommands>> commands;
  std::shared_ptr<ServiceResponse> serviceResponse;
};

void VmlogReader::SetTransformFactory(TransformFactory factory) {
  transformFactory = std::move(factory);
}

void VmlogReader::SetWaitObserver(WaitObserver observer) { waitObserver = std::move(observer); }

VmlogReader::VmlogReader(const LogReaderSettings& settings)
    : LogReader(settings), currentNodeID(validateSettings.nodeID) {
  VM_LOG(1, "Reading samples from file " << logfile);
  if (logfile.empty()) {
    VM_LOG(0, "Log filename is empty");
    throw std::runtime_error("Log filename is empty");
  }
  recordTransform = makeTransform(currentTransformer());
  // The strict check throws "No VMLOG file format." for a file without the
  // magic; the registry then drops the replay.
  fileReader = std::make_shared<BinaryReader>(logfile, validateSettings.validateHeader);
}

VmlogReader::~VmlogReader() { shutdown(); }

bool VmlogReader::readRecord(Record& record) {
  if (!fileReader || !recordTransform) {
    return false;
  }
  uint64_t skipped = 0;
  if (!fileReader->ReadSegment(buffer, false, skipped)) {
    return false;
  }
  if (skipped != 0) {
    VM_LOG(1, "skipped " << skipped << " damaged bytes");
  }
  const FlashFile parsed(buffer, 0, *recordTransform, currentNodeID);
  record.nodeID = parsed.nodeID;
  record.samples = parsed.samples;
  record.configs = parsed.configs;
  record.commands = parsed.commands;
  record.serviceResponse = parsed.serviceResponse;
  if (parsed.sourceInfo) {
    std::lock_guard<std::mutex> lock(leafLock);
    sourceInfo = *parsed.sourceInfo;
  }
  record.sourceInfoOnly = parsed.sourceInfo && parsed.samples->empty() && parsed.configs->empty() &&
                          parsed.commands->empty();
  currentNodeID = parsed.nodeID;
  return true;
}

uint32_t VmlogReader::computeProgress() const {
  const uint64_t size = fileReader ? fileReader->GetSize() : 0;
  if (size == 0) {
    return 100;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(100, fileReader->GetPosition() * 100 / size));
}

void VmlogReader::waitPerSample(uint32_t milliseconds) {
  if (waitObserver) waitObserver(milliseconds);
  // In steps of at most 10 ms, as a bound on how long an update or a removal
  // waits for this tick; interruptWait also wakes the step at once. The leaf
  // lock is held only to look at the flag: the wait releases it.
  std::unique_lock<std::mutex> lock(leafLock);
  while (milliseconds > 0 && !interruptRequested) {
    const uint32_t step = std::min<uint32_t>(milliseconds, 10);
    waitWake.wait_for(lock, std::chrono::milliseconds(step),
                      [this] { return interruptRequested.load(); });
    milliseconds -= step;
  }
}

bool VmlogReader::scheduleRead() {
  if (!autoRead || finished) {
    return false;
  }
  uint32_t t = tickInterval;
  // Samples delivered without a wait are made up for by one extra pause once
  // more than 10 ms worth has gathered.
  if (t != 0 && static_cast<int64_t>(lag) > static_cast<int64_t>(batchSize) * 10 / t) {
    t += 10;
    lag = 0;
  }
  armReadTimer(t);
  return true;
}

void VmlogReader::readHandler(const boost::system::error_code& error) {
  if (error) {
    VM_LOG(1, "Aborted, " << error.message());
    return;
  }
  std::lock_guard<std::mutex> lock(readerMutex);
  if (finished) {
    VM_LOG(0, "Stopped, error=" << error.message());
    return;
  }
  try {
    const uint32_t perSample = batchSize == 0 ? 0 : tickInterval / batchSize;
    int64_t n = 0;
    while (n < static_cast<int64_t>(batchSize)) {
      Record record;
      if (!readRecord(record)) {
        VM_LOG(0, "End of file");
        Stop(false);
        return;
      }
      const auto& samples = *record.samples;
      n += static_cast<int64_t>(samples.size());
      if (record.nodeID == 0 || record.sourceInfoOnly) {
        continue;
      }
      int64_t excess = n - static_cast<int64_t>(batchSize);
      if (perSample == 0 && excess >= 1) {
        lag = static_cast<int32_t>(
            std::min<int64_t>(lag + excess, std::numeric_limits<int32_t>::max()));
        excess = 0;
      }
      for (size_t i = 0; i < samples.size(); ++i) {
        if (i > 0 && excess > 0) {
          waitPerSample(perSample);
          --excess;
        }
        DataBuffer::Receive(portName, record.nodeID, samples[i]);
      }
      if (record.serviceResponse) {
        notifyServiceResponse(record.nodeID, record.serviceResponse);
      }
      notifyReceived(record.nodeID, record.configs, record.commands, record.samples);
    }
    updateProgress(computeProgress(), true);
    interruptRequested = false;
    scheduleRead();
  } catch (const std::exception& e) {
    VM_LOG(0, "read error=" << e.what());
    Stop(false);
  }
}

LogReader::SampleMap VmlogReader::getSamples(uint32_t count) {
  // readerMutex separates the read from a last tick still running after
  // autoRead was switched off, and from a second synchronous reader.
  std::lock_guard<std::mutex> lock(readerMutex);
  if (autoRead) {
    VM_LOG(0, "VmlogReader::getSamples file is already read asynchronously");
    throw std::runtime_error("VmlogReader::getSamples file is already read asynchronously");
  }
  SampleMap result;
  uint64_t collected = 0;
  try {
    while (collected < count) {
      Record record;
      if (!readRecord(record)) {
        VM_LOG(0, "End of file");
        Stop(false);
        break;
      }
      if (record.nodeID == 0) {
        continue;
      }
      auto [entry, created] = result.try_emplace(record.nodeID);
      if (created) entry->second.reserve(std::min(count, kVmlogMaxReserve));
      entry->second.insert(entry->second.end(), record.samples->begin(), record.samples->end());
      collected += record.samples->size();
      updateProgress(computeProgress(), false);
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "Read error=" << e.what());
    Stop(false);
  }
  return result;
}

LogWriterSourceInfo VmlogReader::getFileSourceInfo() {
  std::lock_guard<std::mutex> lock(leafLock);
  return sourceInfo;
}

void VmlogReader::Stop(bool releaseTransformer) {
  progress = 100;
  cancelReadTimer();
  // Finished before "stopped" goes out: a listener woken by it that asks
  // whether the replay is active must hear that it is not.
  finished = true;
  if (fileReader) {
    VM_LOG(0, "Stopping VmlogReader " << logfile);
    fileReader.reset();
    notifyProgress(100);
    notifyStatus(false, L"stopped");
  }
  if (releaseTransformer) {
    // The record transform holds the transformer too.
    recordTransform.reset();
    LogReader::releaseTransformer();
  }
}

bool VmlogReader::isFinished() const { return finished; }

void VmlogReader::interruptWait() {
  {
    std::lock_guard<std::mutex> lock(leafLock);
    interruptRequested = true;
  }
  waitWake.notify_all();
}

}  // namespace velmora
