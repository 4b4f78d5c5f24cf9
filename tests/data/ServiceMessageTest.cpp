/*
 * Checks the decoding of service replies, the mapping of service identifiers between two protocol
 * versions, and the text forms of requests and replies. The reply classes take the message with a
 * start and an exclusive end index and parse in the constructor, so the tests build an object and
 * look at its fields and ToString. Most replies start at index 3, behind the header that reply
 * puts in front; the echo reply starts at 0 because it reads the header itself. Bad or short input
 * leaves default values instead of throwing, which the last test tries on mutated messages.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/ServiceMessage.h"
#include "support/Mutation.h"

namespace velmora {
namespace service_message_test {

using Bytes = std::vector<uint8_t>;

// A reply as the protocol stack hands it over: a version-1 service header of
// 3 bytes followed by the payload.
Bytes reply(const Bytes& payload) {
  // Payload bytes begin at index 3, which is why tests pass 3 as the start. The first byte matters
  // too: ServiceResponseEcho takes version 1 from 0x41.
  Bytes m{0x41, 0x00, 0x07};
  m.insert(m.end(), payload.begin(), payload.end());
  return m;
}
// The end is an index into the whole message, not the length of the payload: a 5-byte payload
// gives 8.
uint32_t endOf(const Bytes& m) { return static_cast<uint32_t>(m.size()); }

TEST(ServiceV0Mapping, WritingAndReading) {
  struct Row {
    ServiceGroup group;
    uint8_t type;
    int id;
  };
  // Within a group the ID is mostly a base plus the type, such as 52 + 7 = 59 for Mac, with a jump
  // from 21 to 26 in Device. A type beyond the group's range, or a group with no counterpart,
  // falls back to 10.
  const Row writes[] = {{ServiceGroup::General, 0, 10},
                        {ServiceGroup::General, 1, 11},
                        {ServiceGroup::General, 2, 12},
                        {ServiceGroup::Device, 0, 20},
                        {ServiceGroup::Device, 1, 21},
                        {ServiceGroup::Device, 2, 26},
                        {ServiceGroup::Device, 3, 27},
                        {ServiceGroup::Device, 4, 10},
                        {ServiceGroup::InterfaceList, 0, 30},
                        {ServiceGroup::InterfaceList, 1, 10},
                        {ServiceGroup::AddressResolutionList, 3, 37},
                        {ServiceGroup::AddressResolutionList, 4, 10},
                        {ServiceGroup::ForwarderList, 2, 42},
                        {ServiceGroup::ConnectorList, 0, 44},
                        {ServiceGroup::ConnectorList, 3, 10},
                        {ServiceGroup::Radio, 0, 48},
                        {ServiceGroup::Radio, 3, 51},
                        {ServiceGroup::Radio, 4, 10},
                        {ServiceGroup::Mac, 0, 52},
                        {ServiceGroup::Mac, 7, 59},
                        {ServiceGroup::Mac, 8, 10},
                        {ServiceGroup::Reprogramming, 0, 10}};
  for (const Row& r : writes) {
    // The casts to int make a failure print numbers; streamed as it is, a uint8_t would appear as
    // a character.
    EXPECT_EQ(static_cast<int>(ServiceMessage::ServiceV1toV0(r.group, r.type)), r.id)
        << static_cast<int>(r.group) << "," << int(r.type);
  }
  // Reading is not the inverse of writing. Radio 0 is written as 48, yet 48 reads as Mac 0;
  // reading puts Mac at 48 to 55 and Radio at 56 to 59, with types 1 and 0 swapped at the start.
  // IDs 13, 60 and 63 read as General 0, just as 10 does.
  const Row reads[] = {{ServiceGroup::General, 0, 10},
                       {ServiceGroup::General, 0, 13},
                       {ServiceGroup::General, 1, 11},
                       {ServiceGroup::General, 2, 12},
                       {ServiceGroup::Device, 0, 20},
                       {ServiceGroup::Device, 1, 21},
                       {ServiceGroup::Device, 2, 26},
                       {ServiceGroup::Device, 3, 27},
                       {ServiceGroup::InterfaceList, 0, 30},
                       {ServiceGroup::AddressResolutionList, 0, 34},
                       {ServiceGroup::AddressResolutionList, 3, 37},
                       {ServiceGroup::ForwarderList, 2, 42},
                       {ServiceGroup::ConnectorList, 2, 46},
                       {ServiceGroup::Mac, 0, 48},
                       {ServiceGroup::Mac, 7, 55},
                       {ServiceGroup::Radio, 1, 56},
                       {ServiceGroup::Radio, 0, 57},
                       {ServiceGroup::Radio, 2, 58},
                       {ServiceGroup::Radio, 3, 59},
                       {ServiceGroup::General, 0, 60},
                       {ServiceGroup::General, 0, 63}};
  for (const Row& r : reads) {
    const auto p = ServiceMessage::ServiceV0toV1(static_cast<ServiceV0ID>(r.id));
    EXPECT_EQ(p.first, r.group) << r.id;
    EXPECT_EQ(p.second, r.type) << r.id;
  }
}

TEST(ServiceResponseGetVersion, ShortFormAndModelNames) {
  // The short form packs two fields into its second byte: 0x5A is binary 01011 010, so the upper
  // five bits give hardware 11 and the lower three give revision 2. The last three bytes are the
  // version. Option code and PCA number have no place in this form and stay 0.
  const Bytes m = reply({0x05, 0x5A, 0x01, 0x02, 0x03});
  const ServiceResponseGetVersion v(m, 3, endOf(m));
  EXPECT_EQ(v.firmwareID, 5);
  EXPECT_EQ(v.hardwareID, ServiceHardwareTypeID::TarsynMini);
  EXPECT_EQ(v.hardwareRevisionID, ServiceRevisionTypeID::RevB);
  EXPECT_EQ(v.version, (ServiceVersionNumbers{1, 2, 3}));
  EXPECT_EQ(v.GetHardwareString(), L"Tarsyn-mini");
  EXPECT_EQ(v.GetRevisionString(), L"revB");
  EXPECT_EQ(v.GetVersionString(), L"v1.2.3");
  EXPECT_EQ(v.GetRawData(), (Bytes{0x05, 0x5A, 0x01, 0x02, 0x03}));
  EXPECT_EQ(v.GetGroup(), ServiceGroup::Device);
  EXPECT_EQ(v.GetType(), 3);
  EXPECT_EQ(v.ToString(),
            L"ServiceResponseGetVersion hardwareID=11, hardwareRevisionID=2, "
            L"hardwareOptionCode=0, hardwarePCANumber=0, firmwareID=5, version=1.2.3");

  // The same hardware byte with firmware ID 2 instead of 5 gives another name, so
  // GetHardwareString depends on both fields.
  const Bytes bt = reply({0x02, 0x5A, 0x01, 0x02, 0x03});
  EXPECT_EQ(ServiceResponseGetVersion(bt, 3, endOf(bt)).GetHardwareString(),
            L"Tarsyn-mini Bluetooth");
}

TEST(ServiceResponseGetVersion, HardwareStringTable) {
  using H = ServiceHardwareTypeID;
  // The static lookup goes by the hardware ID alone. The rows with 0, 5 and 0x80000000 make sure
  // that gaps and very large values end in "Unknown".
  const std::pair<uint32_t, const wchar_t*> rows[] = {{4, L"Tarsyn Gateway"},
                                                      {6, L"Tarsyn-3D"},
                                                      {8, L"Kavel"},
                                                      {9, L"Kavel Gateway"},
                                                      {10, L"K-Ryn 4000"},
                                                      {11, L"Tarsyn-mini"},
                                                      {12, L"Advanced Velmora Gateway"},
                                                      {13, L"Basic Velmora Gateway"},
                                                      {14, L"Tarsyn-mini Bluetooth"},
                                                      {15, L"Tarsyn-mini GNSS"},
                                                      {16, L"Tarsyn-mini Bluetooth GNSS"},
                                                      {17, L"Tarsyn-mini BTLE"},
                                                      {32, L"zuvoDAQ"},
                                                      {42, L"K-Ryn 4000 Gateway"},
                                                      {48, L"Basic Hova-Pro Gateway"},
                                                      {49, L"Advanced Hova-Pro Gateway"},
                                                      {64, L"Tarsyn-V"},
                                                      {65, L"Tarsyn-V GNSS"},
                                                      {66, L"Tarsyn-V"},
                                                      {67, L"Tarsyn-V GNSS"},
                                                      {0, L"Unknown"},
                                                      {5, L"Unknown"},
                                                      {0x80000000u, L"Unknown"}};
  for (const auto& [id, name] : rows) {
    EXPECT_EQ(ServiceResponseGetVersion::ToHardwareString(static_cast<H>(id)), name) << id;
  }
  // Hardware 10 alone is named "K-Ryn 4000"; firmware ID 6 turns the object's name into the
  // gateway's, which the static table lists under 42.
  ServiceResponseGetVersion gateway(H::KRyn4000, ServiceRevisionTypeID::Rev0);
  gateway.firmwareID = 6;
  EXPECT_EQ(gateway.GetHardwareString(), L"K-Ryn 4000 Gateway");
  ServiceResponseGetVersion rev(H::Kavel, static_cast<ServiceRevisionTypeID>(8));
  EXPECT_EQ(rev.GetRevisionString(), L"rev?");
}

TEST(ServiceResponseGetVersion, LongFormWithoutMarkerIsRepaired) {
  // Long form of 13 bytes: firmware, four bytes of hardware ID, option code, revision, three bytes
  // of PCA number and three of version. The first byte lacks the 0x40 bit that marks this form.
  const Bytes payload{0x00, 0, 0, 0, 32, 7, 3, 0x01, 0x02, 0x03, 4, 5, 6};
  const Bytes m = reply(payload);
  const ServiceResponseGetVersion v(m, 3, endOf(m));
  EXPECT_EQ(v.firmwareID, 1);
  EXPECT_EQ(v.hardwareID, ServiceHardwareTypeID::ZuvoDAQ);
  EXPECT_EQ(v.hardwareOptionCode, 7);
  EXPECT_EQ(v.hardwareRevisionID, ServiceRevisionTypeID::RevC);
  EXPECT_EQ(v.hardwarePCANumber, 0x010203u);
  EXPECT_EQ(v.version, (ServiceVersionNumbers{4, 5, 6}));
  // Must stop the test on a mismatch, because the std::equal below takes no end for the second
  // range and would run past a shorter vector.
  ASSERT_EQ(v.GetRawData().size(), payload.size());
  // The repair also shows in the raw data: 0x00 becomes 0x41, the marker 0x40 plus firmware ID 1.
  // The comparison of the other bytes therefore starts at index 1.
  EXPECT_EQ(v.GetRawData()[0], 0x41);
  EXPECT_TRUE(std::equal(payload.begin() + 1, payload.end(), v.GetRawData().begin() + 1));
}

TEST(ServiceResponseGetVersion, TooShortOrEmptyPayloads) {
  // 0x43 carries the marker and firmware ID 3, but the long form needs 13 bytes and only 12 are
  // there. The firmware ID and the raw bytes are kept; the other fields stay at their defaults
  // rather than being filled in part.
  const Bytes twelve = reply({0x43, 0, 0, 0, 11, 0, 0, 0, 0, 0, 1, 2});
  const ServiceResponseGetVersion longCut(twelve, 3, endOf(twelve));
  EXPECT_EQ(longCut.firmwareID, 3);
  EXPECT_EQ(longCut.hardwareID, ServiceHardwareTypeID::Unknown);
  EXPECT_EQ(longCut.version, (ServiceVersionNumbers{0, 0, 0}));
  EXPECT_EQ(longCut.GetRawData().size(), 12u);

  const Bytes empty = reply({});
  const ServiceResponseGetVersion none(empty, 3, endOf(empty));
  EXPECT_EQ(none.GetHardwareString(), L"Unknown");
  EXPECT_EQ(none.GetVersionString(), L"v0.0.0");
  EXPECT_TRUE(none.GetRawData().empty());

  // An end beyond the message is clamped to it.
  const ServiceResponseGetVersion beyond(empty, 3, 1000);
  EXPECT_TRUE(beyond.GetRawData().empty());
}

TEST(ServiceResponseGetVersion, ExtendedEntries) {
  Bytes payload{0x05, 0x5A, 1, 2, 3};
  // After the fixed part each entry has a type byte, three version bytes and three zero-terminated
  // texts: name, version information and options. This one is an application of version 9.8.7.
  const Bytes app{0, 9, 8, 7, 'a', 'p', 'p', 0, 'a', 'b', 'c', '1', '2', '-', 'd', 0, 'o', 0};
  const Bytes app2{0, 1, 1, 1, 0, 'z', 'z', 0, 0};
  const Bytes cut{2, 1, 0, 0, 'n', 'a'};  // texts cut by the end of the data
  payload.insert(payload.end(), app.begin(), app.end());
  payload.insert(payload.end(), app2.begin(), app2.end());
  payload.insert(payload.end(), cut.begin(), cut.end());
  const Bytes m = reply(payload);
  const ServiceResponseGetVersion v(m, 3, endOf(m));
  ASSERT_EQ(v.extended.size(), 3u);
  EXPECT_EQ(v.extended[0].name, L"app");
  EXPECT_EQ(v.extended[0].versionInfo, L"abc12-d");
  EXPECT_EQ(v.extended[0].options, L"o");
  EXPECT_EQ(v.extended[0].GetEntryTypeString(), L"Application");
  EXPECT_EQ(v.extended[1].versionInfo, L"zz");
  EXPECT_EQ(v.extended[2].name, L"na");
  EXPECT_EQ(v.extended[2].versionInfo, L"");
  EXPECT_EQ(v.extended[2].GetEntryTypeString(), L"Tool");
  // The suffix is the version information up to the first '-', so "abc12-d" adds "+abc12". The
  // second application's "zz" is not used.
  EXPECT_EQ(v.GetVersionString(), L"v1.2.3+abc12");  // only the first application entry
  EXPECT_EQ(v.extended[0].ToString(),
            L"type=0, name='app', version=9.8.7, versionInfo='abc12-d', options='o'");
  EXPECT_NE(v.ToString().find(L", version=1.2.3, 'type=0, name='app'"), std::wstring::npos);

  // A remainder of fewer than 4 bytes after the last entry is ignored.
  Bytes tail{0x05, 0x5A, 1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 7, 7, 7};
  // The entry 0, 1, 2, 3 with three empty texts takes 7 bytes. The three 7s that remain are too
  // few for a type and a version.
  const Bytes t = reply(tail);
  EXPECT_EQ(ServiceResponseGetVersion(t, 3, endOf(t)).extended.size(), 1u);

  // An application entry without build text adds nothing.
  const Bytes plain = reply({0x05, 0x5A, 1, 2, 3, 0, 1, 2, 3, 0, 0, 0});
  EXPECT_EQ(ServiceResponseGetVersion(plain, 3, endOf(plain)).GetVersionString(), L"v1.2.3");
}

TEST(ServiceResponseGetSerialNr, ExactlyEightBytes) {
  // The number is big-endian: 0x012C is 300. The hex form is padded to 16 digits, two for each
  // byte.
  const Bytes m = reply({0, 0, 0, 0, 0, 0, 0x01, 0x2C});
  const ServiceResponseGetSerialNr s(m, 3, endOf(m));
  EXPECT_EQ(s.serialNr, 300u);
  EXPECT_EQ(s.GetHexString(), L"000000000000012C");
  EXPECT_EQ(s.GetRawData().size(), 8u);
  EXPECT_EQ(s.ToString(), L"ServiceResponseGetSerialNr serialNr=300");

  // A ninth byte makes the whole reply unusable: the number stays 0 and no raw data is kept,
  // although the first 8 bytes would decode.
  const Bytes nine = reply({0, 0, 0, 0, 0, 0, 0x01, 0x2C, 0});
  const ServiceResponseGetSerialNr n(nine, 3, endOf(nine));
  EXPECT_EQ(n.serialNr, 0u);
  EXPECT_TRUE(n.GetRawData().empty());
  // The range claims 8 bytes but the message holds fewer.
  const Bytes seven = reply({0, 0, 0, 0, 0, 0, 1});
  // The message is 10 bytes long, so end 11 is cut back to 10. That leaves 7 bytes, and the length
  // check has to use this cut range.
  EXPECT_EQ(ServiceResponseGetSerialNr(seven, 3, 11).serialNr, 0u);
}

TEST(ServiceResponseEchoAndError, HeaderVersionAndErrorByte) {
  const Bytes m{0x41, 0x00, 0x07};
  EXPECT_EQ(ServiceResponseEcho(m, 0, 3).version, 1u);
  const Bytes v0{0x0B, 0x07};
  // The version follows the top two bits of the first byte: 01 in 0x41 gives 1 and 00 in 0x0B
  // gives 0. An empty message also gives 0.
  EXPECT_EQ(ServiceResponseEcho(v0, 0, 2).version, 0u);
  EXPECT_EQ(ServiceResponseEcho(Bytes{}, 0, 0).version, 0u);
  EXPECT_EQ(ServiceResponseEcho(m, 0, 3).ToString(), L"ServiceResponseEcho version=1");

  const Bytes e = reply({0x17, 0x99});
  // Only the first payload byte is the error, 0x17 = 23; the 0x99 after it is ignored. An empty
  // range such as 5 to 5 gives 0.
  EXPECT_EQ(ServiceResponseError(e, 3, endOf(e)).error, 0x17);
  EXPECT_EQ(ServiceResponseError(e, 5, 5).error, 0);
  EXPECT_EQ(ServiceResponseError(e, 3, endOf(e)).ToString(), L"ServiceResponseError error=23");
}

TEST(ServiceResponseGetProcessStats, EntriesAndCutNames) {
  // Each entry is a state byte, two bytes of flags with the high one first, a stack byte and a
  // zero-terminated name. 0x01, 0x02 therefore gives 258. The second name has no terminator and is
  // still accepted.
  const Bytes m = reply({1, 0x01, 0x02, 3, 'm', 'a', 'i', 'n', 0,  //
                         4, 0x00, 0x05, 6, 'r', 'x'});             // name runs to the end
  const ServiceResponseGetProcessStats p(m, 3, endOf(m));
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[0].flags, 0x0102);
  EXPECT_EQ(p.entries[1].name, L"rx");
  EXPECT_EQ(p.ToString(),
            L"ServiceResponseGetProcessStats ' name='main', state=1, flags=258, stack=3', "
            L"' name='rx', state=4, flags=5, stack=6'");
}

TEST(ServiceResponseLists, InterfacesArpsForwardersConnectors) {
  const Bytes i = reply({1, 2, 200});
  EXPECT_EQ(ServiceResponseListInterfaces(i, 3, endOf(i)).ToString(),
            L"ServiceResponseListInterfaces '1', '2', '200'");

  // An entry takes 7 bytes. The address 0x1234 is printed as 4660, and age is signed, so 0xFF is
  // -1.
  const Bytes a = reply({1, 2, 0x12, 0x34, 0xFF, 5, 6, 9, 9});  // 2 trailing bytes
  const ServiceResponseListARPs arps(a, 3, endOf(a));
  ASSERT_EQ(arps.entries.size(), 1u);
  EXPECT_EQ(arps.ToString(),
            L"ServiceResponseListARPs 'interfaceID=1, flags=2, address=4660, age=-1, "
            L"linkType=5, linkAddress=6'");

  // The fifth byte counts destinations of two bytes each, and 0 stands for all. In the second
  // entry a count of 3 would need 6 bytes but only 3 are left, so one pair, 7 and 8, is read and
  // the 9 is dropped.
  const Bytes f = reply({1, 2, 0xFE, 3, 0,          // all destinations
                         4, 5, 0, 1, 3, 7, 8, 9});  // count 3, one destination left
  const ServiceResponseListForwarders fw(f, 3, endOf(f));
  ASSERT_EQ(fw.entries.size(), 2u);
  EXPECT_EQ(fw.entries[0].ToString(),
            L"interfaceID=1, protocolID=2, minLevel=-2, maxLevel=3, destination=all");
  ASSERT_EQ(fw.entries[1].destination.size(), 1u);
  EXPECT_EQ(fw.entries[1].ToString(),
            L"interfaceID=4, protocolID=5, minLevel=0, maxLevel=1, destination=[7,8]");

  // Entries of three bytes with signed levels: 0x80 is -128 and 0x7F is 127. The single 9 at the
  // end makes no entry.
  const Bytes c = reply({1, 0x80, 0x7F, 2, 0, 0, 9});
  const ServiceResponseListConnectors con(c, 3, endOf(c));
  EXPECT_EQ(con.ToString(),
            L"ServiceResponseListConnectors 'protocolID=1, minLevel=-128, maxLevel=127', "
            L"'protocolID=2, minLevel=0, maxLevel=0'");
}

TEST(ServiceRequestAndRRP, TextForms) {
  const ServiceRequest r(ServiceGroup::ConnectorList, 0, ServiceVersion::V1, {0x01, 0xAB});
  // The payload is printed with its half-open index range before the hex digits, here [0,2) for
  // two bytes.
  EXPECT_EQ(r.ToString(), L"ServiceRequest version=1, msgGroup=5, msgType=0, payload='[0,2) 01AB'");
  EXPECT_EQ(RRPResponse(true, -1).ToString(), L"RRPResponse success=true, responseCode=-1");
  const RRPProgress p(false, static_cast<RRPInfoType>(3), L"done");
  EXPECT_EQ(p.ToString(), L"RRPProgress success=false, type=3, message=done");
  EXPECT_EQ(p.GetGroup(), ServiceGroup::Reprogramming);
  EXPECT_EQ(p.GetType(), 1);
}

TEST(ServiceResponses, MutatedRepliesNeverReadOutside) {
  // A long-form version reply with two complete extended entries, so that mutations reach the
  // fixed fields as well as the text parsing.
  const Bytes version = reply({0x41, 0,   0, 0,   32,  1, 2,   0, 0, 1, 1, 2, 3,   0, 1, 2,
                               3,    'n', 0, 'v', '-', 0, 'o', 0, 1, 1, 2, 3, 'x', 0, 0, 0});
  const Bytes lists = reply({1, 2, 3, 4, 2, 5, 6, 7, 8, 'a', 0, 9, 9, 9, 9, 'b', 'c'});
  // Runs every parser on every input, whichever reply the bytes were meant for. The span has
  // exactly n bytes, and with n below 3 the start index 3 already lies past the end.
  const auto parseAll = [](const uint8_t* p, size_t n) {
    const std::span<const uint8_t> d(p, n);
    const uint32_t e = static_cast<uint32_t>(n);
    ServiceResponseGetVersion v(d, 3, e);
    ServiceResponseGetSerialNr s(d, 3, e);
    ServiceResponseGetProcessStats ps(d, 3, e);
    ServiceResponseListInterfaces li(d, 3, e);
    ServiceResponseListARPs la(d, 3, e);
    ServiceResponseListForwarders lf(d, 3, e);
    ServiceResponseListConnectors lc(d, 3, e);
    ServiceResponseEcho echo(d, 0, e);
    ServiceResponseError err(d, 3, e);
    // Ranges from outside: past the end, reversed.
    ServiceResponseGetVersion v2(d, 3, e + 100);
    // Start e + 1 lies behind end e, so a length computed as end minus start would wrap around in
    // unsigned arithmetic.
    ServiceResponseGetProcessStats ps2(d, e + 1, e);
    (void)v.ToString();
    (void)v.GetVersionString();
    (void)lf.ToString();
  };
  for (const Bytes* b : {&version, &lists}) {
    const auto stats = test::MutateAndParse(*b, parseAll);
    EXPECT_EQ(stats.rejected, 0u);  // reply constructors never throw
  }
}

}  // namespace service_message_test
}  // namespace velmora
