// The CSV replay (see CSVLogReader.h); the legend and row parsing is in
// CSVLogReaderParse.cpp.

#include "io/logger/CSVLogReader.h"

#include <algorithm>
#include <stdexcept>

#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/DeviceInfo.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/DecompressedReader.h"
#include "io/logger/LogContext.h"

namespace velmora {

namespace {
// A synchronous read reserves room for the samples asked for, but no more
// than this per node: the count comes from the caller.
constexpr uint32_t kCSVMaxReserve = 10000;
}  // namespace

CSVLogReader::CSVLogReader(const LogReaderSettings& settings) : LogReader(settings) {
  VM_LOG(1, "Reading samples from file " << logfile);
  if (logfile.empty()) {
    VM_LOG(0, "CSVLogReader: log filename is empty");
    throw std::runtime_error("CSVLogReader: log filename is empty");
  }
  uint32_t style = 0;
  scanFile(style);
  // The rows phase starts again at the first line of the file.
  fileStream = std::make_shared<DecompressedReader>(logfile, std::ios_base::in);
  if (writeReplay) {
    createReplayWriter(style);
  }
}

CSVLogReader::~CSVLogReader() { shutdown(); }

uint32_t CSVLogReader::ComputeProgress(uint64_t linesRead, uint64_t totalLines) {
  if (totalLines == 0) {
    return linesRead == 0 ? 0 : 100;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(100, linesRead * 100 / totalLines));
}

void CSVLogReader::scanFile(uint32_t& style) {
  fileStream = std::make_shared<DecompressedReader>(logfile, std::ios_base::in);
  const std::shared_ptr<TransformSample> transformer = currentTransformer();
  uint32_t currentNode = 0;
  bool legend = false;
  while (fileStream->good()) {
    std::getline(*fileStream, line_);
    ++totalLines;
    // Once the legend is found the rest is only counted: comments after it
    // are not examined.
    if (legend) {
      continue;
    }
    legend = parseCSVHeader(line_, fileColumns);
    if (line_.empty() || line_[0] != '#') {
      continue;
    }
    std::string text = line_.substr(1);
    utils::trim(text);
    uint32_t rate = 0;
    if (utils::hasPrefix(text, std::string("Node "))) {
      uint32_t node = 0;
      if (parseUnsignedAfter(text, "Node ", node)) currentNode = node;
    } else if (utils::hasPrefix(text, std::string("Global:"))) {
      style = 1;
      if (!parseUnsignedAfter(text, "Sampling Rate: ", rate)) rate = 0;
    } else if (utils::hasPrefix(text, std::string("GlobalSamplingConfig"))) {
      style = 2;
      if (!parseUnsignedAfter(text, "--freq=", rate)) rate = 0;
    }
    // A "Gateway " block leaves the current node as it is, so its rate lines
    // count for the node before it.
    if (rate != 0 && currentNode != 0 && transformer) {
      auto global = std::make_shared<GlobalSamplingConfig>();
      global->freq = static_cast<uint16_t>(rate & 0xFFFF);
      auto config = std::make_shared<VelmoraConfig>();
      config->AddConfig(global);
      transformer->addConfig(currentNode, config);
    }
  }
  fileStream->Close();
  fileStream.reset();
}

void CSVLogReader::createReplayWriter(uint32_t style) {
  LogWriterSettings settings;
  settings.fileSettings = LogWriterFileSettings(true, logfile, ExistBehaviour::AutoNumber,
                                                L"-replay", LogFileType::ByName);
  LogColumns columns = fileColumns;
  columns.quaternionEuler = 3;
  settings.csvSettings = LogWriterCSVSettings(false, style, columns, false, false, true, true);
  // The copy knows the identities and rates of this replay's nodes, as its
  // transformer learns them: its rows carry their node IDs.
  replayWriter = std::make_shared<CSVLogWriter>(settings, portName,
                                                LogContext::Of(currentTransformer(), false));
}

uint32_t CSVLogReader::readSample(Sample& sample) {
  const std::shared_ptr<DecompressedReader> stream = fileStream;
  // The read after the last line finds the stream at its end: that is how
  // the end of the file shows.
  if (!stream || !stream->good()) {
    throw std::runtime_error("CSVLogReader::file stream dried up");
  }
  std::getline(*stream, line_);
  ++linesRead;
  return parseCSVLine(line_, sample, fileColumns, validateSettings.nodeID);
}

void CSVLogReader::registerNode(uint32_t nodeID) {
  if (std::find(knownNodes.begin(), knownNodes.end(), nodeID) != knownNodes.end()) {
    return;
  }
  if (const std::shared_ptr<TransformSample> transformer = currentTransformer()) {
    const auto hardware = static_cast<ServiceHardwareTypeID>(validateSettings.hardwareType);
    ServiceResponseGetSerialNr serialNr;
    serialNr.serialNr = DeviceInfo::ToSerialNr(hardware, nodeID);
    transformer->setSerialNr(nodeID, serialNr);
    if (validateSettings.hardwareType != 0) {
      transformer->setVersion(nodeID,
                              ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0));
    }
  }
  knownNodes.push_back(nodeID);
}

