#pragma once
// The data protocol header (sub-protocol type 3, "QDP"). It occupies no bytes:
// its type field (0x06) is followed directly by the data payload, which runs
// to the end of the message, so the header chain ends at it.
//
// The version is read, like every header's, from bits 7-6 of the byte at the
// header's position, here the first payload byte (not consumed); it means
// nothing and only the text form shows it. An empty payload gives version 0.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

struct LogWriterSourceInfo;
struct NodeDecodingState;
struct Sample;
struct TimingInfo;
class TransformSample;
class VelmoraConfig;
struct VelmoraCommands;

class DataProtocolHeader : public SubProtocolHeader {
public:
  explicit DataProtocolHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length).
  static size_t WireLength(std::span<const uint8_t> bytes);
  // Version 0, for messages built to be sent or stored.
  DataProtocolHeader();
  // Reads the header over from `bytes` (none needed): a header kept from
  // message to message is read over in place, with no header built, copied
  // and destroyed per message. Inline for that reason (bench_convert
  // BM_Convert/type:2/compressed:0/log:0).
  void ReadOver(std::span<const uint8_t> bytes) {
    version = bytes.empty() ? uint8_t{0} : static_cast<uint8_t>(bytes[0] >> 6);
    length = 0;
  }

  // Writes nothing.
  void Encode(ByteWriter& out) const override;

  // The map's data header; empty (and a line at threshold 1) when there is
  // none.
  static std::shared_ptr<DataProtocolHeader> getHeader(const HeaderMap& headers);

  // The data decoder: turns payload[start, end) of one message of `node`
  // (sequence number `sn`, the node's `timing`) into samples, configurations
  // and commands, which it appends to the caller's (empty) vectors (a
  // samples vector lent on this thread, SampleSlots, counts as empty: its
  // stale samples are set anew in place and the rest removed); each
  // sample message is cut and scaled by VelmoraSamples with the node's
  // decoding state `state` (its channel map) and `transform`. An empty sample message takes a
  // placeholder sample when the timing keeps zero packets, else it is counted in `emptyCount`. Only
  // decodes: timing, status merge, orientation and command answers are the
  // receive stages (io/ReceivePipeline.h), for received and stored messages
  // alike. Returns end when the payload was used up, end - 1 when one byte
  // was left over, the start of a sub-message longer than what was left, and
  // end for a range outside the payload (nothing decoded). Never throws for
  // bad bytes: a sub-message that cannot be decoded is logged and skipped.
  // Keeps no state.
  static size_t parse(std::span<const uint8_t> payload, size_t start, size_t end, uint32_t node,
                      uint32_t sn, const TimingInfo& timing, TransformSample& transform,
                      const NodeDecodingState& state, std::vector<Sample>& samples,
                      uint32_t& emptyCount, std::vector<VelmoraConfig>& configs,
                      std::vector<VelmoraCommands>& commands);

  // The source-information block of a log file (its provenance):
  //   byte 0 version 0, byte 1 flags (bit 0 creation time low part, bit 1
  //   description, bit 2 versionInfo, bit 3 originalFilename, bit 4 creation
  //   time high part, bit 7 a further flags byte follows), then the present
  //   fields in that order: 32-bit halves of the creation time, texts as a
  //   32-bit length and Base64 of their UTF-8 form. Big-endian.
  // The high part is written for a date above 2^31 - 1 and for a negative
  // one (whose low part alone would read back as another date). Empty info
  // gives no bytes at all.
  static std::vector<uint8_t> encodeInfo(const LogWriterSourceInfo& info);
  // Reads a block from `position` into `info` (cleared first) and returns the
  // position after it. A block whose first byte is not 0 (or a position
  // without two bytes behind it) reads as empty and returns the size. A field
  // cut short by the end returns its own position (a text: the position of
  // its first text byte), keeping the fields read before it; a text that is
  // no Base64 stays empty, with a log line. Never reads outside `bytes`.
  static size_t decodeInfo(std::span<const uint8_t> bytes, size_t position,
                           LogWriterSourceInfo& info);
};

}  // namespace velmora
