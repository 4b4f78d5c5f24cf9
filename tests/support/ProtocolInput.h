#pragma once
// One entry for outside bytes into the protocol stack, shared by the mutation
// test and the fuzz target: the bytes go through the serial frame cutter
// (whole and in chunks) and, as one message, through the header chain parser
// with and without a connection. It checks what must hold for any input and
// aborts with a message when something does not, so both a test run and a
// fuzzer stop on it. Header-only and free of the test framework.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"
#include "io/headers/SerialReceiveLoop.h"
#include "support/FakeProtocolConnection.h"

namespace velmora::test {

namespace protocol_input {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "protocol input check failed: %s\n", what);
  std::abort();
}

inline void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

struct Delivered {
  std::vector<uint8_t> message;
  int32_t version;
  bool operator==(const Delivered&) const = default;
};

inline std::vector<Delivered> receiveInChunks(std::span<const uint8_t> bytes, size_t chunk) {
  std::vector<Delivered> out;
  SerialReceiveLoop loop(
      [&](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t version) {
        expect(start <= end && end <= buffer.size(), "delivered range outside the buffer");
        out.push_back({std::vector<uint8_t>(buffer.begin() + static_cast<std::ptrdiff_t>(start),
                                            buffer.begin() + static_cast<std::ptrdiff_t>(end)),
                       version});
      });
  for (size_t i = 0; i < bytes.size(); i += chunk) {
    loop.Receive(bytes.subspan(i, std::min(chunk, bytes.size() - i)));
  }
  return out;
}

// A legacy frame start skips a fixed count that may reach past what is
// buffered; the loop then drops only what it holds, so how such input is cut
// depends on the chunks.
inline bool hasLegacyStart(std::span<const uint8_t> bytes) {
  for (size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] == SerialHeader::kSoh && bytes[i + 1] == SerialHeader::kStx && bytes[i + 2] < 3) {
      return true;
    }
  }
  return false;
}

// What a map holds, in key order: each header's type, length, version and
// written bytes (a marker where it has no layout to write). Far cheaper than
// the text forms, so that a million inputs stay quick under the sanitizers.
inline std::vector<uint8_t> signature(const HeaderMap& map) {
  std::vector<uint8_t> out;
  ByteWriter w(out, "ProtocolInput");
  for (const auto& [type, header] : map) {
    expect(header != nullptr, "empty entry in a parsed map");
    expect(header->type == type, "header stored under another type");
    w.U32(static_cast<uint32_t>(type));
    w.S32(header->length);
    w.U8(header->version);
    try {
      header->Encode(w);
    } catch (const std::runtime_error&) {
      w.U32(0xFFFFFFFF);
    }
  }
  return out;
}

// Maps whose headers have no layout to write: serialize may refuse them.
inline bool mayRefuseWriting(const HeaderMap& map) {
  if (auto t = FindHeader<TransportProtocolHeader>(map, VelmoraProtocol::RTFP)) {
    if (t->msgType > TransportProtocolHeader::Error) return true;
  }
  if (auto s = FindHeader<ServiceProtocolHeader>(map, VelmoraProtocol::SACP)) {
    if (s->version > 1) return true;
  }
  return false;
}

}  // namespace protocol_input

// The frame cutter: every frame found is complete and checked, positions
// stay inside the buffer, and the receive loop finds the same messages
// whatever the chunks. Returns the number of messages the loop handed on.
inline size_t CheckSerialFrames(const uint8_t* data, size_t size) {
  using namespace protocol_input;
  const std::span<const uint8_t> buffer(data, size);
  size_t pos = 0;
  while (pos < size) {
    size_t start = 0;
    size_t end = 0;
    int32_t version = -1;
    const size_t next = SerialHeader::Parse(buffer, pos, start, end, version);
    expect(next >= pos, "Parse went back");
    if (next == pos) {
      expect(end == 0, "incomplete frame reported a message");
      break;
    }
    if (end != 0) {
      expect(version == 3 || version == 4, "checked frame of another version");
      expect(start >= pos + 4 && start <= end && next <= size && end < next,
             "frame positions out of order");
      expect(SerialHeader::checkFCS(buffer.subspan(pos, next - pos)), "frame fails its check");
    }
    pos = next;
  }

  const auto whole = receiveInChunks(buffer, size == 0 ? 1 : size);
  for (const auto& d : whole) {
    expect(d.version == 3 || d.version == 4, "loop handed on another version");
  }
  if (size > 0 && !hasLegacyStart(buffer)) {
    // Varies with the input, so the fixed seeds are cut in many ways; at most
    // about sixteen chunks, so long inputs stay quick under the sanitizers.
    const size_t chunk = std::max<size_t>(1 + (size + data[size / 2]) % 16, size / 16);
    expect(receiveInChunks(buffer, chunk) == whole, "chunking changed the messages");
  }
  return whole.size();
}

