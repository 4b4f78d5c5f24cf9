#pragma once
// A data source for the native log writer tests: the nodes with their
// identities and configurations that a connection would report, and the
// latest sample time of its transformer (none until set), changeable while a
// writer runs (the lookups take a lock, as the registries do). Also the
// read-back helpers of the native log tests.

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "NodeTableSource.h"
#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"

namespace velmora::test {

class VmlogTestSource : public NodeTableSource {
public:
  // A node with a Tarsyn 3D version reply, its serial-number reply (unless
  // left out), the given link kind and a global sampling configuration.
  void AddNode(uint32_t id, DeviceConnection connection = DeviceConnection::Serial,
               bool withSerialNr = true) {
    SetNode(id, Sampling(), Identity(id, connection, withSerialNr));
  }
  void SetLatestTimestamp(std::optional<double> latest) {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_ = latest;
  }

  static std::vector<uint8_t> VersionReply(uint32_t id) {
    return {0x05, static_cast<uint8_t>((6 << 3) | 1), 1, 2, static_cast<uint8_t>(id)};
  }
  static std::vector<uint8_t> SerialReply(uint32_t id) {
    return {0, 0, 0, 0, 0, 0x30, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  }
  static DeviceInfo Identity(uint32_t id, DeviceConnection connection, bool withSerialNr) {
    const auto version = VersionReply(id);
    const auto serial = SerialReply(id);
    return DeviceInfo(
        id, connection, ServiceResponseGetVersion(version, 0, 5),
        withSerialNr ? ServiceResponseGetSerialNr(serial, 0, 8) : ServiceResponseGetSerialNr());
  }
  static VelmoraConfig Sampling() {
    VelmoraConfig config;
    config.AddConfig(std::make_shared<GlobalSamplingConfig>());
    return config;
  }

  std::optional<double> LatestTimestamp() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
  }

private:
  std::optional<double> latest_;
};

// Every record of a native log as the reader hands it out (with length
// field); `skipped` adds up what the reader dropped as damage.
inline std::vector<std::vector<uint8_t>> ReadRecords(const std::wstring& path,
                                                     uint64_t* skippedTotal = nullptr) {
  BinaryReader reader(path, true);
  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> record;
  uint64_t skipped = 0;
  uint64_t total = 0;
  while (reader.ReadSegment(record, true, skipped)) {
    total += skipped;
    records.push_back(record);
  }
  total += skipped;
  if (skippedTotal) *skippedTotal = total;
  return records;
}

// The regular files of a directory, by name.
inline std::vector<std::string> FileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velmora::test
