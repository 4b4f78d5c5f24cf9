/*
 * Checks serial link framing against frames worked out by hand: Create wraps a header chain and
 * payload, calcFCSsum and calcFCS work out the check sum, and Parse finds the message again in a
 * byte buffer. Many cases share one message, built from workedHeaders and kWorkedPayload, whose
 * finished frames are kV4Frame and kV3Frame; tests that damage a frame do so on a copy. Parse is
 * mostly called through parseAt, and a scan goes on from next until end is nonzero. The LogCapture
 * threshold decides which lines a test can see and, at 2, also which check sum route Parse takes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/ByteCodec.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/LogCapture.h"

namespace velmora {
namespace serial_header_test {

using Bytes = std::vector<uint8_t>;

// The worked message: addressing (source 5, destination 0xFFFF), data header,
// payload 01 02.
std::shared_ptr<HeaderMap> workedHeaders() {
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(5, 0xFFFF, false);
  (*map)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return map;
}
const Bytes kWorkedPayload{0x01, 0x02};

// Bytes 0 to 2 are soh, stx and version, 3 and 4 the length 9 (high byte first), 5 to 13 the
// message, 14 and 15 the check sum, 16 the end byte, and the rest pads 17 bytes to 20. Tests below
// change and compare bytes by these positions, so a new layout here must be carried over to them.
const Bytes kV4Frame{0x01, 0x2F, 0x04, 0x00, 0x09, 0x02, 0x00, 0xFF, 0xFF, 0x00,
                     0x05, 0x06, 0x01, 0x02, 0xF5, 0xFB, 0x03, 0x00, 0x00, 0x00};
// The same message with one length byte and one check sum byte: message at 4 to 12, check sum at
// 13, end byte at 14, and one zero to pad 15 bytes to 16.
const Bytes kV3Frame{0x01, 0x2F, 0x03, 0x09, 0x02, 0x00, 0xFF, 0xFF,
                     0x00, 0x05, 0x06, 0x01, 0x02, 0xF2, 0x03, 0x00};

// Only a nonzero end means that a message was taken, and it then spans start up to but not
// including end. A refused frame can still set version. next equals the position asked for when
// more bytes are needed, and it may lie beyond the end of the buffer.
struct ParseResult {
  size_t next;
  size_t start;
  size_t end;
  int32_t version;
};

ParseResult parseAt(const Bytes& buffer, size_t pos) {
  // The version starts at -1, which no frame here carries, so a test can tell that Parse gave up
  // before setting it.
  ParseResult r{0, 0, 0, -1};
  r.next = SerialHeader::Parse(buffer, pos, r.start, r.end, r.version);
  return r;
}

TEST(SerialHeaderCreate, WorkedFramesWithCheckSumsAndPadding) {
  EXPECT_EQ(SerialHeader::Create(workedHeaders(), kWorkedPayload, 4, 4), kV4Frame);
  EXPECT_EQ(SerialHeader::Create(workedHeaders(), kWorkedPayload, 4, 3), kV3Frame);
  // An empty message: FCS 0, eight bytes, nothing to pad at multiple 4.
  EXPECT_EQ(SerialHeader::Create(std::make_shared<HeaderMap>(), {}, 4, 4),
            (Bytes{0x01, 0x2F, 0x04, 0x00, 0x00, 0x00, 0x00, 0x03}));
}

TEST(SerialHeaderCreate, PaddingMultiples) {
  struct Row {
    uint32_t multiple;
    size_t size;  // the 17-byte version-4 frame padded
  };
  // The size is rounded up to the next multiple: 17 becomes 20 for both 4 and 5, and 24 for 8.
  // Multiples 0 and 1 add nothing, and 17 shows that a frame which already fits gets no extra
  // block.
  for (const Row& r : {Row{0, 17}, Row{1, 17}, Row{4, 20}, Row{8, 24}, Row{17, 17}, Row{5, 20}}) {
    const Bytes f = SerialHeader::Create(workedHeaders(), kWorkedPayload, r.multiple, 4);
    ASSERT_EQ(f.size(), r.size) << r.multiple;
    EXPECT_TRUE(std::equal(kV4Frame.begin(), kV4Frame.begin() + 17, f.begin())) << r.multiple;
    for (size_t i = 17; i < f.size(); ++i) EXPECT_EQ(f[i], 0) << r.multiple << " at " << i;
  }
}

TEST(SerialHeaderCreate, OddLengthVersion4SumCountsLastByteHigh) {
  // Message 02 00 FF FF 00 05 06 AB C0: nine bytes, so the last word is C000.
  const Bytes f = SerialHeader::Create(workedHeaders(), {0xAB, 0xC0}, 0, 4);
  // 0x0200 + 0xFFFF + 0x0005 + 0x06AB + 0xC000 = 0x1C8AF -> 0xC8AF; FCS 0x3751.
  ASSERT_EQ(f.size(), 17u);
  // The check sum is 0x10000 - 0xC8AF = 0x3751, stored high byte first right after the message at
  // 5 to 13.
  EXPECT_EQ(f[14], 0x37);
  EXPECT_EQ(f[15], 0x51);
  EXPECT_TRUE(SerialHeader::checkFCS(f));
}

TEST(SerialHeaderChecksum, LongestVersion4MessageSumsEveryWord) {
  // 0xFFFF bytes of 0xFF: 32767 words 0xFFFF and a last word 0xFF00, whose
  // sum is near 2^31: 32767 * -1 + 0xFF00 = 0x7F01 modulo 0x10000.
  Bytes frame{0x01, 0x2F, 0x04, 0xFF, 0xFF};
  frame.insert(frame.end(), 0xFFFF, 0xFF);
  // 0x10000 - 0x7F01 = 0x80FF, then the end byte.
  frame.insert(frame.end(), {0x80, 0xFF, 0x03});
  EXPECT_EQ(SerialHeader::calcFCSsum(frame), 0x7F01u);
  EXPECT_EQ(SerialHeader::calcFCS(frame), 0x80FFu);
  EXPECT_TRUE(SerialHeader::checkFCS(frame));
}

// Messages of bytes (37 i + 11) mod 256 whose lengths fall on both sides
// of 8 bytes and of 2048 (the sums are taken 8 bytes at a time and gathered
// every 2048): each frame's sum is the sum of its big-endian words (an odd
// last byte high), worked out word by word, and the frame is taken with the
// check sum that makes it whole.
TEST(SerialHeaderChecksum, SumsOfMessagesAcrossTheSummingSteps) {
  // The odd lengths test the lone high byte: going from 2048 to 2049 adds byte 0x0B as the word
  // 0x0B00, and 0xFC00 + 0x0B00 = 0x10700, which leaves 0x0700.
  const std::pair<size_t, uint32_t> rows[] = {
      {1, 0x0B00},  {7, 0xE96E},    {8, 0xE97C},    {9, 0x1C7C},    {15, 0x7362},   {16, 0x7398},
      {17, 0xCE98}, {2047, 0xFB1A}, {2048, 0xFC00}, {2049, 0x0700}, {4113, 0xC698},
  };
  for (const auto& [length, sum] : rows) {
    Bytes frame{0x01, 0x2F, 0x04, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    for (size_t i = 0; i < length; ++i) frame.push_back(static_cast<uint8_t>(i * 37 + 11));
    // The value that brings the sum to 0 modulo 0x10000; for length 1 it is 0x10000 - 0x0B00 =
    // 0xF500. The mask would turn the 0x10000 of a zero sum into 0, so that it fits two bytes.
    const uint32_t fcs = (0x10000 - sum) & 0xFFFF;
    frame.insert(frame.end(), {static_cast<uint8_t>(fcs >> 8), static_cast<uint8_t>(fcs), 0x03});
    EXPECT_EQ(SerialHeader::calcFCSsum(frame), sum) << length;
    const ParseResult p = parseAt(frame, 0);
    EXPECT_EQ(p.start, 5u) << length;
    EXPECT_EQ(p.end, 5u + length) << length;
  }
}

TEST(SerialHeaderCreate, RefusesMessagesLongerThanTheLengthField) {
  // A service header carries its payload: the message is header chain plus payload.
  auto chain = [](size_t payloadSize) {
    auto map = std::make_shared<HeaderMap>();
    (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(0, 7, false);
    (*map)[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
        ServiceGroup::Device, 3, Bytes(payloadSize, 0x5A), 1, ServiceVersion::V1);
    return map;
  };
  // Addressing (1 + 5) and service header (2 + 3) take 11 bytes.
  struct Row {
    int32_t version;
    size_t payload;
    bool framed;
  };
  // The limits are the largest values of the length field: 244 + 11 = 255 fits one byte and 65524
  // + 11 = 65535 fits two, while one byte more is refused. 289 + 11 = 300 would leave 44 in a
  // single byte, a plausible but wrong length. Version 5 has the limit of version 4.
  const Row rows[] = {{3, 244, true},   {3, 245, false},   {3, 289, false},
                      {4, 65524, true}, {4, 65525, false}, {5, 65525, false}};
  for (const Row& r : rows) {
    test::LogCapture log(0);
    const Bytes f = SerialHeader::Create(chain(r.payload), {}, 4, r.version);
    EXPECT_EQ(!f.empty(), r.framed) << r.version << "/" << r.payload;
    EXPECT_EQ(log.Contains("Create: message of " + std::to_string(r.payload + 11) + " bytes"),
              !r.framed)
        << r.version << "/" << r.payload;
    if (r.framed) {
      size_t start = 0, end = 0;
      int32_t v = 0;
      // next stops right after the end byte and leaves out the padding, so it is the message plus
      // 6 bytes of framing in version 3 or 8 in version 4.
      EXPECT_EQ(SerialHeader::Parse(f, 0, start, end, v),
                (r.version == 3 ? 6u : 8u) + r.payload + 11);
      EXPECT_EQ(end - start, r.payload + 11);
    }
  }
}

TEST(SerialHeaderCreate, MissingHeaderMapIsRefused) {
  test::LogCapture log(0);
  // A null map gives no bytes at all, unlike an empty map, which makes a complete frame with
  // length 0.
  EXPECT_TRUE(SerialHeader::Create(nullptr, kWorkedPayload, 4, 4).empty());
  EXPECT_TRUE(log.Contains("Create: HeaderMap=nullptr"));
}

TEST(SerialHeaderCreate, LegacyAndUnknownVersions) {
  {
    // Below 3: no length, no check sum.
    test::LogCapture log(1);
    // Three leading bytes, nine message bytes and the end byte make 13, padded to 16.
    EXPECT_EQ(SerialHeader::Create(workedHeaders(), kWorkedPayload, 4, 2),
              (Bytes{0x01, 0x2F, 0x02, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x06, 0x01, 0x02, 0x03,
                     0x00, 0x00, 0x00}));
    EXPECT_FALSE(log.Contains("Write: failed check FCS="));
  }
  {
    // Version 5 is laid out like 4, but its own check refuses it.
    test::LogCapture log(1);
    const Bytes f = SerialHeader::Create(workedHeaders(), kWorkedPayload, 0, 5);
    // The check sum bytes stay those of version 4 because the sum covers only the message, not the
    // version byte. The failed check is logged, yet the frame is still returned.
    Bytes expected = kV4Frame;
    expected[2] = 0x05;
    expected.resize(17);
    EXPECT_EQ(f, expected);
    EXPECT_TRUE(log.Contains("checkFCS: Unknown protocol version=5"));
    EXPECT_TRUE(log.Contains("Write: failed check FCS=62971, buffer=[0,17) 012F0500"));
  }
}

TEST(SerialHeaderFields, HeaderSizesBytesAndText) {
  struct Row {
    int32_t version;
    uint16_t length;
    Bytes bytes;
  };
  // Below version 3 the length is kept in the object but not written. Version 3 writes only the
  // low byte, so 0x1234 becomes 34, and from version 4 on both bytes go out, high byte first.
  const Row rows[] = {{0, 22, {0x01, 0x2F, 0x00}},
                      {2, 7, {0x01, 0x2F, 0x02}},
                      {3, 0x1234, {0x01, 0x2F, 0x03, 0x34}},
                      {4, 0x1234, {0x01, 0x2F, 0x04, 0x12, 0x34}},
                      {7, 9, {0x01, 0x2F, 0x07, 0x00, 0x09}}};
  for (const Row& r : rows) {
    const SerialHeader h(r.version, r.length);
    Bytes out;
    ByteWriter w(out, "test");
    h.Encode(w);
    EXPECT_EQ(h.GetHeaderSize(), r.bytes.size()) << r.version;
    EXPECT_EQ(out, r.bytes) << r.version;
  }
  const SerialHeader read(kV4Frame);
  EXPECT_EQ(read.version, 4);
  EXPECT_EQ(read.length, 9);
  EXPECT_EQ(read.ToString(), L"SerialHeader , soh=1, stx=47, version=4, length=9");
  // Version 0 has no length byte to read, so the length is a fixed 22; version 1 takes it from the
  // fourth byte.
  EXPECT_EQ(SerialHeader(Bytes{0x01, 0x2F, 0x00}).length, 22);
  EXPECT_EQ(SerialHeader(Bytes{0x01, 0x2F, 0x01, 0x10}).length, 16);
  // Reading a header cut off inside its length throws, whereas Parse treats the same four bytes as
  // a frame still arriving and returns the position unchanged.
  EXPECT_THROW(SerialHeader(Bytes{0x01, 0x2F, 0x04, 0x00}), std::runtime_error);
}

TEST(SerialHeaderChecksum, SumsOfTheWorkedFrames) {
  EXPECT_EQ(SerialHeader::calcFCSsum(kV4Frame), 0x0A05u);
  EXPECT_EQ(SerialHeader::calcFCS(kV4Frame), 0xF5FBu);
  EXPECT_EQ(SerialHeader::calcFCSsum(kV3Frame), 0x0Eu);
  EXPECT_EQ(SerialHeader::calcFCS(kV3Frame), 0xF2u);
  EXPECT_TRUE(SerialHeader::checkFCS(kV4Frame));
  EXPECT_TRUE(SerialHeader::checkFCS(kV3Frame));
  Bytes bad = kV3Frame;
  // 0x0E + 0xF3 = 0x101, which leaves 1 instead of 0 in the low byte.
  bad[13] = 0xF3;
  EXPECT_FALSE(SerialHeader::checkFCS(bad));
  // A frame span that ends before its check sum is an error, not a read past it.
  EXPECT_THROW(SerialHeader::checkFCS(std::span<const uint8_t>(kV4Frame).first(15)),
               std::runtime_error);
}

TEST(SerialHeaderChecksum, TraceLinesAtThreshold2) {
  test::LogCapture log(2);
  EXPECT_TRUE(SerialHeader::checkFCS(kV3Frame));
  EXPECT_TRUE(log.Contains("calcFCSsum: sum=14"));
  EXPECT_TRUE(log.Contains("checkFCS: FCS=242, FCS+FCSsum=uint8_t(256)=0"));
  // Without this, lines left from the version 3 check could satisfy the expectations for version
  // 4.
  log.Clear();
  EXPECT_TRUE(SerialHeader::checkFCS(kV4Frame));
  EXPECT_TRUE(log.Contains("calcFCSsum: sum16=2565"));
  EXPECT_TRUE(log.Contains("checkFCS: FCS16=62971, FCS+FCSsum=uint16_t(65536)=0"));
}

TEST(SerialHeaderParse, WorkedFramesThenPaddingSkipped) {
  const ParseResult v4 = parseAt(kV4Frame, 0);
  // Five header bytes, nine message bytes, two check sum bytes and the end byte: 5 + 9 + 2 + 1 =
  // 17.
  EXPECT_EQ(v4.next, 17u);
  EXPECT_EQ(v4.start, 5u);
  EXPECT_EQ(v4.end, 14u);
  EXPECT_EQ(v4.version, 4);
  const ParseResult v3 = parseAt(kV3Frame, 0);
  EXPECT_EQ(v3.next, 15u);
  EXPECT_EQ(v3.start, 4u);
  EXPECT_EQ(v3.end, 13u);
  EXPECT_EQ(v3.version, 3);
  // Padding is passed over one byte per call, as any byte that is not soh would be, so a caller
  // needs no knowledge of the padding multiple.
  for (size_t pos = 17; pos < kV4Frame.size(); ++pos) {
    const ParseResult p = parseAt(kV4Frame, pos);
    EXPECT_EQ(p.next, pos + 1);
    EXPECT_EQ(p.end, 0u);
    EXPECT_EQ(p.version, -1);
  }
}

TEST(SerialHeaderParse, FrameStartsTable) {
  Bytes badEnd = kV4Frame;
  badEnd[16] = 0x00;
  // Byte 8 is the low half of the second message word, so the sum falls by one while length and
  // end byte still match.
  Bytes badSum = kV4Frame;
  badSum[8] = 0xFE;
  Bytes v5 = kV4Frame;
  v5[2] = 0x05;
  struct Row {
    const char* name;
    Bytes buffer;
    size_t next;
    int32_t version;  // -1: not set
    const char* log;  // expected line at threshold 0..2, or nullptr
  };
  // next tells the outcomes apart. 0 means wait for more bytes, and 1 drops a byte that starts no
  // frame. A missing end byte gives up only soh and stx, since the length itself may be false,
  // while a failed check sum skips the whole 17-byte frame. Legacy versions 0 and 1 skip 2 bytes
  // plus their length: 2 + 22 = 24 and 2 + 7 = 9, both past this four-byte buffer.
  const Row rows[] = {
      {"noise", {0x55, 0x01, 0x2F}, 1, -1, nullptr},
      {"soh without stx", {0x01, 0x30, 0x04, 0x00}, 1, -1, nullptr},
      {"soh at the end", {0x01}, 0, -1, nullptr},
      {"no version yet", {0x01, 0x2F}, 0, -1, nullptr},
      {"version 3 without its length", {0x01, 0x2F, 0x03}, 0, -1, nullptr},
      {"version 4 with half its length", {0x01, 0x2F, 0x04, 0x00}, 0, -1, nullptr},
      {"incomplete message",
       {0x01, 0x2F, 0x04, 0x00, 0x09, 0x02, 0x00, 0xFF},
       0,
       4,
       "Packet not complete. header=SerialHeader , soh=1, stx=47, version=4, length=9, pos=0, "
       "buffer [0,8) 012F0400 090200FF"},
      {"legacy version 0", {0x01, 0x2F, 0x00, 0x07}, 24, -1, nullptr},
      {"legacy version 1", {0x01, 0x2F, 0x01, 0x07}, 9, -1, nullptr},
      {"legacy version 2", {0x01, 0x2F, 0x02, 0x00}, 2, -1, nullptr},
      {"missing end byte", badEnd, 2, 4, "No EOH. header=SerialHeader , soh=1, stx=47"},
      {"changed message byte", badSum, 17, 4, "Checksum not valid: pos=0, buffer [0,20)"},
      {"version 5", v5, 17, 5, "checkFCS: Unknown protocol version=5"},
  };
  for (const Row& r : rows) {
    test::LogCapture log(2);
    const ParseResult p = parseAt(r.buffer, 0);
    EXPECT_EQ(p.next, r.next) << r.name;
    EXPECT_EQ(p.version, r.version) << r.name;
    EXPECT_EQ(p.end, 0u) << r.name;
    EXPECT_EQ(p.start, 0u) << r.name;
    if (r.log) {
      EXPECT_TRUE(log.Contains(r.log)) << r.name;
    } else {
      EXPECT_TRUE(log.Messages().empty()) << r.name;
    }
  }
}

// A frame's check sum is checked in place unless the sums' trace lines are
// wanted (threshold 2), when checkFCS checks and logs them: both ways take
// and refuse the same frames, of odd and even length, whichever byte is off.
TEST(SerialHeaderParse, InPlaceCheckAgreesWithCheckFCS) {
  const Bytes v4Even = SerialHeader::Create(workedHeaders(), {0x01, 0x02, 0x03}, 0, 4);
  // The frame is taken by value, so the shared constants stay unchanged and calls can be nested to
  // alter two bytes.
  const auto flipped = [](Bytes frame, size_t at, uint8_t bits) {
    frame[at] ^= bits;
    return frame;
  };
  struct Row {
    const char* name;
    Bytes frame;
    bool valid;
  };
  // In the last row the first word 0x0200 becomes 0x0002. The two bytes still add up to 2, so a
  // sum taken byte by byte would miss the change; only a sum of 16-bit words catches it.
  const Row rows[] = {
      {"version 3", kV3Frame, true},
      {"version 3, check sum off by one", flipped(kV3Frame, 13, 0x01), false},
      {"version 3, message byte changed", flipped(kV3Frame, 7, 0x80), false},
      {"version 4, odd length", kV4Frame, true},
      {"version 4, low check sum byte off", flipped(kV4Frame, 15, 0x01), false},
      {"version 4, high check sum byte off", flipped(kV4Frame, 14, 0x01), false},
      {"version 4, last (high) byte of an odd message", flipped(kV4Frame, 13, 0x01), false},
      {"version 4, even length", v4Even, true},
      {"version 4, even length, both bytes of a word changed",
       flipped(flipped(v4Even, 5, 0x02), 6, 0x02), false},
  };
  for (const Row& r : rows) {
    ParseResult inPlace{};
    bool inPlaceLogged = false;
    {
      // Threshold 1 shows the refusal line but not the trace lines, which selects the check in
      // place. The result is copied out because the capture ends with its block.
      test::LogCapture log(1);
      inPlace = parseAt(r.frame, 0);
      inPlaceLogged = log.Contains("Checksum not valid: pos=0");
    }
    ParseResult checked{};
    bool checkedLogged = false;
    {
      test::LogCapture log(2);
      checked = parseAt(r.frame, 0);
      checkedLogged = log.Contains("Checksum not valid: pos=0");
      // Proves that this run went through checkFCS; otherwise the comparison below could be
      // between two runs of the same route.
      EXPECT_TRUE(log.Contains("checkFCS: FCS")) << r.name;
    }
    EXPECT_EQ(inPlace.next, checked.next) << r.name;
    EXPECT_EQ(inPlace.start, checked.start) << r.name;
    EXPECT_EQ(inPlace.end, checked.end) << r.name;
    EXPECT_EQ(inPlace.version, checked.version) << r.name;
    EXPECT_EQ(inPlace.end != 0, r.valid) << r.name;
    EXPECT_EQ(inPlaceLogged, !r.valid) << r.name;
    EXPECT_EQ(checkedLogged, !r.valid) << r.name;
  }
}

TEST(SerialHeaderParse, RejectionsAreLoggedAtTheirThresholds) {
  Bytes badSum = kV4Frame;
  badSum[8] = 0xFE;
  const Bytes incomplete{0x01, 0x2F, 0x04, 0x00, 0x09, 0x02};
  {
    test::LogCapture log(1);
    parseAt(incomplete, 0);
    EXPECT_TRUE(log.Messages().empty());  // a trace line only
    parseAt(badSum, 0);
    EXPECT_TRUE(log.Contains("Checksum not valid"));
  }
  {
    // Threshold -1 silences even the refusal that threshold 1 shows.
    test::LogCapture log(-1);
    parseAt(badSum, 0);
    EXPECT_TRUE(log.Messages().empty());
  }
}

TEST(SerialHeaderParse, FrameInsideARejectedStartIsFound) {
  // 01 2F 04 00 0A then a whole frame: the false start claims the frame's bytes,
  // misses its end byte and gives up only soh and stx.
  Bytes buffer{0x01, 0x2F, 0x04, 0x00, 0x0A};
  // The false length 10 puts the expected end byte at 5 + 10 + 2 = 17, which is byte 12 of the
  // real frame and holds 01.
  buffer.insert(buffer.end(), kV4Frame.begin(), kV4Frame.begin() + 17);
  buffer.resize(5 + 17 + 3, 0x00);
  const ParseResult first = parseAt(buffer, 0);
  EXPECT_EQ(first.next, 2u);
  size_t pos = first.next;
  ParseResult p{};
  while ((p = parseAt(buffer, pos)).end == 0) {
    // Each refused call must move forward; a next equal to pos would make this loop endless.
    ASSERT_GT(p.next, pos);
    pos = p.next;
  }
  // Bytes 04, 00 and 0A are dropped one at a time from position 2, which leads to the real frame
  // at 5 with its message at 5 + 5 = 10. Skipping the whole falsely claimed frame would have lost
  // it.
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(p.start, 10u);
  EXPECT_EQ(p.end, 19u);
}

}  // namespace serial_header_test
}  // namespace velmora
