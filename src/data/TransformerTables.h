#pragma once
// The tables every transformer of a context shares, a part of the context
// (io/Context.h): the custom channels by node serial number, and the port
// lists that tell a USB or serial port from a Bluetooth one.
//
// Locks: both sit under the context's leaf lock, held only to enter, remove
// or copy an entry (a channel layout, a map of them, a pointer to a port
// list), never while a port list is asked or anything else is called. The
// change counts beside them are process-wide atomics (TransformSample*.cpp):
// each only grows, so a transformer that outlives its context never sees a
// count go back.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "data/PortList.h"
#include "data/VelmoraConfig.h"

namespace velmora {

struct TransformerTables {
  explicit TransformerTables(std::mutex& leaf) : leafLock(leaf) {}

  // The current context's.
  static TransformerTables& Get();

  // The lists of a walk of the port discovery (true: the USB and serial
  // ports; false: the Bluetooth ones) become the transformers' port list,
  // beside the other kind's list of its last walk.
  static void SetWalkedPorts(bool usbAndSerial, PortMap walkedPorts);
  // Sets the port list the transformers ask (none: every serial port's kind
  // stays unknown).
  static void SetPortList(std::shared_ptr<const PortList> list);
  // The port list the transformers ask; empty when none is set.
  static std::shared_ptr<const PortList> PortListInUse();

  // Counted after each change of the custom channels (under the leaf lock,
  // so a count read with the channels matches them) and of the port list.
  static inline std::atomic<uint64_t> customChannelChanges{0};
  static inline std::atomic<uint64_t> portListChanges{0};

  std::mutex& leafLock;
  std::map<uint64_t, ChannelMap> customChannels;  // by node serial number
  // The lists of the last walks of the port discovery, and the port list
  // the transformers ask: the walked lists, or a list set by hand.
  std::shared_ptr<const PortLists> walked;
  std::shared_ptr<const PortList> ports;
};

}  // namespace velmora