// The chain parser: bounded positions, the same map with and without a
// connection, and maps that end in a data header written back byte for byte.
// Returns the number of headers read.
inline size_t CheckHeaderChain(const uint8_t* data, size_t size) {
  using namespace protocol_input;
  const std::span<const uint8_t> message(data, size);

  // One connection for every input (a fuzzer calls this millions of times);
  // what it recorded for the last input is dropped first.
  static const auto connection = [] {
    auto c = std::make_shared<FakeProtocolConnection>();
    c->requests = {
        {0, {ServiceGroup::General, 0}},       {1, {ServiceGroup::Device, 2}},
        {2, {ServiceGroup::Device, 3}},        {3, {ServiceGroup::Device, 4}},
        {4, {ServiceGroup::InterfaceList, 0}}, {5, {ServiceGroup::AddressResolutionList, 0}},
        {6, {ServiceGroup::ForwarderList, 0}}, {7, {ServiceGroup::ConnectorList, 0}},
        {8, {ServiceGroup::Radio, 1}}};
    return c;
  }();
  connection->posted.clear();
  connection->handlerKeys.clear();
  connection->handlers.clear();
  std::shared_ptr<HeaderMap> live;
  const size_t pos = ReceivePipeline::RunChain(connection.get(), message, 0, size, live).end;
  expect(live != nullptr, "no map made");
  expect(pos <= size, "parse returned a position past the end");
  for (const auto& [node, response] : connection->posted) {
    expect(response != nullptr, "empty response posted");
  }
  for (const auto& [key, handler] : connection->handlers) {
    for (const auto& frame : handler->frames) {
      expect(frame.bytes.size() <= size, "transport got more bytes than the message");
    }
  }

  std::shared_ptr<HeaderMap> stored;
  const size_t storedPos = GeneralProtocolHeader::parse(message, 0, size, stored).end;
  expect(storedPos == pos, "a connection changed where parsing stops");
  const auto storedSignature = signature(*stored);
  expect(storedSignature == signature(*live), "a connection changed the headers");

  // Headers kept from input to input, as a connection or a log reader keeps
  // them from message to message, read each one as a new map does, whatever
  // the input before left in them.
  static CachedHeaders indexed;
  const size_t indexedPos = GeneralProtocolHeader::parseInto(message, 0, size, indexed).end;
  expect(indexedPos == storedPos, "cached headers changed where parsing stops");
  expect(signature(indexed.Map()) == storedSignature, "cached headers hold other headers");
  expect(indexed.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP) ==
                 PeekHeader<AddressingProtocolHeader>(indexed.Map(), VelmoraProtocol::AP) &&
             indexed.Peek<FrameEncapsulationHeader>(VelmoraProtocol::FEP) ==
                 PeekHeader<FrameEncapsulationHeader>(indexed.Map(), VelmoraProtocol::FEP),
         "the index of cached headers lost its entries");

  std::vector<uint8_t> chain;
  try {
    chain = GeneralProtocolHeader::serialize(*stored, false);
    GeneralProtocolHeader::serialize(*stored, true);
  } catch (const std::runtime_error&) {
    expect(mayRefuseWriting(*stored), "a readable chain could not be written");
    return stored->size();
  }

  if (stored->count(VelmoraProtocol::QDP) != 0 && stored->count(VelmoraProtocol::MSAP) == 0) {
    std::vector<uint8_t> again = chain;
    again.insert(again.end(), message.begin() + static_cast<std::ptrdiff_t>(pos), message.end());
    std::shared_ptr<HeaderMap> reread;
    const size_t rereadPos = GeneralProtocolHeader::parse(again, 0, again.size(), reread).end;
    expect(rereadPos == chain.size(), "written chain ends elsewhere");
    expect(signature(*reread) == storedSignature, "written chain reads back differently");
  }
  return stored->size();
}

inline void FeedProtocolInput(const uint8_t* data, size_t size) {
  CheckSerialFrames(data, size);
  CheckHeaderChain(data, size);
}

}  // namespace velmora::test
