#include "io/logger/V3DLogWriter.h"

#include <cmath>
#include <exception>

#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/FileExists.h"
#include "io/logger/LogTextNumbers.h"

namespace velmora {

namespace {

// Distinct sample times held back after each sample.
constexpr size_t kPendingRows = 1000;

}  // namespace

bool V3DLogWriter::TimeOrder::operator()(double a, double b) const {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

V3DLogWriter::V3DLogWriter(const LogWriterSettings& settings, const std::wstring& source,
                           std::shared_ptr<const LogColumnsSource> lookup)
    : LogWriter(settings, source, std::move(lookup)),
      emptyText(utils::wstr2str(settings.v3dSettings.emptyValue)) {}

V3DLogWriter::~V3DLogWriter() {
  try {
    Close();
  } catch (const std::exception& e) {
    // Nothing may leave a destructor.
    VM_LOG(0, "closing the V3D log of " << GetSourceName() << " failed: " << e);
  }
}

bool V3DLogWriter::IsValid() { return true; }

void V3DLogWriter::ReceivedSample(uint32_t node, const Sample& sample) {
  if (!fileSettings.enableLogging || fileSettings.logfile.empty() || closed) {
    return;
  }
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    VM_LOG(0, "mutex already locked");
    return;
  }
  if (!HasOpenFile()) {
    if (!OpenHeaderFile()) {
      return;  // no name could be formed; the next sample tries again
    }
    WriteHeader(node);
  }
  pendingRows[sample.timestamp][node] = sample;
  WriteRows(false);
}

void V3DLogWriter::WriteHeader(uint32_t node) {
  const auto source = SourceLookup();
  nodes.clear();
  if (source) {
    for (const uint32_t id : source->GetNodeIDs(sourceName)) {
      nodes.emplace_back(id, source->GetDeviceInfo(sourceName, id).GetNodeID());
    }
    sampleRate =
        source->GetSamplingFrequency(sourceName, node, ConfigType::GlobalSamplingConfig, 0, -1);
  } else {
    sampleRate = -1.0;
  }

  const LogWriterV3DSettings& v = v3dSettings;
  const LogColumns& c = v.columns;
  std::vector<std::pair<std::string, const char*>> columns;
  if (v.enablePointRate) columns.emplace_back("TIME", "FRAME_NUMBERS");
  if (v.enableAnalogRate) columns.emplace_back("ANALOGTIME", "FRAME_NUMBERS");
  columns.emplace_back("timestamp", "ANALOG");
  for (const auto& [id, reported] : nodes) {
    const std::string suffix = "_" + std::to_string(reported);
    auto add = [&](std::initializer_list<const char*> names) {
      for (const char* n : names) columns.emplace_back(n + suffix, "ANALOG");
    };
    auto numbered = [&](const char* prefix, int32_t count) {
      for (int32_t i = 1; i <= count; ++i) {
        columns.emplace_back(prefix + std::to_string(i) + suffix, "ANALOG");
      }
    };
    if (c.seqNrSlotIndex) add({"seqNr", "slot", "index"});
    if (c.nodeID) add({"node-id"});
    if (c.lostSamples) add({"lostSamples"});
    if (c.accelerometer) add({"ax", "ay", "az"});
    if (c.compass) add({"cx", "cy", "cz"});
    if (c.gyroscope) add({"gx", "gy", "gz"});
    if (c.rssi) add({"rssi"});
    if (c.rtc) add({"rtc"});
    if (c.HasQuaternion()) add({"quat1", "quat2", "quat3", "quat4"});
    if (c.HasEuler()) add({"roll", "pitch", "yaw"});
    numbered("adc", c.adc);
    if (c.status) add({"cpuTemp", "bat", "extIn"});
    if (c.accelerometerHighG) add({"ax-hg", "ay-hg", "az-hg"});
    if (c.pressure) add({"pressure"});
    if (c.temperature) add({"temp"});
    numbered("ima", c.ima);
    numbered("io", c.io);
    numbered("custom", c.custom);
  }

  const std::string owner = utils::wstr2str(v.owner);
  std::string lines[5];
  lines[4] = "ITEM";
  for (const auto& [name, type] : columns) {
    lines[0] += separator + owner;
    lines[1] += separator + name;
    lines[2] += separator + type;
    lines[3] += separator + "ORIGINAL";
    lines[4] += separator + "0";
  }
  std::string header;
  for (const auto& line : lines) header += line + "\n";
  (*streams[0]) << header;
}

void V3DLogWriter::Cell(std::string& row, const std::string& text) {
  row += separator;
  row += text;
}

void V3DLogWriter::Number(std::string& row, bool present, double value) {
  Cell(row, present ? logtext::general(value) : emptyText);
}

void V3DLogWriter::Unsigned(std::string& row, uint64_t value) { Cell(row, std::to_string(value)); }

void V3DLogWriter::WriteRows(bool flush) {
  const auto stream = streams.find(0);
  if (stream == streams.end() || !stream->second) {
    return;
  }
  const LogWriterV3DSettings& v = v3dSettings;
  // Without a known rate (the source has no configuration of the node) the
  // rate columns stay empty rather than counting backwards.
  const bool rateKnown = std::isfinite(sampleRate) && sampleRate > 0;
  rowBuffer.clear();
  while (pendingRows.size() > kPendingRows || (flush && !pendingRows.empty())) {
    const auto first = pendingRows.begin();
    rowBuffer += std::to_string(frameNumber);
    if (v.enablePointRate) {
      Number(rowBuffer, rateKnown, frameNumber / sampleRate + v.pointRateStartTime);
    }
    if (v.enableAnalogRate) {
      Number(rowBuffer, rateKnown, frameNumber / sampleRate + v.analogRateStartTime);
    }
    Number(rowBuffer, true, first->first);
    for (const auto& [node, reported] : nodes) {
      const auto own = first->second.find(node);
      const Sample* chosen = own == first->second.end() ? nullptr : &own->second;
      if (v.usePrevious) {
        if (chosen != nullptr) {
          Sample& previous = previousSamples[node];
          previous.Merge(*chosen);
          chosen = &previous;
        } else if (const auto it = previousSamples.find(node); it != previousSamples.end()) {
          chosen = &it->second;
        }
      }
      AppendNodeColumns(rowBuffer, node, reported, chosen);
    }
    rowBuffer += '\n';
    ++frameNumber;
    pendingRows.erase(first);
  }
  if (!rowBuffer.empty()) {
    stream->second->write(rowBuffer.data(), static_cast<std::streamsize>(rowBuffer.size()));
  }
}

void V3DLogWriter::AppendNodeColumns(std::string& row, uint32_t node, uint32_t reportedID,
                                     const Sample* sample) {
  const LogColumns& c = v3dSettings.columns;
  const bool has = sample != nullptr;
  const Sample empty;
  const Sample& s = has ? *sample : empty;
  auto triple = [&](bool present, const Vector3& v) {
    Number(row, has && present, v.x);
    Number(row, has && present, v.y);
    Number(row, has && present, v.z);
  };
  if (c.seqNrSlotIndex) {
    for (const uint32_t value : {s.seqNr, s.slot, s.index}) {
      if (has) {
        Unsigned(row, value);
      } else {
        Cell(row, emptyText);
      }
    }
  }
  if (c.nodeID) Unsigned(row, reportedID);  // also in a row without a sample of the node
  if (c.lostSamples) {
    if (has) {
      Unsigned(row, s.lostSamples);
    } else {
      Cell(row, emptyText);
    }
  }
  if (c.accelerometer) triple(s.hasAccelerometer, s.accelerometer);
  if (c.compass) triple(s.hasCompass, s.compass);
  if (c.gyroscope) triple(s.hasGyroscope, s.gyroscope);
  if (c.rssi) Number(row, has && s.hasRssi, s.rssi);
  if (c.rtc) {
    if (has && s.hasRtc) {
      Unsigned(row, s.rtc);
    } else {
      Cell(row, emptyText);
    }
  }
  if (c.HasQuaternion()) {
    for (const double q : {s.quaternion.w, s.quaternion.x, s.quaternion.y, s.quaternion.z}) {
      Number(row, has && s.hasQuaternion, q);
    }
  }
  if (c.HasEuler()) {
    for (const double e : {s.euler.roll, s.euler.pitch, s.euler.yaw}) {
      Number(row, has && s.hasEuler, e);
    }
  }
  for (int32_t i = 1; i <= c.adc; ++i) {
    const auto it = s.adc.find(static_cast<uint32_t>(i));
    Number(row, has && it != s.adc.end(), it != s.adc.end() ? it->second : 0.0);
  }
  if (c.status) {
    for (const int32_t id : {2, 0, 4}) {
      const auto it = s.status.find(id);
      Number(row, has && it != s.status.end(), it != s.status.end() ? it->second.value : 0.0);
    }
  }
  if (c.accelerometerHighG) triple(s.hasAccelerometerHighG, s.accelerometerHighG);
  if (c.pressure) Number(row, has && s.hasPressure, s.pressure);
  if (c.temperature) Number(row, has && s.hasTemperature, s.temperature);
  for (int32_t i = 1; i <= c.ima; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    Number(row, has && k < s.ima.size(), k < s.ima.size() ? s.ima[k] : 0.0);
  }
  for (int32_t i = 1; i <= c.io; ++i) {
    const auto it = s.io.find(static_cast<uint32_t>(i - 1));
    Number(row, has && it != s.io.end(), it != s.io.end() ? it->second : 0.0);
  }
  if (c.custom > 0) {
    if (has && !s.custom.empty()) {
      AppendCustom(row, node, s);
    } else {
      for (int32_t i = 0; i < c.custom; ++i) Cell(row, emptyText);
    }
  }
}

void V3DLogWriter::AppendCustom(std::string& row, uint32_t node, const Sample& s) {
  const auto total = static_cast<uint64_t>(v3dSettings.columns.custom);
  uint64_t written = 0;
  const auto source = SourceLookup();
  const auto layouts =
      source ? source->GetCustomChannels(source->GetDeviceInfo(sourceName, node).serialNr)
             : std::map<uint32_t, Channel>();
  for (const auto& [number, layout] : layouts) {
    if (written >= total) break;
    uint64_t used = 0;
    const auto values = s.custom.find(number);
    if (values != s.custom.end()) {
      // All of the channel's values, also more than its layout names.
      for (const double value : values->second) {
        if (written >= total) break;
        Number(row, true, value);
        ++written;
        ++used;
      }
    }
    while (used < layout.nValues && written < total) {
      Cell(row, emptyText);
      ++written;
      ++used;
    }
  }
  while (written < total) {
    Cell(row, emptyText);
    ++written;
  }
}

void V3DLogWriter::Close() {
  if (closing_.exchange(true)) {
    return;
  }
  {
    // Waits for a sample being written: the pending rows are never lost.
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) {
      return;
    }
    WriteRows(true);
  }
  LogWriter::Close();
}

}  // namespace velmora
