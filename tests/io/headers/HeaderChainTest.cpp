/*
 * Checks how a message's chain of headers is read, acted on and written back. A chain is a run of
 * type fields, with the header of the named type behind each; reading goes on until a data header,
 * a header that owns the rest of the message, or something unreadable.
 * GeneralProtocolHeader::parse and parseInto fill a header map and report where the chain ended.
 * ReceivePipeline::RunChain adds the actions: transport frames go to a node's handler, service and
 * reprogramming answers are posted under the source address. FakeProtocolConnection records these
 * actions for the checks, and a null connection means reading without them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "data/ByteCodec.h"
#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/MSAPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "support/FakeProtocolConnection.h"
#include "support/LogCapture.h"

namespace velmora {
namespace header_chain_test {

using Bytes = std::vector<uint8_t>;
using test::FakeProtocolConnection;

// Type field 0x02 (AP), five addressing bytes (flags 0x00, destination 0xFFFF, source 0x0005),
// type field 0x06 (QDP) and two payload bytes. Reading stops at 1 + 5 + 1 = 7, the first payload
// byte, a number that several tests below rely on. Tests that need a variant change a copy: index
// 0 is the type field, index 5 the low byte of the source.
const Bytes kWorked{0x02, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x06, 0x01, 0x02};

// Gives the types in the map's own iteration order. The expected lists below go by rising type
// value (AP 1, QDP 3, FEP 4), not by arrival, so framing before addressing gives the same list as
// the reverse. Only keys are read, so an entry holding a null header would be listed too.
std::vector<VelmoraProtocol> keysOf(const HeaderMap& map) {
  std::vector<VelmoraProtocol> keys;
  for (const auto& [k, v] : map) keys.push_back(k);
  return keys;
}

// Runs the receive path over the whole of m and keeps just the end offset. RunChain gets the raw
// pointer, so the connection stays owned by the caller. A null map is replaced by a new one;
// callers reset theirs between messages so that headers of the last one do not stay in it.
size_t parse(const std::shared_ptr<ProtocolConnection>& c, const Bytes& m,
             std::shared_ptr<HeaderMap>& map) {
  return ReceivePipeline::RunChain(c.get(), m, 0, m.size(), map).end;
}

// The result is the type field alone, one or two bytes. An exception from Encode passes through to
// the caller, which the range checks below rely on.
Bytes bytesOf(const GeneralProtocolHeader& h) {
  Bytes out;
  ByteWriter w(out, "test");
  h.Encode(w);
  return out;
}

// An even first byte is a whole type field: bits 4-1 hold the type and bit 5 the realtime flag, so
// 0x22 is type 1 with the flag, and 0xC6 is type 3 with its top two bits ignored. An odd first
// byte announces a second one, and its bits 4-1 become the high four bits of the type: 0x03 0x05
// gives 0x100 + 0x05 = 261, and 0x1F 0xFF gives 4095.
TEST(GeneralProtocolHeaderField, TypeFieldsReadAndWritten) {
  struct Row {
    Bytes field;
    uint32_t type;
    bool realtime;
    uint32_t length;
    const wchar_t* text;
    // What a field built from the type alone writes. It differs from the bytes read where those
    // carried more than the type: 0x22 comes back as 0x02 and 0xC6 as 0x06.
    Bytes written;
  };
  const Row rows[] = {
      {{0x02}, 1, false, 1, L"GenericProtocol type=AP, realtime=false", {0x02}},
      {{0x22}, 1, true, 1, L"GenericProtocol type=AP, realtime=true", {0x02}},
      {{0x0E}, 7, false, 1, L"GenericProtocol type=7, realtime=false", {0x0E}},
      {{0xC6}, 3, false, 1, L"GenericProtocol type=QDP, realtime=false", {0x06}},
      {{0x01, 0x10}, 16, false, 2, L"GenericProtocol type=SACP, realtime=false", {0x01, 0x10}},
      {{0x01, 0x11}, 17, false, 2, L"GenericProtocol type=RRP, realtime=false", {0x01, 0x11}},
      {{0x03, 0x05}, 0x105, false, 2, L"GenericProtocol type=261, realtime=false", {0x03, 0x05}},
      {{0x01, 0x81},
       129,
       false,
       2,
       L"GenericProtocol type=QDP_Encap, realtime=false",
       {0x01, 0x81}},
      {{0x1F, 0xFF}, 0xFFF, false, 2, L"GenericProtocol type=4095, realtime=false", {0x1F, 0xFF}},
  };
  for (const Row& r : rows) {
    const GeneralProtocolHeader h(r.field);
    EXPECT_EQ(h.type, r.type) << h.type;
    EXPECT_EQ(h.realtime, r.realtime) << h.type;
    EXPECT_EQ(h.length, r.length) << h.type;
    EXPECT_EQ(h.ToString(), r.text);
    EXPECT_EQ(bytesOf(GeneralProtocolHeader(r.type)), r.written) << h.type;
  }
  // The odd byte promises a second one that is not there.
  EXPECT_THROW(GeneralProtocolHeader(Bytes{0x01}), std::runtime_error);
  // 4096 is one past the twelve bits a type field can hold. 0x10005 is the harder case: cut to
  // sixteen or twelve bits it would become type 5, a different header, so the range has to be
  // checked before the value is narrowed.
  EXPECT_THROW(bytesOf(GeneralProtocolHeader(0x1000)), std::runtime_error);
  EXPECT_THROW(bytesOf(GeneralProtocolHeader(0x10005)), std::runtime_error);
}

// A type without a name is shown as its decimal number. The factory returns null and logs for
// these types even if they have a name, as 129 does (QDP_Encap in the table above). Eight zero
// bytes are passed so that the refusal comes from the type and not from a header cut short.
TEST(SubProtocolNames, TableAndFactory) {
  EXPECT_EQ(protocolToString(VelmoraProtocol::Invalid), L"Invalid");
  EXPECT_EQ(protocolToString(VelmoraProtocol::MSAP), L"MSAP");
  EXPECT_EQ(protocolToString(VelmoraProtocol::RSTP), L"RSTP");
  EXPECT_EQ(protocolToString(VelmoraProtocol::MAC), L"MAC");
  EXPECT_EQ(protocolToString(VelmoraProtocol::Serial), L"Serial");
  EXPECT_EQ(protocolToString(static_cast<VelmoraProtocol>(200)), L"200");
  test::LogCapture log(0);
  for (uint32_t type : {0u, 6u, 7u, 32u, 33u, 129u}) {
    EXPECT_EQ(
        SubProtocolHeader::parse(static_cast<VelmoraProtocol>(type), Bytes{0, 0, 0, 0, 0, 0, 0, 0}),
        nullptr);
    EXPECT_TRUE(log.Contains("SubProtocol::parse invalid protocol type=" + std::to_string(type)));
  }
}

// The twin carries the same addressing and data headers with framing in front, so its chain ends
// six bytes later: 6 + 6 + 1 = 13. Writing its map back does not restore the received order, so a
// written chain can differ from the one read even though no header is lost.
TEST(HeaderChainParse, WorkedMessageAndFramingTwin) {
  std::shared_ptr<HeaderMap> map;
  EXPECT_EQ(parse(nullptr, kWorked, map), 7u);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(keysOf(*map), (std::vector{VelmoraProtocol::AP, VelmoraProtocol::QDP}));
  const auto ap = AddressingProtocolHeader::getHeader(*map);
  ASSERT_NE(ap, nullptr);
  EXPECT_EQ(ap->source, 5u);
  EXPECT_EQ(ap->dest, 0xFFFFu);
  // The map holds headers and no payload, so the last two bytes of kWorked are left out of the
  // comparison; the seven before them must come back byte for byte.
  EXPECT_EQ(GeneralProtocolHeader::serialize(*map, false),
            Bytes(kWorked.begin(), kWorked.end() - 2));

  // Framing before addressing on the wire; written addressing first.
  const Bytes twin{0x08, 0x03, 0x00, 0x01, 0xE2, 0x40, 0x02, 0x00,
                   0xFF, 0xFF, 0x00, 0x05, 0x06, 0x01, 0x02};
  // Without the reset the second parse would add to the first message's map, and the old AP and
  // QDP entries could hide a header that was not read.
  map.reset();
  EXPECT_EQ(parse(nullptr, twin, map), 13u);
  EXPECT_EQ(keysOf(*map),
            (std::vector{VelmoraProtocol::AP, VelmoraProtocol::QDP, VelmoraProtocol::FEP}));
  EXPECT_EQ(GeneralProtocolHeader::serialize(*map, false),
            (Bytes{0x02, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x08, 0x03, 0x00, 0x01, 0xE2, 0x40, 0x06}));
}

// The message is the range [2, 11) of a twelve-byte buffer with foreign bytes on both sides.
// Offsets count from the start of the buffer, not of the message, so the end is 2 + 7 = 9. A map
// handed in is filled and not replaced, and an entry for a type the message does not carry stays:
// the framing entry plus AP and QDP make three.
TEST(HeaderChainParse, StartsAtStartAndFillsTheCallersMap) {
  Bytes buffer{0xAA, 0xBB};
  buffer.insert(buffer.end(), kWorked.begin(), kWorked.end());
  buffer.push_back(0xCC);  // the next message in a receive buffer
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(77);
  const auto given = map;
  EXPECT_EQ(GeneralProtocolHeader::parse(buffer, 2, 2 + kWorked.size(), map).end, 9u);
  EXPECT_EQ(map, given);
  EXPECT_EQ(map->size(), 3u);
  EXPECT_EQ(FrameEncapsulationHeader::getHeader(*map)->sn, 77u);
}

// The flag must not leak into the type: 0x22 shifted right without masking bit 5 would give 17,
// which is RRP, and the addressing bytes would be read as a reprogramming header.
TEST(HeaderChainParse, RealtimeTypeFieldHandledLikeThePlainOne) {
  Bytes realtime = kWorked;
  realtime[0] = 0x22;
  std::shared_ptr<HeaderMap> plain, flagged;
  EXPECT_EQ(parse(nullptr, realtime, flagged), parse(nullptr, kWorked, plain));
  EXPECT_EQ(AddressingProtocolHeader::getHeader(*flagged)->ToString(),
            AddressingProtocolHeader::getHeader(*plain)->ToString());
}

// Reading stops behind the type field of the header that could not be read: at 1 after a one-byte
// field, at 2 after a two-byte field, and at 8 for type 261 behind addressing (1 + 5 + 2). A type
// field that is itself cut short is not stepped over, so the end stays at 6, where it begins.
// Headers read before the failure stay in the map; the refused one leaves no entry.
TEST(HeaderChainParse, UnreadableHeadersEndTheChain) {
  struct Row {
    const char* name;
    Bytes message;
    size_t returned;
    std::vector<VelmoraProtocol> kept;
    std::string log;
  };
  // Several rows lack one byte of what the header's own bits demand: framing with flag 0x20 needs
  // 7 and has 6, slot needs 4 and has 3, fragmented transport needs 4 and has 3, service version 1
  // needs 3 and has 2. RETURN (0x20) and RETURN_CODE (0x21) are whole one-byte headers, yet they
  // are refused because the result byte that must follow them is missing.
  const Row rows[] = {
      {"unknown type 7",
       {0x0E, 0x00, 0x00},
       1,
       {},
       "Error parsing header: header=GenericProtocol type=7, realtime=false, pos=1, buffer=[0,3) "
       "0E0000"},
      {"type 261 after addressing",
       {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x03, 0x05, 0x06},
       8,
       {VelmoraProtocol::AP},
       "header=GenericProtocol type=261, realtime=false, pos=8"},
      {"two-byte field cut short",
       {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x01},
       6,
       {VelmoraProtocol::AP},
       "Error parsing header: header=GenericProtocol type field cut short, pos=6"},
      {"addressing cut short",
       {0x02, 0x00, 0xFF, 0xFF, 0x00},
       1,
       {},
       "header=GenericProtocol type=AP, realtime=false, pos=1"},
      {"framing with RSSI cut short",
       {0x08, 0x20, 0x00, 0x00, 0x00, 0x01, 0xFF},
       1,
       {},
       "SubProtocol::parse header cut short: type=4"},
      {"slot cut short", {0x0A, 0x28, 0x12, 0x34}, 1, {}, "type=MSAP, realtime=false, pos=1"},
      {"fragmented transport cut short",
       {0x04, 0x01, 0xE3, 0x4B},
       1,
       {},
       "type=RTFP, realtime=false, pos=1"},
      {"service version 1 cut short",
       {0x01, 0x10, 0x43, 0x01},
       2,
       {},
       "type=SACP, realtime=false, pos=2"},
      {"empty reprogramming header", {0x01, 0x11}, 2, {}, "type=RRP, realtime=false, pos=2"},
      {"RETURN without its result",
       {0x01, 0x11, 0x20},
       2,
       {},
       "Reprogramming answer without its result byte: RETURN"},
      {"RETURN_CODE without its result",
       {0x01, 0x11, 0x21},
       2,
       {},
       "Reprogramming answer without its result byte: RETURN_CODE"},
  };
  for (const Row& r : rows) {
    // A failed chain has to end the same way with a receiver and without one. The connection is
    // created in both rounds so that the last check can look at it: nothing may be posted and no
    // handler asked for, even when addressing was read before the failure.
    for (const bool withConnection : {false, true}) {
      auto connection = std::make_shared<FakeProtocolConnection>();
      test::LogCapture log(0);
      std::shared_ptr<HeaderMap> map;
      EXPECT_EQ(parse(withConnection ? connection : nullptr, r.message, map), r.returned) << r.name;
      EXPECT_EQ(keysOf(*map), r.kept) << r.name;
      EXPECT_TRUE(log.Contains(r.log)) << r.name;
      // The chain's own report is expected in every row, next to the more specific line that the
      // factory or the result check may have logged.
      EXPECT_TRUE(log.Contains("Error parsing header: header=")) << r.name;
      EXPECT_TRUE(connection->posted.empty() && connection->handlerKeys.empty()) << r.name;
    }
  }
}

// An end of 10 for nine bytes is refused as a whole and not clamped to the bytes that are there.
// The map is still created, so a caller may dereference it, but it stays empty. The returned end
// is the buffer's size, not the 10 asked for.
TEST(HeaderChainParse, EndBeyondTheBufferParsesNothing) {
  auto connection = std::make_shared<FakeProtocolConnection>();
  std::shared_ptr<HeaderMap> map;
  EXPECT_EQ(ReceivePipeline::RunChain(connection.get(), kWorked, 0, kWorked.size() + 1, map).end,
            kWorked.size());
  EXPECT_TRUE(map->empty());
}

TEST(HeaderChainParse, MessageEndBoundsTheHeadersNotTheBuffer) {
  // The addressing header's last byte lies past the message end but inside
  // the buffer: refused, not read from the next message.
  const Bytes buffer{0x02, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x06};
  std::shared_ptr<HeaderMap> map;
  test::LogCapture log(0);
  // The type field takes byte 0, which leaves bytes 1 to 4 before the message end: four, where
  // addressing needs five. The end is 1, just behind the type field, as for other refused headers.
  EXPECT_EQ(GeneralProtocolHeader::parse(buffer, 0, 5, map).end, 1u);
  EXPECT_TRUE(map->empty());
  EXPECT_TRUE(log.Contains(
      "SubProtocol::parse header cut short: type=1, needs 5 byte(s), the message has 4"));
}

// A message that reads without trouble logs nothing at threshold 1. At 2 the dump shows the range
// as a half-open interval and the bytes in groups of four, so nine bytes end in a group of one.
TEST(HeaderChainParse, BufferDumpIsBuiltOnlyWhenItsLevelAsks) {
  test::LogCapture quiet(1);
  std::shared_ptr<HeaderMap> map;
  parse(nullptr, kWorked, map);
  EXPECT_TRUE(quiet.Messages().empty());
  test::LogCapture traced(2);
  parse(nullptr, kWorked, map);
  EXPECT_TRUE(traced.Contains("GeneralProtocolHeader::parse: [0,9) 0200FFFF 00050601 02"));
}

// A message from node 0x0304: addressing, then `content` (type field onwards).
Bytes fromNode(const Bytes& content, uint16_t source = 0x0304, uint16_t dest = 0) {
  // Type field, a flags byte with version 0 and no routing, then destination and source, high byte
  // first. The type field of content therefore lies at index 6, and the offsets in the tables
  // below count on that.
  Bytes m{0x02,
          0x00,
          static_cast<uint8_t>(dest >> 8),
          static_cast<uint8_t>(dest),
          static_cast<uint8_t>(source >> 8),
          static_cast<uint8_t>(source)};
  m.insert(m.end(), content.begin(), content.end());
  return m;
}

// The parse only names the header that owns the rest of the message and
// where its body lies; acting on it is left to the receive stages.
TEST(HeaderChainParse, TheOwnerOfTheRestIsNamedNotActedOn) {
  struct Row {
    const char* name;
    Bytes message;
    // Invalid means that the chain ran to a data header and no header owns the rest; body is then
    // 0.
    VelmoraProtocol owner;
    size_t body;
    int32_t ownerLength;  // rewritten to what is left from the header on
  };
  // Offsets build on the six bytes from fromNode. Transport: type field at 6, header at 7, four
  // header bytes, so the body is at 11 and 14 - 7 = 7 bytes are left from the header on. Service:
  // header at 8 and body also at 8, as its body includes the header, with 19 - 8 = 11 left.
  // Reprogramming: a one-byte header at 8, body at 9, and 11 - 8 = 3 left.
  const Row rows[] = {
      {"transport", fromNode({0x04, 0x01, 0xE3, 0x4B, 0xE8, 0xD1, 0xD2, 0xD3}),
       VelmoraProtocol::RTFP, 11, 7},
      {"service", fromNode({0x01, 0x10, 0x41, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0x30, 0x39}),
       VelmoraProtocol::SACP, 8, 11},
      {"reprogramming answer", fromNode({0x01, 0x11, 0x21, 0x01, 0xEE}), VelmoraProtocol::RRP, 9,
       3},
      {"data", kWorked, VelmoraProtocol::Invalid, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::shared_ptr<HeaderMap> map;
    const GeneralProtocolHeader::Chain chain =
        GeneralProtocolHeader::parse(r.message, 0, r.message.size(), map);
    EXPECT_EQ(chain.owner, r.owner);
    EXPECT_EQ(chain.body, r.body);
    if (r.owner == VelmoraProtocol::Invalid) {
      EXPECT_EQ(chain.end, 7u);  // the first payload byte
      continue;
    }
    // An owner takes everything behind it, so the chain ends at the message end and no further
    // type field is looked for.
    EXPECT_EQ(chain.end, r.message.size());
    EXPECT_EQ(map->at(r.owner)->length, r.ownerLength);
  }
}

// A map kept from message to message (a log reader's) ends up after each
// message as a new map would, whatever the message before left in it:
// headers of other types go, refused headers leave no entry, owners get
// their rewritten length.
TEST(HeaderChainParse, ACachedMapReadsEachMessageAsANewMapWould) {
  // The order matters: a message is read over what the one before it left, so longer layouts stand
  // before shorter ones of the same type and whole messages before cut ones. Put a new case where
  // its predecessor leaves the state it should be tried against.
  const std::vector<Bytes> messages{
      kWorked,
      {0x08, 0x03, 0x00, 0x01, 0xE2, 0x40, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x06, 0x01, 0x02},
      fromNode({0x04, 0x01, 0xE3, 0x4B, 0xE8, 0xD1, 0xD2, 0xD3}),
      kWorked,
      fromNode({0x01, 0x10, 0x41, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0x30, 0x39}),
      fromNode({0x01, 0x11, 0x21, 0x01, 0xEE}),
      {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x03, 0x05, 0x06},  // an unknown type after addressing
      {0x02, 0x00, 0xFF, 0xFF, 0x00},                          // addressing cut short
      fromNode({0x01, 0x11, 0x20}),                            // RETURN without its result
      {0x0A, 0x28, 0x12, 0x34, 0x56, 0x02, 0x00, 0x00, 0x00, 0x09, 0x06},  // slot, addressing
      {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x02, 0x00, 0x00, 0x01, 0x00, 0x03, 0x06},  // AP twice
      {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x02, 0x00, 0xFF, 0xFF, 0x00},  // then one cut short
      {},
      // Headers read over in place take every field from the message: a
      // routed addressing header of version 3, a framing header with RSSI
      // and a data payload of version 2, then the same types without any of
      // it, then the framing header cut short where its RSSI would be.
      {0x02, 0xE0, 0x12, 0x34, 0x56, 0x78, 0x08, 0xE7, 0x89, 0xAB, 0xCD, 0xEF, 0xFF, 0xC4, 0x06,
       0x80},
      {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x08, 0x03, 0x00, 0x00, 0x00, 0x09, 0x06, 0x01},
      {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x08, 0x20, 0x00, 0x00, 0x00, 0x09, 0x01},
      // A type beyond the index of cached headers (129, no header class)
      // after addressing, then a chain whose first type has no class.
      {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x01, 0x81, 0x00},
      {0x0C, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06},
      // Framing with its RSSI as the message's last bytes, then one byte
      // short of it, and a data header with nothing behind its type field.
      {0x08, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x07},
      {0x08, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00},
      {0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x06},
  };
  // typeid on a reference gives the dynamic class, so a header of the wrong class under the right
  // type is noticed. The length is compared on its own because the text does not show it. ASSERT
  // leaves just this lambda, so after a mismatch the loop below still goes on to the next message.
  const auto expectSame = [](const HeaderMap& kept, const HeaderMap& fresh) {
    ASSERT_EQ(keysOf(kept), keysOf(fresh));
    for (const auto& [type, header] : fresh) {
      ASSERT_NE(kept.at(type), nullptr);
      const SubProtocolHeader& read = *kept.at(type);
      const SubProtocolHeader& expected = *header;
      EXPECT_EQ(typeid(read), typeid(expected));
      EXPECT_EQ(read.ToString(), expected.ToString());
      EXPECT_EQ(read.length, expected.length);
    }
  };
  // Several of these messages fail to parse on purpose and would log; the threshold lies below
  // those used in the other tests.
  test::LogCapture quiet(-3);
  CachedHeaders indexed;
  // The second round reads the first message over the leftovers of the last one, where the first
  // round began with an empty cache.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < messages.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", message " << i);
      const Bytes& m = messages[i];
      // A null map for every message makes this parse the reference: nothing from an earlier
      // message can reach it.
      std::shared_ptr<HeaderMap> fresh;
      const auto expected = GeneralProtocolHeader::parse(m, 0, m.size(), fresh);
      const auto chain = GeneralProtocolHeader::parseInto(m, 0, m.size(), indexed);
      EXPECT_EQ(chain.end, expected.end);
      EXPECT_EQ(chain.owner, expected.owner);
      EXPECT_EQ(chain.body, expected.body);
      expectSame(indexed.Map(), *fresh);
      // The index finds what the map holds, and nothing it does not.
      EXPECT_EQ(indexed.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP),
                PeekHeader<AddressingProtocolHeader>(indexed.Map(), VelmoraProtocol::AP));
      EXPECT_EQ(indexed.Peek<FrameEncapsulationHeader>(VelmoraProtocol::FEP),
                PeekHeader<FrameEncapsulationHeader>(indexed.Map(), VelmoraProtocol::FEP));
      EXPECT_EQ(indexed.Peek<DataProtocolHeader>(VelmoraProtocol::QDP),
                PeekHeader<DataProtocolHeader>(indexed.Map(), VelmoraProtocol::QDP));
      EXPECT_EQ(indexed.Peek<ServiceProtocolHeader>(VelmoraProtocol::SACP),
                PeekHeader<ServiceProtocolHeader>(indexed.Map(), VelmoraProtocol::SACP));
      // Type 129 lies beyond the index of cached headers, so the lookup has to answer null instead
      // of reaching past its end.
      EXPECT_EQ(indexed.Peek<SubProtocolHeader>(VelmoraProtocol::QDP_Encap), nullptr);
      // A header of another class under a type is not taken for it.
      EXPECT_EQ(indexed.Peek<AddressingProtocolHeader>(VelmoraProtocol::FEP), nullptr);
    }
    // Past its end, nothing.
    EXPECT_EQ(GeneralProtocolHeader::parseInto(kWorked, 0, kWorked.size() + 1, indexed).end,
              kWorked.size());
    // The last message left addressing and data headers behind, so an empty map shows that a
    // refused call also clears the old entries, and the index with them.
    EXPECT_TRUE(indexed.Map().empty());
    EXPECT_EQ(indexed.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP), nullptr);
  }
}

// A cached map that someone else holds (a transport handler keeping a frame's
// headers) is left to them whole: the next parse begins a map of its own,
// and the holder's headers keep the values they had.
TEST(HeaderChainParse, ACachedMapSomeoneHoldsIsLeftToThem) {
  // Index 5 is the low byte of the source, so this copy differs from kWorked in coming from node 6
  // instead of 5.
  Bytes fromSix = kWorked;
  fromSix[5] = 0x06;
  CachedHeaders kept;
  GeneralProtocolHeader::parseInto(kWorked, 0, kWorked.size(), kept);
  // Keeping this pointer is what makes the map someone else's. Without it the next parse could
  // read over the same headers, and the source checked through held would turn from 5 to 6.
  const std::shared_ptr<HeaderMap> held = kept.Shared();
  // For comparing identity. The held map keeps this header alive, so its address cannot be given
  // to a new one in the meantime.
  const SubProtocolHeader* const first = held->at(VelmoraProtocol::AP).get();
  GeneralProtocolHeader::parseInto(fromSix, 0, fromSix.size(), kept);
  EXPECT_NE(kept.Shared(), held);
  EXPECT_EQ(held->at(VelmoraProtocol::AP).get(), first);
  EXPECT_EQ(AddressingProtocolHeader::getHeader(*held)->source, 5u);
  EXPECT_EQ(kept.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP)->source, 6u);
  // The index has to move to the new map together with its entries; an index left on the old map
  // would still find source 5.
  EXPECT_EQ(kept.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP),
            kept.Map().at(VelmoraProtocol::AP).get());
}

// Cached headers are read over in place, unless someone else holds one: that
// reader keeps the values it took, and the index follows the entry when a
// held header is replaced by a new one.
TEST(HeaderChainParse, KeptHeadersReuseOnlyHeadersNoOneElseHolds) {
  Bytes fromSix = kWorked;
  fromSix[5] = 0x06;
  CachedHeaders kept;
  GeneralProtocolHeader::parseInto(kWorked, 0, kWorked.size(), kept);
  // Peek gives a plain pointer, which does not count as holding the header. The next parse
  // therefore writes over the object, and first shows source 6 without having been fetched again.
  // Code that needs the values beyond the current message has to hold the header or copy them.
  const auto* const first = kept.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP);
  ASSERT_NE(first, nullptr);
  GeneralProtocolHeader::parseInto(fromSix, 0, fromSix.size(), kept);
  EXPECT_EQ(kept.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP), first);
  EXPECT_EQ(first->source, 6u);

  // FindHeader gives an owning pointer. With this second owner the next parse puts a new header
  // into the entry, so held stays at 6 while the entry goes back to 5.
  const auto held = FindHeader<AddressingProtocolHeader>(kept.Map(), VelmoraProtocol::AP);
  GeneralProtocolHeader::parseInto(kWorked, 0, kWorked.size(), kept);
  EXPECT_EQ(held->source, 6u);
  const auto* const now = kept.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP);
  ASSERT_NE(now, nullptr);
  // held still owns the old header, so a differing address proves that a new object was made.
  EXPECT_NE(now, held.get());
  EXPECT_EQ(now, kept.Map().at(VelmoraProtocol::AP).get());
  EXPECT_EQ(now->source, 5u);
}

TEST(HeaderChainDispatch, AReassembledMessageCannotCarryATransportHeader) {
  // What a transport handler hands back after reassembly: the inner chain.
  // A transport header in it ends the chain, like an unreadable header, and
  // reaches no handler; the headers before it are kept.
  // Frame encapsulation (5 bytes), transport (unfragmented data), data.
  const Bytes inner{0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x41, 0x06, 0x01};
  auto connection = std::make_shared<FakeProtocolConnection>();
  test::LogCapture log(0);
  auto map = std::make_shared<HeaderMap>();
  // Framing takes bytes 0 to 5, the transport type field is byte 6, and its header at 7 is
  // refused, hence the end of 7. The source argument decides this: the call further down leaves it
  // out, and the same transport header is accepted.
  EXPECT_EQ(ReceivePipeline::RunChain(connection.get(), inner, 0, inner.size(), map,
                                      GeneralProtocolHeader::ChainSource::Reassembled)
                .end,
            7u);
  EXPECT_EQ(keysOf(*map), std::vector<VelmoraProtocol>{VelmoraProtocol::FEP});
  EXPECT_TRUE(connection->handlerKeys.empty());
  EXPECT_TRUE(
      log.Contains("Error parsing header: nested transport header, header=GenericProtocol "
                   "type=RTFP, realtime=false, pos=7"));

  // The same bytes from a link: the transport header is read as usual.
  std::shared_ptr<HeaderMap> fromLink;
  // There is no addressing header to find a node by, so this checks the reading and not a delivery
  // to a handler.
  ReceivePipeline::RunChain(connection.get(), inner, 0, inner.size(), fromLink);
  EXPECT_NE(fromLink->count(VelmoraProtocol::RTFP), 0u);
}

// The handler is looked up by the source address, 0x0304, and gets the bytes behind the transport
// header. That header starts at 7 and is four bytes long, so the frame is bytes 11 to 13 of
// fourteen.
TEST(HeaderChainDispatch, TransportFramesGoToTheNodesHandler) {
  auto connection = std::make_shared<FakeProtocolConnection>();
  // Fragmented data header (4 bytes) and three frame bytes.
  const Bytes m = fromNode({0x04, 0x01, 0xE3, 0x4B, 0xE8, 0xD1, 0xD2, 0xD3});
  std::shared_ptr<HeaderMap> map;
  EXPECT_EQ(parse(connection, m, map), m.size());
  EXPECT_EQ(connection->handlerKeys, std::vector<uint32_t>{0x0304});
  const auto& frames = connection->handlers.at(0x0304)->frames;
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes, (Bytes{0xD1, 0xD2, 0xD3}));
  // The handler shares the caller's map and gets no copy. This is the case in which a cached map
  // has to be left to its holder.
  EXPECT_EQ(frames[0].headers, map);
  const auto t = TransportProtocolHeader::getHeader(*map);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->length, 7);  // the rest of the message from the header on
  EXPECT_EQ(t->packetSize, 1000);

  // Source 0: keyed by the destination.
  auto second = std::make_shared<FakeProtocolConnection>();
  const Bytes toNode = fromNode({0x04, 0x08, 0x41}, 0, 9);  // an acknowledgement
  map.reset();
  parse(second, toNode, map);
  EXPECT_EQ(second->handlerKeys, std::vector<uint32_t>{9});
  // The acknowledgement is a two-byte header that ends the message. The handler is still called
  // for it, with an empty frame.
  EXPECT_TRUE(second->handlers.at(9)->frames.at(0).bytes.empty());
}

// Addressing fills bytes 0 to 5, the transport type field is at 6, an unfragmented data header at
// 7 and 8, and one frame byte at 9. In the four cases below no handler takes the frame, yet the
// end is the full message size, because the transport header owns the rest whether or not it can
// be delivered.
TEST(HeaderChainDispatch, RefusedOrUnroutableTransportFrames) {
  const Bytes m = fromNode({0x04, 0x00, 0x41, 0x77});
  {
    auto connection = std::make_shared<FakeProtocolConnection>();
    // Asking once in advance makes the fake create the node's handler, so that it can be set to
    // refuse before the message arrives.
    connection->getTransportHandler(AddressingProtocolHeader(0x0304, 0, false));
    connection->handlers.at(0x0304)->accept = false;
    test::LogCapture log(0);
    std::shared_ptr<HeaderMap> map;
    EXPECT_EQ(parse(connection, m, map), m.size());
    EXPECT_TRUE(log.Contains("transportHandler->Receive, dataStart=9, buffer=[0,10) "));
  }
  {
    // No addressing header: nothing to key a handler by.
    auto connection = std::make_shared<FakeProtocolConnection>();
    const Bytes bare{0x04, 0x00, 0x41, 0x77};
    std::shared_ptr<HeaderMap> map;
    EXPECT_EQ(parse(connection, bare, map), bare.size());
    EXPECT_TRUE(connection->handlerKeys.empty());
    EXPECT_NE(TransportProtocolHeader::getHeader(*map), nullptr);
  }
  {
    // Log reading: no connection, the header is only recorded.
    std::shared_ptr<HeaderMap> map;
    EXPECT_EQ(parse(nullptr, m, map), m.size());
    EXPECT_EQ(keysOf(*map), (std::vector{VelmoraProtocol::AP, VelmoraProtocol::RTFP}));
  }
  {
    // A connection without a handler for the node.
    auto connection = std::make_shared<FakeProtocolConnection>();
    connection->giveHandler = false;
    std::shared_ptr<HeaderMap> map;
    EXPECT_EQ(parse(connection, m, map), m.size());
    // The handler was asked for once; getting none is not an error for the chain.
    EXPECT_EQ(connection->handlerKeys.size(), 1u);
  }
}

// An answer's own header says just that it is one (group 0, type 1). What its payload means comes
// from the request remembered under its ID: request 7 was Device type 2, so the eight payload
// bytes are read as a serial number, 0x3039 = 12345. Both answers are posted in the order they
// were parsed.
TEST(HeaderChainDispatch, ServiceAnswersArePostedForTheSource) {
  auto connection = std::make_shared<FakeProtocolConnection>();
  connection->requests[7] = {ServiceGroup::Device, 2};
  connection->requests[8] = {ServiceGroup::General, 0};
  // Serial number answer (group 0, type 1, version 1) to request 7.
  const Bytes serial = fromNode({0x01, 0x10, 0x41, 0x00, 0x07, 0, 0, 0, 0, 0, 0, 0x30, 0x39});
  // Echo answer in version 0 (code 11 = group 0, type 1) to request 8.
  const Bytes echo = fromNode({0x01, 0x10, 0x0B, 0x08});
  std::shared_ptr<HeaderMap> map;
  EXPECT_EQ(parse(connection, serial, map), serial.size());
  // The length covers the rest of the message: three header bytes plus eight payload bytes.
  EXPECT_EQ(ServiceProtocolHeader::getHeader(*map)->length, 11);
  map.reset();
  EXPECT_EQ(parse(connection, echo, map), echo.size());
  ASSERT_EQ(connection->posted.size(), 2u);
  EXPECT_EQ(connection->posted[0].first, 0x0304u);
  const auto sn =
      std::dynamic_pointer_cast<ServiceResponseGetSerialNr>(connection->posted[0].second);
  ASSERT_NE(sn, nullptr);
  EXPECT_EQ(sn->serialNr, 12345u);
  const auto e = std::dynamic_pointer_cast<ServiceResponseEcho>(connection->posted[1].second);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->version, 0u);
}

TEST(HeaderChainDispatch, ServiceMessagesThatAreNotPosted) {
  struct Row {
    const char* name;
    Bytes message;
    std::string log;  // at threshold 0; empty: none expected
  };
  // Request IDs 255 and 9 both have no entry in the fake, but 255 is passed over silently, while
  // for 9 the lookup throws and the exception is logged instead of reaching the caller. Request 16
  // is found, but no response is built for the Radio group. The last row uses the known ID 7, so
  // the missing source address is what keeps it from being posted.
  const Row rows[] = {
      {"unsolicited", fromNode({0x01, 0x10, 0x43, 0x01, 0xFF, 0x05}), ""},
      {"unknown request ID", fromNode({0x01, 0x10, 0x41, 0x00, 0x09, 0x01}),
       "Exception parsing ServiceProtocol (requestID=9): FakeProtocolConnection: "
       "ServiceRequestID not found, buffer [0,12) "},
      {"radio query answer", fromNode({0x01, 0x10, 0x41, 0x00, 0x10, 0x01}),
       "GetServiceResponse unimplemented response: reqGroup=16, reqMsgType=1"},
      {"no addressing", {0x01, 0x10, 0x41, 0x00, 0x07, 0x01}, ""},
  };
  for (const Row& r : rows) {
    auto connection = std::make_shared<FakeProtocolConnection>();
    connection->requests[7] = {ServiceGroup::Device, 3};
    connection->requests[16] = {ServiceGroup::Radio, 1};
    test::LogCapture log(0);
    std::shared_ptr<HeaderMap> map;
    EXPECT_EQ(parse(connection, r.message, map), r.message.size()) << r.name;
    EXPECT_NE(ServiceProtocolHeader::getHeader(*map), nullptr) << r.name;
    EXPECT_TRUE(connection->posted.empty()) << r.name;
    if (r.log.empty()) {
      EXPECT_TRUE(log.Messages().empty()) << r.name;
    } else {
      EXPECT_TRUE(log.Contains(r.log)) << r.name;
    }
  }
}

TEST(HeaderChainDispatch, ReprogrammingResults) {
  struct Row {
    uint8_t msgType;
    uint8_t result;
    bool posted;
    bool success;
    int32_t code;
  };
  // RETURN (0x20) carries a flag: 0 is failure, another value such as 5 is success, and the code
  // stays -1. RETURN_CODE (0x21) carries a code that is kept: 0 and 1 are success, 2 is failure.
  // 0x02 is no answer and posts nothing. 0x61 is 0x21 with version 1 in its top two bits, and must
  // be judged like it.
  const Row rows[] = {{0x20, 0, true, false, -1}, {0x20, 5, true, true, -1},
                      {0x21, 1, true, true, 1},   {0x21, 2, true, false, 2},
                      {0x21, 0, true, true, 0},   {0x02, 0, false, false, 0},
                      {0x61, 1, true, true, 1}};
  for (const Row& r : rows) {
    auto connection = std::make_shared<FakeProtocolConnection>();
    const Bytes m = fromNode({0x01, 0x11, r.msgType, r.result, 0xEE});
    std::shared_ptr<HeaderMap> map;
    EXPECT_EQ(parse(connection, m, map), m.size());
    // Header, result byte and the 0xEE behind it. The length is rewritten for the type that posts
    // nothing as well.
    EXPECT_EQ(RemoteReprogrammingProtocolHeader::getHeader(*map)->length, 3);
    // ASSERT and not EXPECT, because the lines below index the first posted entry.
    ASSERT_EQ(connection->posted.size(), r.posted ? 1u : 0u) << int(r.msgType);
    if (!r.posted) continue;
    EXPECT_EQ(connection->posted[0].first, 0x0304u);
    const auto rrp = std::dynamic_pointer_cast<RRPResponse>(connection->posted[0].second);
    ASSERT_NE(rrp, nullptr);
    EXPECT_EQ(rrp->success, r.success) << int(r.msgType) << "/" << int(r.result);
    EXPECT_EQ(rrp->responseCode, r.code) << int(r.msgType) << "/" << int(r.result);
    EXPECT_EQ(rrp->GetGroup(), ServiceGroup::Reprogramming);
  }
}

// The order written is fixed by serialize, not by insertion or by type value: framing (4) comes
// before data (3). The slot header is in the map but writes nothing in either call. With true, the
// transport, service and reprogramming headers are left out, and the others keep their order.
TEST(HeaderChainSerialize, OrderAndLeavingOutHandledHeaders) {
  HeaderMap map;
  map[VelmoraProtocol::RRP] = std::make_shared<RemoteReprogrammingProtocolHeader>(2);
  map[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
      ServiceGroup::Device, 3, Bytes{0xAB}, 7, ServiceVersion::V1);
  map[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  map[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(0x01020304);
  map[VelmoraProtocol::RTFP] =
      std::make_shared<TransportProtocolHeader>(TransportProtocolHeader::MakeAck(1));
  map[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(1, 2, false);
  map[VelmoraProtocol::MSAP] = std::make_shared<SlotProtocolHeader>(Bytes{0x28, 0x12, 0x34, 0x05});
  EXPECT_EQ(GeneralProtocolHeader::serialize(map, false),
            (Bytes{0x02, 0x00, 0x00, 0x02, 0x00, 0x01,  // addressing
                   0x04, 0x08, 0x41,                    // transport
                   0x08, 0x00, 0x01, 0x02, 0x03, 0x04,  // framing
                   0x06,                                // data
                   0x01, 0x10, 0x43, 0x01, 0x07, 0xAB,  // service
                   0x01, 0x11, 0x02}));                 // reprogramming
  EXPECT_EQ(GeneralProtocolHeader::serialize(map, true),
            (Bytes{0x02, 0x00, 0x00, 0x02, 0x00, 0x01, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04, 0x06}));

  map[VelmoraProtocol::AP] = nullptr;  // an empty entry counts as absent
  map.erase(VelmoraProtocol::FEP);
  // Addressing is null, framing erased, transport, service and reprogramming left out and slot not
  // written, so one byte remains: the data type field.
  EXPECT_EQ(GeneralProtocolHeader::serialize(map, true), Bytes{0x06});
  EXPECT_TRUE(GeneralProtocolHeader::serialize(HeaderMap{}, false).empty());
}

// Neighbouring bytes of the pattern differ by 7 modulo 256, so a lost, repeated or shifted byte
// shows in the comparison. In front of the payload stand the two-byte type field 0x01 0x10, the
// version 0 code 0x1B for Device type 3, and request ID 7.
TEST(HeaderChainSerialize, LongServicePayloadIsWrittenWhole) {
  Bytes payload(5000);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  HeaderMap map;
  map[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
      ServiceGroup::Device, 3, payload, 7, ServiceVersion::V0);
  const Bytes out = GeneralProtocolHeader::serialize(map, false);
  ASSERT_EQ(out.size(), 2u + 2u + payload.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x01, 0x10, 0x1B, 0x07}));
  EXPECT_EQ(Bytes(out.begin() + 4, out.end()), payload);
}

// Transport bytes 0x28 0x45 have message type 5, which can be read but has no layout to write.
// serialize lets the exception out and does not skip the header. With the handled headers left out
// it is not reached, and the 1 + 5 addressing bytes remain.
TEST(HeaderChainSerialize, HeadersWithoutALayoutToWriteAreRefused) {
  HeaderMap map;
  map[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(1, 2, false);
  map[VelmoraProtocol::RTFP] = std::make_shared<TransportProtocolHeader>(Bytes{0x28, 0x45});
  EXPECT_THROW(GeneralProtocolHeader::serialize(map, false), std::runtime_error);
  // Left out with the handled headers, it is not written at all.
  EXPECT_EQ(GeneralProtocolHeader::serialize(map, true).size(), 6u);
}

}  // namespace header_chain_test
}  // namespace velmora
