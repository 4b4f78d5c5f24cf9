#pragma once
// A data source for the CSV tests: the nodes, configurations, identities and
// custom channel layouts that a connection would report, changeable while a
// writer runs (the answers take a lock, as a transformer's do), and the bias
// tables of a conversion.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "NodeTableSource.h"
#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora::test {

class CSVTestSource : public NodeTableSource {
public:
  // A node of the source: a Tarsyn 3D node whose serial number carries the
  // node ID, unless `identity` says otherwise.
  void AddNode(uint32_t id, const VelmoraConfig& config = VelmoraConfig()) {
    SetNode(id, config, NodeIdentity(id));
  }
  void SetCustomChannels(uint64_t serialNr, const std::map<uint32_t, Channel>& channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    custom_[serialNr] = channels;
  }
  void SetConverting(bool converting) {
    std::lock_guard<std::mutex> lock(mutex_);
    converting_ = converting;
  }
  void SetGyroBiasTable(uint32_t node, const std::wstring& table) {
    std::lock_guard<std::mutex> lock(mutex_);
    bias_[node] = table;
  }

  static DeviceInfo NodeIdentity(uint32_t id) {
    DeviceInfo info;
    info.hardwareID = ServiceHardwareTypeID::Tarsyn3D;
    info.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, id);
    return info;
  }

  std::map<uint32_t, Channel> CustomChannels(uint64_t serialNr) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = custom_.find(serialNr);
    return it == custom_.end() ? std::map<uint32_t, Channel>{} : it->second;
  }
  bool Converting() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return converting_;
  }
  std::wstring GyroBiasTable(uint32_t node) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = bias_.find(node);
    return it == bias_.end() ? L"" : it->second;
  }

private:
  std::map<uint64_t, std::map<uint32_t, Channel>> custom_;
  std::map<uint32_t, std::wstring> bias_;
  bool converting_ = false;
};

}  // namespace velmora::test
