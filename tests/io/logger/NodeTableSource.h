#pragma once
// The part of a test data source's node context that a connection's node
// table would answer: node IDs, configurations and identities, changeable
// while a writer runs (the answers take a lock, as a transformer's do). It
// counts no changes, so a writer asks it every time. The test sources of the
// format writers add what their format asks for beyond it.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "io/logger/LogContext.h"

namespace velmora::test {

class NodeTableSource : public LogContext {
public:
  void SetNode(uint32_t id, const VelmoraConfig& config, const DeviceInfo& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_[id] = {config, identity};
  }
  void SetIdentity(uint32_t id, const DeviceInfo& identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_[id].identity = identity;
  }

  std::vector<uint32_t> NodeIDs() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> ids;
    for (const auto& [id, node] : nodes_) ids.push_back(id);
    return ids;
  }
  VelmoraConfig Configuration(uint32_t id) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? VelmoraConfig() : it->second.config;
  }
  DeviceInfo Device(uint32_t id) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? DeviceInfo() : it->second.identity;
  }

protected:
  // Guards the derived source's own state too.
  mutable std::mutex mutex_;

private:
  struct Node {
    VelmoraConfig config;
    DeviceInfo identity;
  };
  std::map<uint32_t, Node> nodes_;
};

}  // namespace velmora::test
