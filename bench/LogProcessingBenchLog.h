#pragma once
// Generated native logs for the conversion and merge benchmarks, of about
// VELMORA_BENCH_LOG_MB MB (100 unless set), written once per process into a
// temporary directory that is removed at exit:
// - GeneratedLog: several nodes' messages in the tests' small sample format
//   (test::TestDecoding). Input `index` of a set leaves out every fifth
//   sequence number from its own offset, as receivers that each lost a part
//   of the same nodes' traffic.
// - RecordedLog: what a live recording of 40 nodes of a kind writes, for
//   the library's own decoding (MotionLog: motion nodes; the
//   AccelerometerNodes kind samples one triple only).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/LogProcessingFixture.h"
#include "data/Utils.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "support/SampleMessages.h"

namespace velmora::bench {

inline uint64_t LogMegabytes() {
  const char* env = std::getenv("VELMORA_BENCH_LOG_MB");
  return env ? std::strtoull(env, nullptr, 10) : 100;
}

class BenchDir {
public:
  BenchDir()
      : path_(std::filesystem::temp_directory_path() /
              ("velmora-logbench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~BenchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::wstring File(const std::string& name) const {
    return utils::str2wstr((path_ / name).string());
  }

private:
  std::filesystem::path path_;
};

inline const BenchDir& benchDir() {
  static const BenchDir dir;
  return dir;
}

constexpr uint32_t kNodes = 4;

// Writes the log (unless it exists) and returns its path. Records go to the
// library's writer in blocks of about 1 MB.
inline std::wstring GeneratedLog(const std::string& name, uint32_t index, bool withConfig) {
  const std::wstring path = benchDir().File(name);
  if (std::filesystem::exists(utils::wstr2str(path))) return path;
  const uint64_t target = LogMegabytes() << 20;
  VmlogWriter writer(test::VmlogSettings(path), L"", 0, FlashFileItem{}, DeviceInfo{}, false);
  writer.SkipHeader();
  std::vector<uint8_t> block;
  if (withConfig) {
    for (uint32_t node = 1; node <= kNodes; ++node) {
      const auto r = test::ConfigRecord(node);
      block.insert(block.end(), r.begin(), r.end());
    }
  }
  uint64_t written = 0;
  for (uint32_t sn = 1; written < target; ++sn) {
    if ((sn + index) % 5 == 0) continue;
    for (uint32_t node = 1; node <= kNodes; ++node) {
      // One network-wide sequence-number count: each node its own slot.
      const auto r = test::SampleRecord(
          node, sn * kNodes + node,
          {static_cast<uint8_t>(sn), static_cast<uint8_t>(node), static_cast<uint8_t>(sn >> 8), 7});
      block.insert(block.end(), r.begin(), r.end());
    }
    if (block.size() >= (1u << 20)) {
      writer.WriteToFile(block, -1);
      written += block.size();
      block.clear();
    }
  }
  writer.WriteToFile(block, -1);
  writer.Close();
  return path;
}

constexpr uint32_t kMotionNodes = 40;
constexpr uint32_t kMotionSamplesPerMessage = 4;
constexpr uint32_t kMotionSlots = 40;  // one message per node and frame

// What the nodes of a recorded network send: their configuration, the
// channels of a sample message and one sample's bytes at a step.
struct NodeKind {
  std::shared_ptr<VelmoraConfig> config;
  std::vector<uint32_t> channels;
  std::vector<uint8_t> (*sample)(int32_t step);
};

// A motion node as usually configured: accelerometer, gyroscope and
// compass triples and the battery voltage (about 26 bytes a sample).
inline NodeKind MotionNodes() {
  return {test::motionNodeConfig(200), test::motionChannels(),
          [](int32_t step) { return test::motionSample(step, 3850); }};
}

// A node that samples only its accelerometer triple at 16 bits (about 10
// bytes a sample with its share of the message headers): the smallest
// samples the library's own decoding reads, so the figure is mostly the
// cost of the reading, the converter and the writer.
inline NodeKind AccelerometerNodes() {
  return {test::setOf({test::radio(2000, 40), test::globalSampling(200),
                       test::axisBlock(ConfigType::TripleAxisConfig, {test::tripleAxis(0, 0, 4)})}),
          {0},
          [](int32_t step) {
            return test::words({120 + step, -340, 16384 - step});
          }};
}

// What a live recording of 40 nodes of a kind writes: each node's identity
// and configuration records, then every node's sample messages in turn as
// the gateway passed them (addressing, frame header with signal strength,
// data header; four samples per message).
inline std::wstring RecordedLog(const std::string& name, const NodeKind& kind) {
  const std::wstring path = benchDir().File(name);
  if (std::filesystem::exists(utils::wstr2str(path))) return path;
  const uint64_t target = LogMegabytes() << 20;
  VmlogWriter writer(test::VmlogSettings(path), L"", 0, FlashFileItem{}, DeviceInfo{}, false);
  writer.SkipHeader();
  std::vector<uint8_t> block;
  const auto append = [&block](const std::vector<uint8_t>& r) {
    block.insert(block.end(), r.begin(), r.end());
  };
  for (uint32_t node = 1; node <= kMotionNodes; ++node) {
    // The serial-number reply as a node sends it, so that it is logged.
    const uint64_t serial = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini, node);
    std::vector<uint8_t> serialBytes;
    for (int shift = 56; shift >= 0; shift -= 8) {
      serialBytes.push_back(static_cast<uint8_t>(serial >> shift));
    }
    const DeviceInfo info(node, DeviceConnection::Serial,
                          test::versionReply(ServiceHardwareTypeID::TarsynMini, 2, 4, 17),
                          ServiceResponseGetSerialNr(serialBytes, 0, 8));
    append(VmlogWriter::CreateDeviceInfoRecords(node, info, false));
    append(VmlogWriter::CreateConfigRecord(node, *kind.config, false));
  }
  uint64_t written = 0;
  for (uint32_t frame = 2; written < target; ++frame) {
    for (uint32_t node = 1; node <= kMotionNodes; ++node) {
      std::vector<std::vector<uint8_t>> samples;
      for (uint32_t k = 0; k < kMotionSamplesPerMessage; ++k) {
        const auto step = static_cast<int32_t>((frame * kMotionSamplesPerMessage + k) % 512);
        samples.push_back(kind.sample(step + static_cast<int32_t>(node)));
      }
      HeaderMap headers;
      headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(node, 0, false);
      auto framing = std::make_shared<FrameEncapsulationHeader>(frame * kMotionSlots + node);
      framing->hasRSSI = true;
      framing->rssi = static_cast<int16_t>(-55 - static_cast<int32_t>(node % 20));
      headers[VelmoraProtocol::FEP] = framing;
      headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
      std::vector<uint8_t> body = GeneralProtocolHeader::serialize(headers, false);
      const std::vector<uint8_t> message = test::sampleMessage(kind.channels, samples);
      body.insert(body.end(), message.begin(), message.end());
      append(VmlogWriter::CreateRecord(body, VmlogRecordType::Message));
    }
    if (block.size() >= (1u << 20)) {
      writer.WriteToFile(block, -1);
      written += block.size();
      block.clear();
    }
  }
  writer.WriteToFile(block, -1);
  writer.Close();
  return path;
}

inline std::wstring MotionLog(const std::string& name) { return RecordedLog(name, MotionNodes()); }

// Waits for the end report of one port, in a context of its own
// (support/ContextScope.h; made outside the timed loop).
class EndWaiter {
public:
  EndWaiter() : scope(test::ProgressSeam(Hooks())) {}
  void Wait(const std::wstring& port) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return std::find(ended_.begin(), ended_.end(), port) != ended_.end(); });
    ended_.clear();
  }

private:
  LongOperationHooks Hooks() {
    LongOperationHooks hooks;
    hooks.progress = [this](const std::wstring& port, uint32_t, ProgressUpdateType, int,
                            const std::wstring& text) {
      if (text != L"Finished." && text != L"Aborted.") return;
      std::lock_guard<std::mutex> lock(mutex_);
      ended_.push_back(port);
      cv_.notify_all();
    };
    return hooks;
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::wstring> ended_;
  // Last: ending the context stops the jobs that report before the members
  // above go.
  test::ContextScope scope;
};

}  // namespace velmora::bench
