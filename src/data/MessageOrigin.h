#pragma once
// Where a data payload came from, as the data stages read it: the node that
// sent it and its message's sequence number, and for a received message (a
// header chain, live or stored as a native log's message record) what its
// addressing and frame headers tell besides. A native log's node data record
// tells the node and the number alone (Record). One plain value, whatever
// held the headers (io/headers/CachedHeaders.h makes it of a header map or of
// cached headers), so the decoders and their interfaces take one form.

#include <cstdint>

namespace velmora {

struct MessageOrigin {
  // A node data record of `node` with serial number `sn`.
  static MessageOrigin Record(uint32_t node, uint32_t sn) {
    MessageOrigin origin;
    origin.node = node;
    origin.sn = sn;
    return origin;
  }

  uint32_t node = 0;
  uint32_t sn = 0;
  // A received message's headers; the rest is theirs.
  bool received = false;
  // Its chain held an addressing entry: without one nothing is decoded.
  bool addressed = false;
  // Its addressing header (one of that class) told whether it came routed.
  bool hasRoute = false;
  bool routed = false;
  // Its frame header told the signal strength (raw), for its first sample.
  bool hasRssi = false;
  int16_t rssi = 0;
};

}  // namespace velmora
