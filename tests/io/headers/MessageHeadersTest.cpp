/*
 * Pins the byte layout of the individual header classes, apart from the chain that joins them. Raw
 * bytes are read into a header, its fields, text and length are compared, and Encode has to give
 * the bytes back, except for bits that the header does not keep. Further tests cover the factory,
 * which measures a header before reading it, the responses built from service messages, and the
 * lookup of headers in a map. The lengths matter beyond this place, since the chain parser steps
 * from header to header by them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "io/headers/APHeader.h"
#include "io/headers/EthernetHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/MSAPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SubProtocolHeader.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace message_headers_test {

using Bytes = std::vector<uint8_t>;

// Gives the header's own bytes, without the type field that stands before it in a message. An
// exception from Encode passes through to the caller.
Bytes bytesOf(const SubProtocolHeader& h) {
  Bytes out;
  ByteWriter w(out, "test");
  h.Encode(w);
  return out;
}

// Byte 0 holds the version in bits 7-6 and the routed flag in bit 5, so 0x60 is version 1, routed.
// Destination comes before source on the wire, both with the high byte first.
TEST(AddressingHeader, GoldenBytes) {
  const AddressingProtocolHeader broadcast(Bytes{0x00, 0xFF, 0xFF, 0x00, 0x05});
  EXPECT_EQ(broadcast.version, 0);
  EXPECT_FALSE(broadcast.routed);
  EXPECT_EQ(broadcast.dest, 65535u);
  EXPECT_EQ(broadcast.source, 5u);
  EXPECT_EQ(broadcast.length, 5);
  EXPECT_EQ(broadcast.ToString(), L"type=AP, version=0, dest=65535, source=5, routed=false");

  const AddressingProtocolHeader routed(Bytes{0x60, 0x00, 0x01, 0x00, 0x02});
  EXPECT_EQ(routed.version, 1);
  EXPECT_TRUE(routed.routed);
  EXPECT_EQ(routed.dest, 1u);
  EXPECT_EQ(routed.source, 2u);
  EXPECT_EQ(bytesOf(routed), (Bytes{0x60, 0x00, 0x01, 0x00, 0x02}));

  // Bits 4-0 of byte 0 are not part of the header.
  EXPECT_EQ(bytesOf(AddressingProtocolHeader(Bytes{0x1F, 0, 0, 0, 0}))[0], 0x00);

  // The constructor takes the source first, the wire has the destination first: 0x1234 ends up in
  // the last two bytes.
  const AddressingProtocolHeader built(0x1234, 0xFFFF, false);
  EXPECT_EQ(bytesOf(built), (Bytes{0x00, 0xFF, 0xFF, 0x12, 0x34}));
  EXPECT_THROW(AddressingProtocolHeader(Bytes{0x00, 0xFF, 0xFF, 0x00}), std::runtime_error);
}

// Byte 0 holds the version in bits 7-6, the RSSI flag in bit 5 and the slot in bits 3-0, so 0x25
// is slot 5 with RSSI. The RSSI is a signed 16-bit value, high byte first: 0xFFBA is 65466 - 65536
// = -70. Without the flag it reads as 0 and the header is five bytes long.
TEST(FrameEncapsulationHeader, WithAndWithoutSignalStrength) {
  const FrameEncapsulationHeader plain(Bytes{0x03, 0x00, 0x01, 0xE2, 0x40});
  EXPECT_EQ(plain.slot, 3);
  EXPECT_FALSE(plain.hasRSSI);
  EXPECT_EQ(plain.sn, 123456u);
  EXPECT_EQ(plain.length, 5);
  EXPECT_EQ(plain.rssi, 0);

  const Bytes withRssi{0x25, 0x00, 0x01, 0xE2, 0x40, 0xFF, 0xBA};
  const FrameEncapsulationHeader rssi(withRssi);
  EXPECT_EQ(rssi.slot, 5);
  EXPECT_TRUE(rssi.hasRSSI);
  EXPECT_EQ(rssi.rssi, -70);
  EXPECT_EQ(rssi.length, 7);
  EXPECT_EQ(rssi.ToString(), L"type=FEP, version=0, sn=123456, slot=5, hasRSSI=true, rssi=-70");
  EXPECT_EQ(bytesOf(rssi), withRssi);

  EXPECT_EQ(bytesOf(FrameEncapsulationHeader(0xA1B2C3D4u)), (Bytes{0x00, 0xA1, 0xB2, 0xC3, 0xD4}));
  // Bit 4 is ignored; the RSSI flag makes the header two bytes longer.
  EXPECT_EQ(bytesOf(FrameEncapsulationHeader(Bytes{0xD3, 0, 0, 0, 1}))[0], 0xC3);
  // The flag asks for seven bytes and six are there. Half an RSSI value must be refused, not read
  // as a five-byte header with a byte left over.
  EXPECT_THROW(FrameEncapsulationHeader(Bytes{0x20, 0, 0, 0, 1, 0xFF}), std::runtime_error);
}

// Two addresses of six bytes, a two-byte protocol ID and a two-byte payload size make 16. The size
// field is needed because padding makes a short frame longer than its content: in the padded frame
// below it still says 9.
TEST(EthernetHeader, SixteenBytesAndMacText) {
  const MacAddress dst{1, 2, 3, 4, 5, 6};
  const MacAddress src{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  const Bytes wire{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0B,
                   0x0C, 0x0D, 0x0E, 0x0F, 0xBA, 0xBE, 0x00, 0x09};
  Bytes out;
  ByteWriter w(out, "test");
  EthernetHeader(dst, src, 0xBABE, 9).Encode(w);
  EXPECT_EQ(out, wire);
  EXPECT_EQ(EthernetHeader::GetLength(), 16u);

  Bytes padded = wire;
  padded.resize(64, 0x00);  // short frames arrive padded
  const EthernetHeader read(padded);
  EXPECT_EQ(read.destinationMAC, dst);
  EXPECT_EQ(read.sourceMAC, src);
  EXPECT_EQ(read.protocolID, 0xBABE);
  EXPECT_EQ(read.payloadSize, 9);
  EXPECT_THROW(EthernetHeader(std::span<const uint8_t>(wire).first(15)), std::runtime_error);

  EXPECT_EQ(EthernetHeader::MacToString({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
            L"00:1A:2B:3C:4D:5E");
  EXPECT_EQ(EthernetHeader::MacToString({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
            L"FF:FF:FF:FF:FF:FF");

  // Any 16 bytes are a header and write back unchanged; fewer are refused.
  size_t shortInputs = 0;
  bool changed = false;
  // Short inputs are counted before the constructor can throw, so the count includes those it
  // refuses. Equality with the rejected count then means that exactly the inputs under 16 bytes
  // were refused.
  const auto stats = test::MutateAndParse(wire, [&](const uint8_t* p, size_t n) {
    if (n < 16) ++shortInputs;
    const EthernetHeader h(std::span<const uint8_t>(p, n));
    Bytes back;
    ByteWriter bw(back, "test");
    h.Encode(bw);
    // Compares the 16 written bytes with the front of the input; bytes behind the header do not
    // count. The flag stays set once a variant has differed.
    changed = changed || !std::equal(back.begin(), back.end(), p);
  });
  EXPECT_FALSE(changed);
  EXPECT_EQ(stats.rejected, shortInputs);
  // Without an accepted input the round trip above would pass without having compared anything.
  EXPECT_GT(stats.accepted, 0u);
}

TEST(TransportHeader, WrittenAndReadBack) {
  struct Row {
    const char* name;
    TransportProtocolHeader header;
    Bytes wire;
    int32_t length;
    // Just the end of the text; the part common to the rows is checked separately in the loop.
    const wchar_t* textEnd;
  };
  using T = TransportProtocolHeader;
  // Byte 0 holds the message type in bits 5-3 and the window in bits 2-0. Byte 1 holds the
  // fragmented flag, the reliable flag, two bits of frm and four of seqID: 0xE3 is both flags, frm
  // 2, seqID 3. A data fragment adds 16 bits, five for the count less one and eleven for the
  // packet size: 0x4BE8 gives 9 + 1 = 10 and 1000. The count is stored less one so that 32 fits in
  // five bits.
  const Row rows[] = {
      {"fragmented data",
       T::MakeData(true, true, 3, 1000, 10, 1, 2),
       {0x01, 0xE3, 0x4B, 0xE8},
       4,
       L"fragmented=true, reliable=true, msgType=0, seqID=3, wnd=1, frm=2, fCount=10, "
       L"packetSize=1000"},
      {"unfragmented data",
       T::MakeData(false, true, 1, 0, 1, 0, 0),
       {0x00, 0x41},
       2,
       L"fragmented=false, reliable=true, msgType=0, seqID=1"},
      {"largest fragment",
       T::MakeData(true, true, 15, 2047, 32, 7, 3),
       {0x07, 0xFF, 0xFF, 0xFF},
       4,
       L"wnd=7, frm=3, fCount=32, packetSize=2047"},
      {"window ack",
       T::MakeWindowAck(5, 2, 0x0B),
       {0x0A, 0xC5, 0x0B},
       3,
       L"fragmented=true, reliable=true, msgType=1, seqID=5, wnd=2, frameBits=11"},
      {"message ack",
       T::MakeAck(9),
       {0x08, 0x49},
       2,
       L"fragmented=false, reliable=true, msgType=1, seqID=9"},
      {"error",
       T::MakeError(7, T::SeqIDCompleted),
       {0x10, 0x47, 0x02},
       3,
       L"msgType=2, seqID=7, error=Seq.ID Completed"},
      {"unnamed error", T::MakeError(7, 9), {0x10, 0x47, 0x09}, 3, L", error=9"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(bytesOf(r.header), r.wire) << r.name;
    EXPECT_EQ(r.header.length, r.length) << r.name;
    const TransportProtocolHeader read(r.wire);
    EXPECT_EQ(read.length, r.length) << r.name;
    EXPECT_EQ(bytesOf(read), r.wire) << r.name;
    const std::wstring text = read.ToString();
    EXPECT_EQ(text.rfind(L"type=RTFP, version=0, ", 0), 0u) << r.name;
    EXPECT_TRUE(text.ends_with(r.textEnd)) << r.name;
  }
  // An unfragmented header has no bytes for these fields: it counts as one fragment, and the
  // packet size stays 0.
  const TransportProtocolHeader data(Bytes{0x00, 0x41});
  EXPECT_EQ(data.fCount, 1);
  EXPECT_EQ(data.packetSize, 0);
  const TransportProtocolHeader fragmented(Bytes{0x01, 0xE3, 0x4B, 0xE8});
  EXPECT_EQ(fragmented.fCount, 10);
  EXPECT_EQ(fragmented.packetSize, 1000);
  EXPECT_EQ(fragmented.frm, 2);
  EXPECT_EQ(fragmented.wnd, 1);
  // Error codes have names up to 4.
  EXPECT_EQ(T::ErrorToString(0), L"No Error");
  EXPECT_EQ(T::ErrorToString(1), L"Out of Memory");
  EXPECT_EQ(T::ErrorToString(3), L"Service Unavailable");
  EXPECT_EQ(T::ErrorToString(4), L"Aborted");
}

TEST(TransportHeader, ReceivedOddities) {
  // An error with the fragmented bit keeps its window but does not write it.
  const TransportProtocolHeader fragError(Bytes{0x15, 0x87, 0x03});
  EXPECT_EQ(fragError.wnd, 5);
  EXPECT_EQ(fragError.length, 3);
  EXPECT_EQ(fragError.error, 3u);
  EXPECT_EQ(bytesOf(fragError), (Bytes{0x10, 0x87, 0x03}));

  // Message type 5: one byte long, but byte 1 still gives the sequence.
  const TransportProtocolHeader unknown(Bytes{0x28, 0xC6, 0x99});
  EXPECT_EQ(unknown.msgType, 5);
  EXPECT_EQ(unknown.length, 1);
  EXPECT_TRUE(unknown.fragmented);
  EXPECT_TRUE(unknown.reliable);
  EXPECT_EQ(unknown.seqID, 6);
  Bytes out;
  ByteWriter w(out, "test");
  // The message is checked as well as the type, since a runtime_error could also come from another
  // cause. ADD_FAILURE is reached when Encode returns normally.
  try {
    unknown.Encode(w);
    ADD_FAILURE() << "a header of type 5 was written";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TransportProtocolHeader: unknown msg type");
  }
  // The two leading bytes are written before the type is refused, so a buffer is not left as it
  // was when Encode throws.
  EXPECT_EQ(out.size(), 2u);
  // Alone at the end of a message it is still a whole header.
  EXPECT_EQ(TransportProtocolHeader(Bytes{0x28}).length, 1);

  // A copy keeps every field, the base's among them.
  const TransportProtocolHeader copy = fragError;
  EXPECT_EQ(copy.ToString(), fragError.ToString());
  EXPECT_EQ(copy.type, VelmoraProtocol::RTFP);
  EXPECT_EQ(copy.length, 3);

  // Each input is one byte short of what its bits demand. The fragmented flag sits in byte 1, so
  // the needed length can depend on it: 0x08 0x49 is a whole acknowledgement, but 0x08 0xC5 has
  // the flag set and needs a third byte.
  for (const Bytes& cut :
       {Bytes{}, Bytes{0x00}, Bytes{0x01, 0xE3, 0x4B}, Bytes{0x10, 0x47}, Bytes{0x08, 0xC5}}) {
    EXPECT_THROW(TransportProtocolHeader{cut}, std::runtime_error) << cut.size();
  }
}

// Bits 7-6 of byte 0 are the version. Version 1 has the type in the low six bits, then a group
// byte and the request ID. Version 0 has one code for group and type together, then the ID: 0x1B
// is Device type 3. Another version is read as a one-byte header with fixed values, type 1, group
// General and ID 255, and cannot be written.
TEST(ServiceHeader, VersionsReadWrittenAndShown) {
  const ServiceProtocolHeader v1(Bytes{0x43, 0x01, 0x07, 0xAA});
  EXPECT_EQ(v1.msgType, 3);
  EXPECT_EQ(v1.msgGroup, ServiceGroup::Device);
  EXPECT_EQ(v1.requestID, 7);
  EXPECT_EQ(v1.length, 3);
  // Reading leaves the payload in the message and does not copy it into the header; the payload
  // member is filled when a header is built for sending.
  EXPECT_TRUE(v1.payload.empty());
  const ServiceProtocolHeader built(ServiceGroup::Device, 3, {}, 7, ServiceVersion::V1);
  EXPECT_EQ(bytesOf(built), (Bytes{0x43, 0x01, 0x07}));
  EXPECT_EQ(built.ToString(), L"type=SACP, version=1, msgGroup=1, msgType=3, requestID=7");
  // The group has one byte on the wire, so of 0x0105 the low byte 0x05 is written, without an
  // exception.
  EXPECT_EQ(bytesOf(ServiceProtocolHeader(static_cast<ServiceGroup>(0x0105), 0, {}, 1,
                                          ServiceVersion::V1))[1],
            0x05);

  const ServiceProtocolHeader v0(Bytes{0x1B, 0x07});
  EXPECT_EQ(v0.msgGroup, ServiceGroup::Device);
  EXPECT_EQ(v0.msgType, 3);
  EXPECT_EQ(v0.requestID, 7);
  EXPECT_EQ(v0.length, 2);
  EXPECT_EQ(v0.ToString(), L"type=SACP, version=0, msgType=3, requestID=7");
  EXPECT_EQ(
      bytesOf(ServiceProtocolHeader(ServiceGroup::Device, 3, {0x01, 0x02}, 7, ServiceVersion::V0)),
      (Bytes{0x1B, 0x07, 0x01, 0x02}));
  // A pair without a code of its own: code 10, read back as the echo request.
  const Bytes echo =
      bytesOf(ServiceProtocolHeader(ServiceGroup::General, 0, {}, 3, ServiceVersion::V0));
  EXPECT_EQ(echo, (Bytes{0x0A, 0x03}));
  EXPECT_EQ(ServiceProtocolHeader(echo).msgGroup, ServiceGroup::General);
  EXPECT_EQ(ServiceProtocolHeader(echo).msgType, 0);

  const ServiceProtocolHeader v2(Bytes{0x85});
  EXPECT_EQ(v2.version, 2);
  EXPECT_EQ(v2.msgType, 1);
  EXPECT_EQ(v2.msgGroup, ServiceGroup::General);
  EXPECT_EQ(v2.requestID, 255);
  EXPECT_EQ(v2.length, 1);
  EXPECT_TRUE(v2.ToString().ends_with(L", invalid version=2"));
  EXPECT_THROW(bytesOf(v2), std::runtime_error);

  EXPECT_THROW(ServiceProtocolHeader(Bytes{0x1B}), std::runtime_error);
  EXPECT_THROW(ServiceProtocolHeader(Bytes{0x43, 0x01}), std::runtime_error);
}

// A received service message: version-1 header, then the payload.
Bytes serviceMessage(uint8_t group, uint8_t type, uint8_t requestID, const Bytes& payload) {
  Bytes m(3 + payload.size());
  // 0x40 puts version 1 in the top two bits. The type has to stay below 64, or it would spill into
  // the version.
  m[0] = static_cast<uint8_t>(0x40 | type);
  m[1] = group;
  m[2] = requestID;
  std::copy(payload.begin(), payload.end(), m.begin() + 3);
  return m;
}

// The same answer bytes mean different things for different requests, so the caller passes the
// pair of the request, and that pair chooses the response class.
TEST(ServiceHeader, ResponsesByRequestPair) {
  struct Row {
    const char* name;
    Bytes message;
    ServiceGroup group;
    uint8_t type;
    // Checks the built response; nullptr: none is built.
    std::function<void(const std::shared_ptr<ServiceResponse>&)> check;
    // Compared for rows without a response; where a response is built, the test expects an empty
    // log instead.
    std::string log;  // threshold 0 line, or empty
  };
  // Makes a check for one response class. The null pointer is there to carry the class as a type
  // and is not dereferenced. The lambda copies more, because it is stored in the table and runs
  // later. ASSERT leaves the lambda before a failed cast could be dereferenced.
  const auto is = [](auto* typeTag, auto&& more) {
    using R = std::remove_pointer_t<decltype(typeTag)>;
    return [more](const std::shared_ptr<ServiceResponse>& r) {
      const auto typed = std::dynamic_pointer_cast<R>(r);
      ASSERT_NE(typed, nullptr);
      more(*typed);
    };
  };
  // Group 0 type 1 marks an answer and group 0 type 2 an error, whose first payload byte is the
  // error code, or 0 if there is none. Messages with ID 255 are unsolicited and carry their own
  // pair: 1/3 is built when the caller passes Device 3 and refused when it passes Device 2. An
  // answer to a Radio request, and a group 2 message that is neither an answer nor unsolicited,
  // give null and a log line.
  const Row rows[] = {
      {"serial number", serviceMessage(0, 1, 4, {0, 0, 0, 0, 0, 0, 0x30, 0x39}),
       ServiceGroup::Device, 2,
       is((ServiceResponseGetSerialNr*)nullptr,
          [](const ServiceResponseGetSerialNr& r) { EXPECT_EQ(r.serialNr, 12345u); }),
       ""},
      {"echo in version 1", serviceMessage(0, 1, 4, {}), ServiceGroup::General, 0,
       is((ServiceResponseEcho*)nullptr,
          [](const ServiceResponseEcho& r) { EXPECT_EQ(r.version, 1u); }),
       ""},
      {"echo in version 0",
       {0x0B, 0x04},
       ServiceGroup::General,
       0,
       is((ServiceResponseEcho*)nullptr,
          [](const ServiceResponseEcho& r) { EXPECT_EQ(r.version, 0u); }),
       ""},
      {"error answer", serviceMessage(0, 2, 4, {0x04}), ServiceGroup::Device, 3,
       is((ServiceResponseError*)nullptr,
          [](const ServiceResponseError& r) { EXPECT_EQ(r.error, 4); }),
       ""},
      {"error answer without code", serviceMessage(0, 2, 4, {}), ServiceGroup::InterfaceList, 0,
       is((ServiceResponseError*)nullptr,
          [](const ServiceResponseError& r) { EXPECT_EQ(r.error, 0); }),
       ""},
      {"version", serviceMessage(0, 1, 4, {0x05, 0x5A, 0x01, 0x02, 0x03}), ServiceGroup::Device, 3,
       is((ServiceResponseGetVersion*)nullptr,
          [](const ServiceResponseGetVersion& r) {
            // The version numbers are the last three of the five payload bytes; the first is the
            // firmware ID, which the unsolicited row checks.
            EXPECT_EQ(r.version, (ServiceVersionNumbers{1, 2, 3}));
          }),
       ""},
      {"process statistics", serviceMessage(0, 1, 4, {1, 0, 2, 3, 'a', 0}), ServiceGroup::Device, 4,
       is((ServiceResponseGetProcessStats*)nullptr,
          [](const ServiceResponseGetProcessStats& r) { EXPECT_EQ(r.entries.size(), 1u); }),
       ""},
      {"interfaces", serviceMessage(0, 1, 4, {1, 2, 3}), ServiceGroup::InterfaceList, 0,
       is((ServiceResponseListInterfaces*)nullptr,
          [](const ServiceResponseListInterfaces& r) {
            EXPECT_EQ(r.interfaces, (Bytes{1, 2, 3}));
          }),
       ""},
      {"address resolution", serviceMessage(0, 1, 4, {1, 2, 0, 3, 4, 5, 6}),
       ServiceGroup::AddressResolutionList, 0,
       is((ServiceResponseListARPs*)nullptr,
          [](const ServiceResponseListARPs& r) { EXPECT_EQ(r.entries.size(), 1u); }),
       ""},
      {"forwarders", serviceMessage(0, 1, 4, {1, 2, 3, 4, 0}), ServiceGroup::ForwarderList, 0,
       is((ServiceResponseListForwarders*)nullptr,
          [](const ServiceResponseListForwarders& r) { EXPECT_EQ(r.entries.size(), 1u); }),
       ""},
      {"connectors", serviceMessage(0, 1, 4, {1, 2, 3, 4, 5, 6}), ServiceGroup::ConnectorList, 0,
       is((ServiceResponseListConnectors*)nullptr,
          [](const ServiceResponseListConnectors& r) { EXPECT_EQ(r.entries.size(), 2u); }),
       ""},
      {"unsolicited version for its pair", serviceMessage(1, 3, 255, {0x05, 0x5A, 1, 2, 3}),
       ServiceGroup::Device, 3,
       is((ServiceResponseGetVersion*)nullptr,
          [](const ServiceResponseGetVersion& r) { EXPECT_EQ(r.firmwareID, 5); }),
       ""},
      {"unsolicited version for another pair", serviceMessage(1, 3, 255, {0x05}),
       ServiceGroup::Device, 2, nullptr,
       "GetServiceResponse Unhandled service message: group=1, msgType=3, req-group=1, "
       "req-msgType=2, buffer=[0,4) 4301FF05"},
      {"request-like message", serviceMessage(2, 0, 9, {}), ServiceGroup::InterfaceList, 0, nullptr,
       "GetServiceResponse Unhandled service message: group=2, msgType=0"},
      {"radio query", serviceMessage(0, 1, 4, {0x01}), ServiceGroup::Radio, 1, nullptr,
       "GetServiceResponse unimplemented response: reqGroup=16, reqMsgType=1, buffer=[0,4) "
       "41000401"},
  };
  for (const Row& r : rows) {
    test::LogCapture log(0);
    const ServiceProtocolHeader h(r.message);
    // The message is passed again because a header that was read does not keep its payload. The
    // span has to start at the service header, not at the payload.
    const auto response = h.GetServiceResponse(r.message, r.group, r.type);
    if (r.check) {
      ASSERT_NE(response, nullptr) << r.name;
      r.check(response);
      EXPECT_TRUE(log.Messages().empty()) << r.name;
    } else {
      EXPECT_EQ(response, nullptr) << r.name;
      EXPECT_TRUE(log.Contains(r.log)) << r.name;
    }
  }
}

// At threshold 1 the trace gives both pairs: group and type from the message, and the request's
// pair from the caller. The response itself is not looked at.
TEST(ServiceHeader, ResponseTraceAtThreshold1) {
  const Bytes m = serviceMessage(0, 1, 4, {0x01});
  test::LogCapture log(1);
  ServiceProtocolHeader(m).GetServiceResponse(m, ServiceGroup::InterfaceList, 0);
  EXPECT_TRUE(
      log.Contains("GetServiceResponse: group=0, msgType=1, reqGroup=2, reqMsgType=0, "
                   "buffer=[0,4) 41000401"));
}

// Byte 0 holds the version in bits 7-6 and the message type in bits 5-3; bits 2-0 are ignored. So
// 0x28 is version 0, type 5, and 0xC7 is version 3, type 0. The fifth byte, 0xEE, is not part of
// the header.
TEST(SlotHeader, FieldsAndText) {
  const SlotProtocolHeader slot(Bytes{0x28, 0x12, 0x34, 0x09, 0xEE});
  EXPECT_EQ(slot.version, 0);
  EXPECT_EQ(slot.msgType, 5u);
  EXPECT_EQ(slot.uid, 0x1234);
  EXPECT_EQ(slot.slot, 9);
  EXPECT_EQ(slot.length, 4);
  EXPECT_EQ(slot.ToString(), L"type=MSAP, version=0, msgType=5, uid=4660, slot=9");
  const SlotProtocolHeader high(Bytes{0xC7, 0, 0, 0});
  EXPECT_EQ(high.version, 3);
  EXPECT_EQ(high.msgType, 0u);
  EXPECT_THROW(SlotProtocolHeader(Bytes{0x28, 0x12, 0x34}), std::runtime_error);
}

// One byte: version in bits 7-6, type in the rest. 0x61 is version 1 and 0x21 = 33, RETURN_CODE,
// and the version survives writing. A type without a name, such as 7, is shown as its number.
TEST(ReprogrammingHeader, TypesAndNames) {
  const RemoteReprogrammingProtocolHeader data(2);
  EXPECT_EQ(bytesOf(data), Bytes{0x02});
  EXPECT_EQ(data.ToString(), L"type=RRP, version=0, msgType=FIRMWARE_DATA");
  const RemoteReprogrammingProtocolHeader returnCode(Bytes{0x61});
  EXPECT_EQ(returnCode.version, 1);
  EXPECT_EQ(returnCode.msgType, 33);
  EXPECT_TRUE(returnCode.ToString().ends_with(L", msgType=RETURN_CODE"));
  EXPECT_EQ(bytesOf(returnCode), Bytes{0x61});
  const RemoteReprogrammingProtocolHeader seven(Bytes{0x07});
  EXPECT_EQ(seven.msgType, 7);
  EXPECT_TRUE(seven.ToString().ends_with(L", msgType=7"));
  const wchar_t* names[] = {L"LOCK_FLASH", L"FIRMWARE_DATA", L"VERIFY_CRC",
                            L"RUN_LOADER", L"UNLOCK_FLASH",  L"SET_TARGET"};
  for (uint8_t t = 1; t <= 6; ++t) {
    EXPECT_EQ(RemoteReprogrammingProtocolHeader::MsgTypeToString(t), names[t - 1]);
  }
  EXPECT_EQ(RemoteReprogrammingProtocolHeader::MsgTypeToString(32), L"RETURN");
}

// The data header peeks at the top two bits of the first payload byte, 0xC1 giving version 3, but
// claims no byte, so its length is 0 and the payload still starts at that byte. With no payload at
// all the version is 0 and nothing is refused. Writing it adds nothing.
TEST(DataHeader, OccupiesNoBytes) {
  const DataProtocolHeader read(Bytes{0xC1, 0x02});
  EXPECT_EQ(read.version, 3);  // from the first payload byte, which stays payload
  EXPECT_EQ(read.length, 0);
  EXPECT_EQ(read.ToString(), L"type=QDP, version=3");
  EXPECT_EQ(DataProtocolHeader(Bytes{}).version, 0);
  EXPECT_TRUE(bytesOf(DataProtocolHeader()).empty());
}

TEST(HeaderFactory, MeasuredLengthMatchesTheReadHeader) {
  // The factory measures a header before reading it: what it measures must be
  // what the header then occupies, and one byte less must be refused.
  struct Row {
    VelmoraProtocol type;
    Bytes bytes;
    int32_t length;
  };
  const Row rows[] = {
      {VelmoraProtocol::AP, {0x60, 0x00, 0x01, 0x00, 0x02}, 5},
      {VelmoraProtocol::FEP, {0x03, 0x00, 0x01, 0xE2, 0x40}, 5},
      {VelmoraProtocol::FEP, {0x25, 0x00, 0x01, 0xE2, 0x40, 0xFF, 0xBA}, 7},
      {VelmoraProtocol::MSAP, {0x28, 0x12, 0x34, 0x01}, 4},
      {VelmoraProtocol::RRP, {0x61}, 1},
      {VelmoraProtocol::QDP, {}, 0},
      {VelmoraProtocol::SACP, {0x1B, 0x07}, 2},
      {VelmoraProtocol::SACP, {0x43, 0x01, 0x07}, 3},
      {VelmoraProtocol::SACP, {0x85}, 1},
      {VelmoraProtocol::RTFP, {0x01, 0xE3, 0x4B, 0xE8}, 4},
      {VelmoraProtocol::RTFP, {0x00, 0x41}, 2},
      {VelmoraProtocol::RTFP, {0x0A, 0xC5, 0x0B}, 3},
      {VelmoraProtocol::RTFP, {0x08, 0x49}, 2},
      {VelmoraProtocol::RTFP, {0x10, 0x47, 0x02}, 3},
      {VelmoraProtocol::RTFP, {0x15, 0x87, 0x03}, 3},
      {VelmoraProtocol::RTFP, {0x28}, 1},
  };
  test::LogCapture log(0);
  for (const Row& r : rows) {
    const auto h = SubProtocolHeader::parse(r.type, r.bytes);
    ASSERT_NE(h, nullptr) << static_cast<uint32_t>(r.type);
    EXPECT_EQ(h->length, r.length) << h->ToString();
    EXPECT_EQ(h->type, r.type);
    // A header of length 0 cannot be cut shorter, and the length less one would wrap around to a
    // huge count.
    if (r.length == 0) continue;
    // Rows of the same type log the same start of the line, so one left from an earlier row could
    // satisfy the check below. For one-byte headers the cut input is empty, which must be refused
    // like any other.
    log.Clear();
    EXPECT_EQ(SubProtocolHeader::parse(r.type, std::span<const uint8_t>(r.bytes).first(
                                                   static_cast<size_t>(r.length) - 1)),
              nullptr)
        << h->ToString();
    EXPECT_TRUE(log.Contains("SubProtocol::parse header cut short: type=" +
                             std::to_string(static_cast<uint32_t>(r.type)) + ", needs "))
        << h->ToString();
  }
}

// A missing key and a key with a null header must look the same to callers: null comes back and
// the same line is logged. The messages are compared as a whole list, so the order of the calls
// above it counts.
TEST(HeaderLookup, MissingOrEmptyEntriesAreLoggedAtTheirThresholds) {
  HeaderMap empty;
  HeaderMap nulls;
  for (auto t :
       {VelmoraProtocol::AP, VelmoraProtocol::RTFP, VelmoraProtocol::QDP, VelmoraProtocol::FEP,
        VelmoraProtocol::MSAP, VelmoraProtocol::SACP, VelmoraProtocol::RRP}) {
    nulls[t] = nullptr;
  }
  for (const HeaderMap* map : {&empty, &nulls}) {
    test::LogCapture log(1);
    EXPECT_EQ(AddressingProtocolHeader::getHeader(*map), nullptr);
    EXPECT_EQ(TransportProtocolHeader::getHeader(*map), nullptr);
    EXPECT_EQ(DataProtocolHeader::getHeader(*map), nullptr);
    EXPECT_EQ(FrameEncapsulationHeader::getHeader(*map), nullptr);
    EXPECT_EQ(SlotProtocolHeader::getHeader(*map), nullptr);
    EXPECT_EQ(RemoteReprogrammingProtocolHeader::getHeader(*map), nullptr);
    EXPECT_EQ(ServiceProtocolHeader::getHeader(*map), nullptr);
    // Seven lookups, six lines: the missing service header is logged at threshold 2, so it does
    // not show at 1.
    EXPECT_EQ(
        log.Messages(),
        (std::vector<std::string>{
            "getHeader: no addressing header available", "getHeader: no transport header available",
            "getHeader: no data protocol header available",
            "getHeader: no framing header available", "getHeader: no slot header available",
            "getHeader: no reprogramming header available"}));
  }
  test::LogCapture log(2);
  ServiceProtocolHeader::getHeader(empty);
  EXPECT_TRUE(log.Contains("getHeader: no service header available"));
  // The same object comes back, not a copy.
  HeaderMap map;
  auto ap = std::make_shared<AddressingProtocolHeader>(1, 2, true);
  map[VelmoraProtocol::AP] = ap;
  EXPECT_EQ(AddressingProtocolHeader::getHeader(map), ap);
}

}  // namespace message_headers_test
}  // namespace velmora
