#include "data/TransformerTables.h"

#include <utility>

#include "io/Context.h"

namespace velmora {

TransformerTables& TransformerTables::Get() { return Context::Current().Transformers(); }

Context::Part<TransformerTables> MakeTransformerTables(std::mutex& leaf) {
  return {new TransformerTables(leaf), [](TransformerTables* tables) { delete tables; }};
}

void TransformerTables::SetWalkedPorts(bool usbAndSerial, PortMap walkedPorts) {
  TransformerTables& t = Get();
  // What the entries held goes after the lock is left: a list set by hand
  // may be any PortList.
  std::shared_ptr<const PortList> replaced;
  std::shared_ptr<const PortLists> replacedWalk;
  {
    std::lock_guard<std::mutex> lock(t.leafLock);
    PortMap other = t.walked ? t.walked->ListComPorts(!usbAndSerial) : PortMap();
    auto next = usbAndSerial
                    ? std::make_shared<const PortLists>(std::move(walkedPorts), std::move(other))
                    : std::make_shared<const PortLists>(std::move(other), std::move(walkedPorts));
    replacedWalk = std::exchange(t.walked, next);
    replaced = std::exchange(t.ports, std::move(next));
  }
  ++portListChanges;
}

void TransformerTables::SetPortList(std::shared_ptr<const PortList> list) {
  TransformerTables& t = Get();
  {
    std::lock_guard<std::mutex> lock(t.leafLock);
    t.ports.swap(list);
  }
  ++portListChanges;
}

std::shared_ptr<const PortList> TransformerTables::PortListInUse() {
  TransformerTables& t = Get();
  std::lock_guard<std::mutex> lock(t.leafLock);
  return t.ports;
}

}  // namespace velmora
