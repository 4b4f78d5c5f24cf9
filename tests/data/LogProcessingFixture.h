#pragma once
// Shared pieces of the conversion and merge tests: a payload decoding with a
// tiny sample format of its own, a recorder of the progress reports, native
// logs written by the library's own writer, and the reading back of a log.
//
// Payload format of the test decoding: 0xA5, a count n, then n value bytes;
// each value v becomes one sample (accelerometer x = v, time v / 100 s); a
// payload beginning 0xEE throws.
// Frame counters: sequence number = index * 10 + phase, with a timing whose
// `valid` flag and samples per message the test sets.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/LongOperationHooks.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/VmlogWriter.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/TempDir.h"

namespace velmora::test {

constexpr uint8_t kSampleMarker = 0xA5;
// A payload the test decoding refuses with an exception.
constexpr uint8_t kUndecodable = 0xEE;

class TestDecoding : public LogDecoding {
public:
  struct Seen {
    std::wstring source;
    uint32_t node;
    uint64_t serialNr;  // the transformer's serial number of the node then
    bool hasVersion;
  };

  // Notes the node of each node data record.
  size_t parseData(TransformSample& t, std::span<const uint8_t> record, size_t start, size_t end,
                   const MessageOrigin& origin, std::vector<Sample>& samples,
                   std::vector<VelmoraConfig>&, std::vector<VelmoraCommands>&) const override {
    if (!origin.received) Note(t, origin.node);
    return Decode(record, start, end, samples);
  }
  uint32_t getLastSn(TransformSample&, uint32_t) const override { return lastSn; }
  TimingInfo getTimingInfo(TransformSample& t, uint32_t) const override {
    TimingInfo info;
    info.valid = timingValid && t.getName() != timingInvalidFor;
    return info;
  }
  uint32_t getSamplesPerMessage(TransformSample&, uint32_t) const override {
    return samplesPerMessage;
  }
  uint32_t sampleIndexToSn(int64_t index, uint8_t phase, const TimingInfo&) const override {
    return static_cast<uint32_t>(index * 10 + phase);
  }

  std::vector<Seen> TakeSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  bool timingValid = true;
  std::wstring timingInvalidFor;  // a source whose timing is never complete
  uint32_t samplesPerMessage = 0;
  uint32_t lastSn = 0;

private:
  static size_t Decode(std::span<const uint8_t> record, size_t start, size_t end,
                       std::vector<Sample>& samples) {
    if (end > start && record[start] == kUndecodable) {
      throw std::runtime_error("undecodable payload");
    }
    if (end - start < 2 || record[start] != kSampleMarker) return start;
    const size_t n = std::min<size_t>(record[start + 1], end - start - 2);
    for (size_t i = 0; i < n; ++i) {
      const double v = record[start + 2 + i];
      Sample& s = samples.emplace_back();
      s.SetAccelerometer(v, 0.0, 0.0);
      s.SetTimestamp(v / 100.0, true);
    }
    return start + 2 + n;
  }
  void Note(TransformSample& t, uint32_t node) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto version = t.getVersion(node);
    seen_.push_back({t.getName(), node, t.getSerialNr(node).serialNr,
                     version.hardwareID != ServiceResponseGetVersion().hardwareID});
  }
  mutable std::mutex mutex_;
  mutable std::vector<Seen> seen_;
};

// A context with the decoding for the scope's duration (support/ContextScope.h).
class DecodingScope {
public:
  explicit DecodingScope(std::shared_ptr<TestDecoding> d)
      : decoding(std::move(d)), scope(DecodingSeam(decoding)) {}
  std::shared_ptr<TestDecoding> decoding;

private:
  ContextScope scope;
};

struct Report {
  std::wstring port;
  ProgressUpdateType type;
  int value;
  std::wstring text;
  bool operator==(const Report&) const = default;
};

// Records every progress report while it exists, in a context of its own
// (support/ContextScope.h). `onReport` (optional) runs on the reporting
// thread before the report is recorded.
class ProgressRecorder {
public:
  ProgressRecorder() : scope(ProgressSeam(Hooks())) {}

