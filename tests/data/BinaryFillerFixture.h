#pragma once
// Shared pieces of the fill job tests: a payload decoding that states each
// record's samples and losses outright, native logs written by the
// library's own writer, fake request/progress/merge phases that record what
// the worker hands them, and a fixture that installs all of it.
//
// Payload format of the test decoding: 0xA5, the lost-sample count of the
// record's first sample, the 4-byte sequence number, a count n, then n
// value bytes; each value becomes one sample with that sequence number.
// A payload 0xC0 t yields a logging configuration of type t instead.
// Every node's timing is slotted with 4 slots a frame (sequence numbers one
// frame apart differ by 4), stored into the parsing transformer.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "LogProcessingFixture.h"
#include "data/BinaryFiller.h"
#include "data/LogDecoding.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/config/LoggingConfig.h"
#include "io/logger/VmlogWriter.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/FillTestAccess.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora::test {

constexpr uint8_t kFillMarker = 0xA5;
constexpr uint8_t kFillUndecodable = 0xEE;
// A payload 0xC0, t: the node's logging configuration with type t.
constexpr uint8_t kFillLogging = 0xC0;

class FillDecoding : public LogDecoding {
public:
  size_t parseData(TransformSample& t, std::span<const uint8_t> record, size_t start, size_t end,
                   const MessageOrigin&, std::vector<Sample>& samples,
                   std::vector<VelmoraConfig>& configs,
                   std::vector<VelmoraCommands>&) const override {
    return Decode(t, record, start, end, samples, configs);
  }

  static TimingInfo Slotted() {
    TimingInfo t;
    t.slotted = true;
    t.valid = true;
    t.slotFrequency = 1000;
    t.rate = 1000;
    t.nSlots = 4;
    return t;
  }

  // Runs on the parsing thread before each record's payload is decoded.
  void OnParse(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onParse_ = std::move(hook);
  }

private:
  size_t Decode(TransformSample& t, std::span<const uint8_t> record, size_t start, size_t end,
                std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs) const {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hook = onParse_;
    }
    if (hook) hook();
    for (uint32_t node = 1; node <= 8; ++node) t.storeTimingInfo(node, Slotted());
    if (end > start && record[start] == kFillUndecodable) {
      throw std::runtime_error("undecodable payload");
    }
    if (end - start == 2 && record[start] == kFillLogging) {
      auto logging = std::make_shared<LoggingConfig>();
      logging->type = record[start + 1];
      configs.emplace_back().AddConfig(logging);
      return end;
    }
    if (end - start < 7 || record[start] != kFillMarker) return start;
    const uint32_t lost = record[start + 1];
    const uint32_t sn = (uint32_t{record[start + 2]} << 24) | (uint32_t{record[start + 3]} << 16) |
                        (uint32_t{record[start + 4]} << 8) | record[start + 5];
    const size_t n = std::min<size_t>(record[start + 6], end - start - 7);
    for (size_t i = 0; i < n; ++i) {
      Sample s;
      s.SetAccelerometer(record[start + 7 + i], 0.0, 0.0);
      s.seqNr = sn;
      s.lostSamples = i == 0 ? lost : 0;
      samples.push_back(s);
    }
    return start + 7 + n;
  }

  mutable std::mutex mutex_;
  std::function<void()> onParse_;
};

// A received message of the node: `count` samples, the first of which
// follows `lost` lost samples.
inline std::vector<uint8_t> LossRecord(uint32_t node, uint32_t sn, uint8_t lost = 0,
                                       uint8_t count = 1) {
  std::vector<uint8_t> payload{kFillMarker,
                               lost,
                               static_cast<uint8_t>(sn >> 24),
                               static_cast<uint8_t>(sn >> 16),
                               static_cast<uint8_t>(sn >> 8),
                               static_cast<uint8_t>(sn),
                               count};
  payload.insert(payload.end(), count, 7);
  return VmlogWriter::CreateMessageRecord(node, sn, false, payload);
}

