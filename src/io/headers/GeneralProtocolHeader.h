#pragma once
// The type field in front of each header of the chain, the chain parser and
// the chain writer.
//
// Type field: one byte (bit 0 clear; bits 4-1 the type 0 to 15) or two bytes
// (bit 0 set; bits 4-1 of the first byte the high four bits of a 12-bit type,
// the second byte its low eight bits); bit 5 is the real-time flag (read and
// shown, always written 0); bits 7-6 are written 0 and ignored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class ByteWriter;
class CachedHeaders;

class GeneralProtocolHeader {
public:
  // Where a chain comes from. A message that the reliable transport has
  // reassembled was itself carried by a transport header: a transport header
  // inside it is refused like an unreadable header (the chain ends there),
  // so the parse never re-enters the transport that delivers it.
  enum class ChainSource { Link, Reassembled };

  // Reads the type field at the start of `bytes`; throws std::runtime_error
  // when the bytes end inside it.
  explicit GeneralProtocolHeader(std::span<const uint8_t> bytes);
  // realtime off; length 1 below 16, else 2.
  explicit GeneralProtocolHeader(uint32_t type);

  // Writes 1 or 2 bytes; throws "GeneralProtocolHeader: type is too high" for
  // a type above 4095.
  void Encode(ByteWriter& out) const;
  // "GenericProtocol type=<name>, realtime=<bool>".
  std::wstring ToString() const;

  // What the parse of one chain found besides the headers themselves.
  struct Chain {
    // Where parsing stopped, never more than the message end: after a data
    // header, the first payload byte.
    size_t end = 0;
    // The transport, service or reprogramming header that owns the rest of
    // the message (its length rewritten to what is left), when the chain
    // ended in one; Invalid otherwise. The receive stages act on it.
    VelmoraProtocol owner = VelmoraProtocol::Invalid;
    // For the owner: transport, the first byte behind its header; service,
    // where its header starts; reprogramming, its result byte (when its
    // message type carries one).
    size_t body = 0;
  };

  // Parses the header chain of the message buffer[start, end) into `headers`
  // (a new map when it is empty). Only parses: what the chain carries is
  // acted on by the caller (ReceivePipeline for received messages). A header
  // that the message cuts short or that has no class ends the chain with
  // "Error parsing header" at threshold 0; so does a reprogramming answer
  // without its result byte.
  static Chain parse(std::span<const uint8_t> buffer, size_t start, size_t end,
                     std::shared_ptr<HeaderMap>& headers, ChainSource source = ChainSource::Link);
  // The same into headers kept from message to message (a reader of one
  // message after another: a live connection, a reader of stored
  // messages): afterwards they hold the headers of this chain and nothing
  // else, as a new map would. A header of a type they held, that no one else
  // holds, is read over in place, so messages of one shape allocate nothing,
  // and their index spares the parse its lookups of the map. A map someone
  // else still holds is left to them (CachedHeaders::Own).
  static Chain parseInto(std::span<const uint8_t> buffer, size_t start, size_t end,
                         CachedHeaders& headers, ChainSource source = ChainSource::Link);

  // The header chain of `headers` in the order addressing, transport, frame
  // encapsulation, data, service, reprogramming (each with its type field);
  // with `leaveOutHandled` only addressing, frame encapsulation and data.
  // Other headers (slot) are never written. Passes on the exceptions of the
  // headers' Encode.
  static std::vector<uint8_t> serialize(const HeaderMap& headers, bool leaveOutHandled);
  // The same, written on at the end of `out`.
  static void serialize(const HeaderMap& headers, bool leaveOutHandled, ByteWriter& out);

  uint32_t type = 0;
  bool realtime = false;
  uint32_t length = 1;  // 1 or 2
};

}  // namespace velmora