  void SetOnReport(std::function<void(const Report&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onReport = std::move(hook);
  }
  // The reports of one port once its last one ("Finished." or "Aborted.")
  // came; fails the wait after a minute.
  std::vector<Report> WaitForEnd(const std::wstring& port) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::minutes(1), [&] { return EndedLocked(port); });
    return ForLocked(port);
  }
  // Waits, a minute at most, until the port made `count` end reports; how
  // many it made by then.
  size_t WaitForEnds(const std::wstring& port, size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::minutes(1), [&] { return EndsLocked(port) >= count; });
    return EndsLocked(port);
  }
  std::vector<Report> All() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }
  std::vector<Report> For(const std::wstring& port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ForLocked(port);
  }

private:
  LongOperationHooks Hooks() {
    LongOperationHooks hooks;
    hooks.progress = [this](const std::wstring& port, uint32_t, ProgressUpdateType type, int value,
                            const std::wstring& text) {
      std::function<void(const Report&)> hook;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = onReport;
      }
      const Report r{port, type, value, text};
      if (hook) hook(r);
      std::lock_guard<std::mutex> lock(mutex_);
      reports_.push_back(r);
      cv_.notify_all();
    };
    return hooks;
  }
  bool EndedLocked(const std::wstring& port) const { return EndsLocked(port) > 0; }
  size_t EndsLocked(const std::wstring& port) const {
    return static_cast<size_t>(
        std::count_if(reports_.begin(), reports_.end(), [&](const Report& r) {
          return r.port == port && (r.text == L"Finished." || r.text == L"Aborted.");
        }));
  }
  std::vector<Report> ForLocked(const std::wstring& port) const {
    std::vector<Report> out;
    for (const auto& r : reports_) {
      if (r.port == port) out.push_back(r);
    }
    return out;
  }
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Report> reports_;
  std::function<void(const Report&)> onReport;
  // Last: ending the context stops the jobs that report before the members
  // above go.
  ContextScope scope;
};

// Holds the thread that makes the first report with `text` inside that
// report (the recorder's hook) until Release or the hold's end: a test sees
// what holds while a job is between its end and its report.
class ReportHold {
public:
  ReportHold(ProgressRecorder& recorder, std::wstring text) : recorder_(recorder) {
    recorder_.SetOnReport([state = state_, text = std::move(text)](const Report& r) {
      if (r.text != text || state->held.exchange(true)) return;
      state->reached.set_value();
      state->released.wait();
    });
  }
  ~ReportHold() {
    Release();
    recorder_.SetOnReport(nullptr);
  }
  ReportHold(const ReportHold&) = delete;
  ReportHold& operator=(const ReportHold&) = delete;

  void WaitReached() { reached_.wait(); }
  void Release() {
    if (!state_->releasing.exchange(true)) state_->release.set_value();
  }

private:
  // Shared with the hook, which a reporting thread may still run as the
  // hold ends.
  struct State {
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    std::atomic<bool> releasing{false};
  };
  ProgressRecorder& recorder_;
  const std::shared_ptr<State> state_ = std::make_shared<State>();
  std::future<void> reached_ = state_->reached.get_future();
};

// Records of a native log.
inline std::vector<uint8_t> SampleRecord(uint32_t node, uint32_t sn,
                                         const std::vector<uint8_t>& values) {
  std::vector<uint8_t> payload{kSampleMarker, static_cast<uint8_t>(values.size())};
  payload.insert(payload.end(), values.begin(), values.end());
  return VmlogWriter::CreateMessageRecord(node, sn, false, payload);
}

inline VelmoraConfig SamplingConfig() {
  VelmoraConfig config;
  config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  return config;
}