// A log of one node with a frame every 4 sequence numbers from `first`,
// where each sequence number of `missing` is left out (the record after a
// gap carries the gap's loss).
inline std::vector<std::vector<uint8_t>> NodeLog(uint32_t node, uint32_t first, uint32_t frames,
                                                 const std::set<uint32_t>& missing) {
  std::vector<std::vector<uint8_t>> out;
  uint8_t lost = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t sn = first + 4 * i;
    if (missing.count(sn) != 0) {
      ++lost;
      continue;
    }
    out.push_back(LossRecord(node, sn, lost));
    lost = 0;
  }
  return out;
}

// Phases that record what the worker hands them. RequestNode and MergeData
// run the test's hooks; MergeData also keeps a copy of the job's tables.
class FakePhases : public FillPhases {
public:
  void RequestNode(BinaryFiller& job, const std::wstring& port, uint32_t node) override {
    std::function<void(BinaryFiller&, const std::wstring&, uint32_t)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.emplace_back(port, node);
      hook = onRequest;
    }
    if (hook) hook(job, port, node);
  }
  void ReportProgress(BinaryFiller&, bool final) override {
    std::lock_guard<std::mutex> lock(mutex);
    (final ? finalReports : reporterRuns)++;
  }
  void MergeData(BinaryFiller& job, bool requested) override {
    std::function<void(BinaryFiller&)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex);
      merges.push_back(requested);
      {
        std::lock_guard<std::mutex> frames(job.jobMutex);
        this->frames = job.frames;
        this->pieces = job.pieces;
        nodeStates = job.nodeStates;
      }
      missingRanges = job.missingRanges;
      lastRequestedSn = job.lastRequestedSn;
      startTime = job.startTime;
      hook = onMerge;
    }
    if (hook) hook(job);
  }

  std::mutex mutex;
  std::function<void(BinaryFiller&, const std::wstring&, uint32_t)> onRequest;
  std::function<void(BinaryFiller&)> onMerge;
  std::vector<std::pair<std::wstring, uint32_t>> requests;
  int reporterRuns = 0;
  int finalReports = 0;
  std::vector<bool> merges;
  std::map<uint32_t, FrameEntry> frames;
  std::map<uint32_t, std::vector<MissingRange>> missingRanges;
  std::map<uint32_t, uint32_t> lastRequestedSn;
  int64_t startTime = 0;
  std::map<uint32_t, PieceProgress> pieces;
  std::map<uint32_t, NodeFillState> nodeStates;
};

class FillFixture : public ::testing::Test {
protected:
  // With `ownSteps` the jobs run their own phases, else the fake ones.
  explicit FillFixture(bool ownSteps = false) {
    if (!ownSteps) {
      phasesScope.emplace(Context::Seam{[steps = phases] { BinaryFiller::SetPhases(steps); },
                                        [] { BinaryFiller::SetPhases(nullptr); }});
    }
  }
  void SetUp() override { BinaryFiller::SetRequestRetries(1); }
  void TearDown() override {
    BinaryFiller::RemoveAll();
    BinaryFiller::SetRequestRetries(10);
    BinaryFiller::SetBackup(false);
    BinaryFiller::SetSlots(0);
    BinaryFiller::SetMaxFlashDiff(60);
  }

  std::wstring Log(const std::string& name = "trial.vmlog") const { return dir.File(name); }
  // Runs a job on the log to its end; its reports.
  std::vector<FillTestAccess::Report> Fill(const std::wstring& log) {
    EXPECT_TRUE(BinaryFiller::Start(log, L"gateway"));
    EXPECT_TRUE(access->WaitForEnd());
    WaitUnregistered(log);
    return access->Reports();
  }
  // A job that ends by itself is active until it has unregistered.
  static void WaitUnregistered(const std::wstring& log) {
    while (BinaryFiller::IsActive(log)) std::this_thread::yield();
  }
  std::vector<std::wstring> TextsOf(int type) const { return access->Texts(type); }

  LogCapture quiet{-3};
  TempDir dir;
  std::shared_ptr<FillDecoding> decoding = std::make_shared<FillDecoding>();
  ContextScope decodingScope{DecodingSeam(decoding)};
  std::shared_ptr<FillTestAccess> access = std::make_shared<FillTestAccess>();
  FillAccessScope accessScope{access};
  std::shared_ptr<FakePhases> phases = std::make_shared<FakePhases>();
  std::optional<ContextScope> phasesScope;
};

}  // namespace velmora::test