void CSVLogReader::prepareSample(uint32_t nodeID, Sample& sample) {
  // With a copy the orientation is computed anew for every row, so the copy
  // carries the recomputed orientation; otherwise a file's own quaternions
  // stay and only missing ones are computed.
  if ((!sample.hasQuaternion || writeReplay) && isOrientationEnabled()) {
    if (const auto engine = getOrientationAlgorithm(portName, nodeID, false)) {
      sample.SetQuaternion(engine->update(sample));
    }
  } else if (sample.hasQuaternion && !sample.hasEuler) {
    sample.UpdateEuler();
  }
}

void CSVLogReader::writeCopy(uint32_t nodeID, const Sample& sample) {
  if (writeReplay && replayWriter) {
    replayWriter->ReceivedSample(nodeID, sample);
  }
}

bool CSVLogReader::scheduleRead() {
  if (!autoRead || finished) {
    return false;
  }
  armReadTimer(tickInterval);
  return true;
}

void CSVLogReader::readHandler(const boost::system::error_code& error) {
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
    // A tick reads batchSize lines, with a sample or without, and never
    // waits; every sample goes out in a call of its own.
    for (uint32_t i = 0; i < batchSize; ++i) {
      Sample sample;
      const uint32_t node = readSample(sample);
      if (node == 0) {
        continue;
      }
      registerNode(node);
      prepareSample(node, sample);
      writeCopy(node, sample);
      auto samples = std::make_shared<std::vector<Sample>>(1, std::move(sample));
      notifyReceived(node, std::make_shared<std::vector<VelmoraConfig>>(),
                     std::make_shared<std::vector<VelmoraCommands>>(), samples);
      DataBuffer::Receive(portName, node, samples->front());
    }
    updateProgress(ComputeProgress(linesRead, totalLines), true);
    scheduleRead();
  } catch (const std::invalid_argument& e) {
    // A row that cannot be taken costs its tick, not the replay.
    VM_LOG(0, "Read error=" << e.what());
    scheduleRead();
  } catch (const std::exception& e) {
    // The end of the file ("file stream dried up") or a failure that leaves
    // the replay unable to go on.
    VM_LOG(0, "Read error=" << e.what());
    Stop(false);
  }
}

LogReader::SampleMap CSVLogReader::getSamples(uint32_t count) {
  // readerMutex separates the read from a last tick still running after
  // autoRead was switched off, and from a second synchronous reader.
  std::lock_guard<std::mutex> lock(readerMutex);
  if (autoRead) {
    VM_LOG(0, "CSVLogReader::getSamples file is already read asynchronously");
    throw std::runtime_error("CSVLogReader::getSamples file is already read asynchronously");
  }
  SampleMap result;
  uint32_t collected = 0;
  while (collected < count) {
    try {
      Sample sample;
      const uint32_t node = readSample(sample);
      if (node == 0) {
        continue;
      }
      registerNode(node);
      prepareSample(node, sample);
      auto [entry, created] = result.try_emplace(node);
      if (created) entry->second.reserve(std::min(count, kCSVMaxReserve));
      entry->second.push_back(std::move(sample));
      ++collected;
      writeCopy(node, entry->second.back());
      updateProgress(ComputeProgress(linesRead, totalLines), false);
    } catch (const std::invalid_argument& e) {
      VM_LOG(0, "Read error=" << e.what());
    } catch (const std::exception& e) {
      VM_LOG(0, "Read error=" << e.what());
      Stop(false);
      break;
    }
  }
  return result;
}

LogWriterSourceInfo CSVLogReader::getFileSourceInfo() { return LogWriterSourceInfo(); }

void CSVLogReader::Stop(bool releaseTransformer) {
  progress = 100;
  cancelReadTimer();
  // Finished before "stopped" goes out: a listener woken by it that asks
  // whether the replay is active must hear that it is not.
  finished = true;
  if (fileStream) {
    VM_LOG(0, "Stopping CSVLogReader " << logfile);
    fileStream->Close();
    fileStream.reset();
    notifyProgress(100);
    notifyStatus(false, L"stopped");
  }
  if (releaseTransformer) {
    LogReader::releaseTransformer();
  }
  // The copy's writer finishes its files as it goes.
  replayWriter.reset();
}

bool CSVLogReader::isFinished() const { return finished; }

void CSVLogReader::interruptWait() {}

}  // namespace velmora