// A configuration-file record of the node (type 4: container, node ID).
inline std::vector<uint8_t> ConfigRecord(uint32_t node) {
  std::vector<uint8_t> body = SamplingConfig().GetBytes();
  body.push_back(static_cast<uint8_t>(node >> 8));
  body.push_back(static_cast<uint8_t>(node));
  return VmlogWriter::CreateRecord(body, VmlogRecordType::ConfigFile);
}

// A node data record counting frames (type 5): the frame counter, then the
// payload with `values` (without values a payload byte that decodes to no
// sample).
inline std::vector<uint8_t> FrameRecord(uint32_t counter, const std::vector<uint8_t>& values) {
  std::vector<uint8_t> body{static_cast<uint8_t>(counter >> 24),
                            static_cast<uint8_t>(counter >> 16), static_cast<uint8_t>(counter >> 8),
                            static_cast<uint8_t>(counter)};
  if (values.empty()) {
    body.push_back(0);
  } else {
    body.push_back(kSampleMarker);
    body.push_back(static_cast<uint8_t>(values.size()));
    body.insert(body.end(), values.begin(), values.end());
  }
  return VmlogWriter::CreateRecord(body, 5);
}

inline std::vector<uint8_t> SourceInfoRecord(const std::wstring& description) {
  LogWriterSourceInfo info;
  info.description = description;
  info.originalFilename = L"node.vmlog";
  return VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info),
                                   VmlogRecordType::SourceInfo);
}

inline LogWriterSettings VmlogSettings(const std::wstring& path) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = path;
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.fileSettings.logFileType = LogFileType::VMLog;
  // No source information of the writer's own unless a test gives one.
  s.sourceInfo = LogWriterSourceInfo(std::wstring());
  return s;
}

// A native log written by the library's writer: the magic, then the records.
inline void WriteLog(const std::wstring& path, const std::vector<std::vector<uint8_t>>& records) {
  VmlogWriter writer(VmlogSettings(path), L"", 0, FlashFileItem{}, DeviceInfo{}, false);
  writer.SkipHeader();
  for (const auto& r : records) writer.WriteToFile(r, -1);
  writer.Close();
}

// A native log in the 1-byte length form of some node logs: each record of
// `records` (4-byte form) rewritten with a 1-byte length field.
inline std::vector<uint8_t> OneByteLog(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> out{'V', 'M', 'L', 'O', 'G'};
  for (const auto& r : records) {
    out.push_back(static_cast<uint8_t>(r.size() - 3));
    out.insert(out.end(), r.begin() + 4, r.end());
  }
  return out;
}

// One record of a log read back.
struct ReadRecord {
  uint8_t type = 0;
  uint32_t lengthBytes = 4;
  uint32_t node = 0;
  uint32_t sn = 0;
  std::vector<double> values;  // the samples' accelerometer x
  size_t configs = 0;
  bool sourceInfo = false;
  std::wstring description;
  std::vector<uint8_t> bytes;  // as read, length field included
};

inline std::vector<ReadRecord> ReadLog(const std::wstring& path) {
  BinaryReader reader(path, true);
  auto t = std::make_shared<TransformSample>(L"readback", SourceKind::File);
  LogSourceTransform source(t, LogDecoding::GetCurrent());
  std::vector<ReadRecord> out;
  std::vector<uint8_t> record;
  uint64_t skipped = 0;
  uint32_t node = 0;
  while (reader.ReadSegment(record, true, skipped)) {
    const uint32_t lb = reader.GetLengthBytes();
    const FlashFile f(record, lb, source, node);
    node = f.nodeID;
    ReadRecord r;
    r.type = record[lb];
    r.lengthBytes = lb;
    r.node = f.nodeID;
    r.sn = f.sn;
    for (const auto& s : *f.samples)
      r.values.push_back(s.hasAccelerometer ? s.accelerometer.x : -1);
    r.configs = f.configs->size();
    r.sourceInfo = f.sourceInfo != nullptr;
    if (f.sourceInfo) r.description = f.sourceInfo->description;
    r.bytes = record;
    out.push_back(r);
  }
  return out;
}

}  // namespace velmora::test
