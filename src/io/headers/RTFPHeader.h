#pragma once
// The real-time transport header (sub-protocol type 2, "RTFP"): control
// information of the reliable transport between the host and one node, for a
// data frame (whole message or one fragment), an acknowledgement (of a message
// or of one window of fragments) or a transport error. Everything behind it
// in a message is the frame's data, which the reliable transport reassembles.
//
// Wire layout:
//   byte 0: version 7-6, msgType 5-3, wnd 2-0 (fragmented data and window
//           acknowledgements only)
//   byte 1: fragmented 7, reliable 6, frm 5-4 (fragmented data only), seqID 3-0
//   fragmented data:  byte 2 = (fCount - 1) << 3 | packetSize bits 10-8,
//                     byte 3 = packetSize bits 7-0
//   window ack:       byte 2 bits 3-0 = frameBits
//   error:            byte 2 = error code
// Lengths: data 2 (4 fragmented), ack 2 (3 fragmented), error 3, other
// message types 1 (they can be read, not written).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class TransportProtocolHeader : public SubProtocolHeader {
public:
  enum MsgType : int32_t { Data = 0, Ack = 1, Error = 2 };
  enum ErrorCode : uint32_t {
    NoError = 0,
    OutOfMemory = 1,
    SeqIDCompleted = 2,
    ServiceUnavailable = 3,
    Aborted = 4,
  };

  // Reads a received header. Every bit pattern gives a header; throws
  // std::runtime_error only when the bytes end before the header's length.
  explicit TransportProtocolHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length).
  static size_t WireLength(std::span<const uint8_t> bytes);
  TransportProtocolHeader(const TransportProtocolHeader&) = default;
  TransportProtocolHeader& operator=(const TransportProtocolHeader&) = default;

  // A data frame (msgType 0, version 0): length 4 when fragmented, else 2.
  static TransportProtocolHeader MakeData(bool fragmented, bool reliable, uint8_t seqID,
                                          uint16_t packetSize, uint8_t fCount, uint8_t wnd,
                                          uint8_t frm);
  // Acknowledgement of a whole message: reliable, not fragmented, length 2.
  static TransportProtocolHeader MakeAck(uint8_t seqID);
  // Acknowledgement of one window: fragmented and reliable, length 3.
  static TransportProtocolHeader MakeWindowAck(uint8_t seqID, uint8_t wnd, uint8_t frameBits);
  // Transport error: reliable, not fragmented, length 3.
  static TransportProtocolHeader MakeError(uint8_t seqID, uint32_t error);

  // Throws "TransportProtocolHeader: unknown msg type" for a msgType other
  // than 0, 1 or 2, after bytes 0 and 1 are written.
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;

  // The map's transport header; empty (and a line at threshold 1) when there
  // is none.
  static std::shared_ptr<TransportProtocolHeader> getHeader(const HeaderMap& headers);
  // "No Error", "Out of Memory", "Seq.ID Completed", "Service Unavailable",
  // "Aborted"; any other code as its decimal number.
  static std::wstring ErrorToString(uint32_t error);

  int32_t msgType = Data;  // 3 bits on the wire
  uint8_t seqID = 0;       // 0 to 15
  bool fragmented = false;
  bool reliable = false;
  uint8_t wnd = 0;           // 0 to 7
  uint8_t frm = 0;           // 0 to 3
  uint8_t fCount = 1;        // 1 to 32
  uint16_t packetSize = 0;   // 0 to 2047
  uint8_t frameBits = 0;     // 4 bits
  uint32_t error = NoError;  // one byte on the wire

private:
  TransportProtocolHeader();
  void setLength();
};

}  // namespace velmora
