#pragma once
// Small helpers of the transport tests: message payloads that carry their own
// tag, frames built by hand (the node playing another implementation), and
// the replies a link end has written.

#include <cstdint>
#include <memory>
#include <vector>

#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"
#include "support/TransportLink.h"

namespace velmora::test {

using Bytes = std::vector<uint8_t>;
using T = TransportProtocolHeader;

// n bytes: the tag in the first two, then bytes that differ by tag and position.
inline Bytes PayloadOf(size_t n, uint32_t tag) {
  Bytes p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(tag * 31 + i * 7 + (i >> 8));
  if (n > 0) p[0] = static_cast<uint8_t>(tag >> 8);
  if (n > 1) p[1] = static_cast<uint8_t>(tag);
  return p;
}

inline uint32_t TagOf(const Bytes& p) {
  return p.size() >= 2 ? (static_cast<uint32_t>(p[0]) << 8 | p[1]) : 0xFFFFFFFF;
}

// The message bytes of a data message: the data header's type field, then
// the payload.
inline Bytes MessageOf(const Bytes& payload) {
  Bytes m{0x06};
  m.insert(m.end(), payload.begin(), payload.end());
  return m;
}

// A frame as a node writes it: addressing (from -> to), transport, bytes.
inline Bytes FrameOf(uint32_t from, uint32_t to, const T& t, const Bytes& data = {}) {
  HeaderMap map;
  map[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(from, to, false);
  map[VelmoraProtocol::RTFP] = std::make_shared<T>(t);
  Bytes frame = GeneralProtocolHeader::serialize(map, false);
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}

// Fragment `index` of `message` cut into fragments of `frmSize` (the last
// one filled up with zeros), with its data transport header.
inline Bytes FragmentFrame(uint32_t from, uint32_t to, uint8_t seqID, const Bytes& message,
                           uint8_t fCount, uint16_t frmSize, uint32_t index, bool reliable = true) {
  Bytes data(frmSize, 0);
  for (size_t i = 0; i < frmSize && index * frmSize + i < message.size(); ++i) {
    data[i] = message[index * frmSize + i];
  }
  return FrameOf(from, to,
                 T::MakeData(true, reliable, seqID, static_cast<uint16_t>(message.size()), fCount,
                             static_cast<uint8_t>(index / 4), static_cast<uint8_t>(index % 4)),
                 data);
}

// The transport headers of the frames an end has written (taken out of its
// outbox).
inline std::vector<T> TakeReplies(LinkEnd& end) {
  std::vector<T> out;
  for (const auto& frame : end.TakeOutbox()) {
    std::shared_ptr<HeaderMap> map;
    GeneralProtocolHeader::parse(frame, 0, frame.size(), map);
    out.push_back(*FindHeader<T>(*map, VelmoraProtocol::RTFP));
  }
  return out;
}

inline std::vector<TraceEntry> DataFrames(const std::vector<TraceEntry>& trace) {
  std::vector<TraceEntry> out;
  for (const auto& e : trace) {
    if (e.header.msgType == T::Data) out.push_back(e);
  }
  return out;
}

inline std::vector<TraceEntry> Replies(const std::vector<TraceEntry>& trace) {
  std::vector<TraceEntry> out;
  for (const auto& e : trace) {
    if (e.header.msgType != T::Data) out.push_back(e);
  }
  return out;
}

inline std::vector<int64_t> TimesOf(const std::vector<TraceEntry>& entries) {
  std::vector<int64_t> out;
  for (const auto& e : entries) out.push_back(e.atMillis);
  return out;
}

}  // namespace velmora::test
