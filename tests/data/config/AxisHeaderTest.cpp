// Axis descriptor header and the sampler part of axis records.

#include <gtest/gtest.h>

#include "data/config/AxisConfig.h"
#include "data/config/SamplerConfig.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace axis_header_test {

// A minimal descriptor: header, `body` zero bytes, length stamped.
struct BodyDescriptor : AxisConfig {
  // Number of zero bytes after the header. Header size plus this count is the length before
  // padding, which lets a test aim at an exact total.
  uint32_t body = 0;
  BodyDescriptor(ConfigType t, uint8_t id, uint8_t headerRev, uint8_t sensorRev, uint32_t n)
      : AxisConfig(t, AxisConfigDescriptorType::Configuration, id, headerRev, sensorRev), body(n) {}
  // The text form leaves the body empty and uses a type whose header carries the extra kind byte.
  explicit BodyDescriptor(const std::wstring& text)
      : AxisConfig(ConfigType::SingleAxisConfig, text) {}
  uint32_t GetInstanceMask() const override { return 0; }
  std::wstring ToString() const override { return L"Body" + AxisConfig::ToString(); }
  std::wstring ToSimpleString(uint16_t r) const override { return AxisConfig::ToSimpleString(r); }
  // The length is known only once the body is written, so SetLength comes last and goes back to
  // the remembered start. It also appends the padding that header revision 0 needs.
  void Encode(ByteWriter& out) const override {
    const size_t start = out.Position();
    WriteHeader(out);
    out.Zeros(body);
    SetLength(out, start);
  }
  using AxisConfig::SetLength;
};

// The top two bits of byte 0 select the layout. Revision 0 counts 4-byte words in the low nibble,
// so 0x02 means 8 bytes, and the ID follows in byte 1. Revision 1 has a 10-bit byte count in the
// low two bits and byte 1, so 0x41 0x2C gives 256 + 44 = 300, and the ID moves to byte 2. A kind
// byte, where the type has one, comes last; without it the kind is Configuration.
TEST(AxisHeader, ReadsBothRevisions) {
  struct Row {
    ConfigType type;
    std::vector<uint8_t> bytes;
    uint8_t revision, id;
    uint32_t length, headerSize;
    AxisConfigDescriptorType kind;
  };
  const Row rows[] = {
      {ConfigType::TripleAxisConfig, ByteList({0x40, 0x05, 0x07}), 1, 7, 5, 3,
       AxisConfigDescriptorType::Configuration},
      {ConfigType::SingleAxisConfig, ByteList({0x02, 0x02, 0x01}), 0, 2, 8, 3,
       AxisConfigDescriptorType::Capability},
      {ConfigType::TripleAxisConfig, ByteList({0x02, 0x02}), 0, 2, 8, 2,
       AxisConfigDescriptorType::Configuration},
      {ConfigType::OtherAxisConfig, ByteList({0x41, 0x2C, 0x00, 0x01}), 1, 0, 300, 4,
       AxisConfigDescriptorType::Capability},
  };
  for (const Row& r : rows) {
    // The reader spans exactly the bytes given, so reading byte 2 for type 4 would throw.
    const AxisConfigHeader h(r.type, ByteReader(r.bytes, "test"));
    EXPECT_EQ(h.GetHeaderRevision(), r.revision);
    EXPECT_EQ(h.GetSensorID(), r.id);
    EXPECT_EQ(h.GetLength(), r.length);
    EXPECT_EQ(h.GetHeaderSize(), r.headerSize);
    EXPECT_EQ(h.GetDescriptorType(), r.kind);
  }
  EXPECT_TRUE(AxisConfig::HasDescriptorType(ConfigType::OtherAxisConfig, 0));
  EXPECT_TRUE(AxisConfig::HasDescriptorType(ConfigType::OtherAxisConfig, 1));
  EXPECT_FALSE(AxisConfig::HasDescriptorType(ConfigType::OtherAxisConfig, 2));
}

// 0x80 puts 2 in the header revision bits, while 0x10 is header revision 0 with sensor revision 1.
// The numbers go to the log and the exception carries only the short message.
TEST(AxisHeader, RefusedRevisionsAreLogged) {
  LogCapture log(0);
  EXPECT_EQ(
      ErrorOf([] {
        AxisConfigHeader(ConfigType::TripleAxisConfig, ByteReader(ByteList({0x80, 0, 0}), "t"));
      }),
      "Unsupported generic descriptor header version");
  EXPECT_EQ(ErrorOf([] {
              AxisConfigHeader(ConfigType::TripleAxisConfig, ByteReader(ByteList({0x10, 0}), "t"));
            }),
            "Unsupported generic descriptor version");
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_EQ(log.Messages()[0], "Unsupported generic descriptor header version: 2, max=1");
  EXPECT_EQ(log.Messages()[1], "Unsupported generic descriptor version: 1, max=0");
}

// Revision 0 can state only whole words: 2 header bytes and 3 body bytes make 5, padded to 8 and
// stated as 2 words. Its limit is 15 words, or 60 bytes. Revision 1 states bytes directly up to
// 1023 and needs no padding.
TEST(AxisHeader, SetLengthPadsAndStamps) {
  struct Row {
    uint8_t headerRevision;
    uint32_t total;  // header + body
    uint32_t reported;
    uint8_t byte0, byte1;
  };
  // Type 4 without kind byte: header 2 (rev 0) or 3 (rev 1).
  const Row rows[] = {{0, 5, 8, 0x02, 0x07},
                      {0, 8, 8, 0x02, 0x07},
                      {0, 60, 60, 0x0F, 0x07},
                      {1, 300, 300, 0x41, 0x2C},
                      {1, 1023, 1023, 0x43, 0xFF}};
  for (const Row& r : rows) {
    const BodyDescriptor d(ConfigType::TripleAxisConfig, 7, r.headerRevision, 0,
                           r.total - (r.headerRevision ? 3u : 2u));
    // The 0xEE fill shows that padding bytes are really written as zero and that the byte after
    // the reported length is left alone.
    std::vector<uint8_t> out(2048, 0xEE);
    EXPECT_EQ(d.GetBytes(out.data()), r.reported);
    EXPECT_EQ(out[0], r.byte0);
    EXPECT_EQ(out[1], r.byte1);
    for (uint32_t i = r.total; i < r.reported; ++i) EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[r.reported], 0xEE);
  }
  // The classic form over a caller buffer.
  const BodyDescriptor d(ConfigType::TripleAxisConfig, 7, 0, 0, 3);
  std::vector<uint8_t> buf(2048, 0xEE);
  // Byte 0 starts at zero, so the 0x02 found afterwards is just the word count for 8 bytes.
  buf[0] = 0x00;
  EXPECT_EQ(d.SetLength(buf.data(), 5), 8u);
  EXPECT_EQ(buf[0], 0x02);
  EXPECT_EQ(buf[5], 0);
  EXPECT_EQ(buf[7], 0);
}

TEST(AxisHeader, UnstatableDescriptorsAreRefused) {
  struct Row {
    uint8_t headerRevision, sensorRevision;
    uint32_t body;
  };
  // In turn: 2 + 59 = 61 bytes exceed 15 words; 3 + 1021 = 1024 exceeds the 10-bit count; sensor
  // revision 4 does not fit the two bits of header revision 0; header revisions 2 and 3 are not
  // supported.
  for (const Row& r : {Row{0, 0, 59}, Row{1, 0, 1021}, Row{0, 4, 1}, Row{2, 0, 1}, Row{3, 0, 1}}) {
    const BodyDescriptor d(ConfigType::TripleAxisConfig, 1, r.headerRevision, r.sensorRevision,
                           r.body);
    std::vector<uint8_t> out(2048);
    EXPECT_THROW(d.GetBytes(out.data()), std::runtime_error)
        << int(r.headerRevision) << "/" << int(r.sensorRevision) << "/" << r.body;
  }
  // Header revision 1 holds sensor revisions up to 15.
  std::vector<uint8_t> out(2048);
  EXPECT_EQ(BodyDescriptor(ConfigType::TripleAxisConfig, 1, 1, 15, 1).GetBytes(out.data()), 4u);
  // 0x7C is header revision 1 (0x40) plus sensor revision 15 shifted left by two (0x3C); the two
  // low bits belong to the length.
  EXPECT_EQ(out[0], 0x7C);
}

TEST(AxisHeader, TextForm) {
  // The unknown option is ignored. A missing descriptorType gives Unknown, printed as 2, and the
  // length stays 0 because text does not state one.
  const BodyDescriptor d(L"Body --sensorID=2 --other=1");
  EXPECT_EQ(d.GetDescriptorType(), AxisConfigDescriptorType::Unknown);
  EXPECT_EQ(d.GetLength(), 0u);
  EXPECT_EQ(d.ToString(),
            L"Body --headerRevision=0 --sensorRevision=0 --sensorID=2 --descriptorType=2");
  std::vector<uint8_t> out(2048);
  // Three header bytes with no body are padded to one word.
  EXPECT_EQ(d.GetBytes(out.data()), 4u);  // (12, 2) carries the kind byte
  EXPECT_EQ(out[2], 2);
  // A number that parses but is out of range gives a bare message, while text that is no number
  // gets the class prefix and is logged once.
  EXPECT_EQ(ErrorOf([] { BodyDescriptor(L"--headerRevision=4"); }), "number=4 out of range[0,3]");
  LogCapture log(-1);
  EXPECT_EQ(ErrorOf([] { BodyDescriptor(L"--sensorID=x"); }).rfind("AxisConfig exception: ", 0),
            0u);
  EXPECT_EQ(log.Messages().size(), 1u);
}

// The sampler part with the protected faces opened.
struct Sampler : SamplerConfig {
  Sampler() = default;
  Sampler(const ByteReader& r, size_t offset) : SamplerConfig(r, offset) {}
  explicit Sampler(const std::wstring& t) : SamplerConfig(t) {}
  double GetRangeFactor() const override { return 1; }
  uint32_t GetResolution() const override { return 16; }
  uint32_t GetMaxRate() const override { return 0; }
  // The vector starts empty, so the count returned by WriteSampler must equal its final size.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    ByteWriter w(out, "test");
    const uint32_t n = WriteSampler(w);
    EXPECT_EQ(n, out.size());
    return out;
  }
  using SamplerConfig::GetBytes;
  using SamplerConfig::ToSimpleString;
  using SamplerConfig::ToString;
};

TEST(Sampler, Layout) {
  // The five bytes are instance mask, channel, flags, a zero byte here, and the word size. Word
  // size is stored minus one in the top five bits: 16 becomes 15 * 8 = 0x78.
  EXPECT_EQ(Sampler().Bytes(), ByteList({0x00, 0xFF, 0x03, 0x00, 0x78}));
  Sampler m;
  m.adoptMod = true;
  m.mod = 4;
  EXPECT_EQ(m.Bytes(), ByteList({0x00, 0xFF, 0x0B, 0x00, 0x78, 0x00, 0x04}));
  uint8_t seven[7];
  EXPECT_EQ(m.GetBytes(seven), 7u);
  // Only the low 16 bits of mod are written: 70000 is 0x11170, so the bytes are 0x11 and 0x70.
  m.mod = 70000;
  EXPECT_EQ(m.Bytes()[5], 0x11);
  m.adoptMod = false;
  EXPECT_EQ(m.Bytes().size(), 5u);

  struct Row {
    uint8_t wordSize, byte4, readBack;
  };
  // Five bits hold 1 to 32. Word size 0 wraps to 31 and reads back as 32, while 33 wraps to 0 and
  // reads back as 1.
  for (const Row& r : {Row{32, 0xF8, 32}, Row{0, 0xF8, 32}, Row{33, 0x00, 1}}) {
    Sampler s;
    s.wordSize = r.wordSize;
    const auto b = s.Bytes();
    EXPECT_EQ(b[4], r.byte4);
    EXPECT_EQ(Sampler(ByteReader(b, "t"), 0).wordSize, r.readBack);
  }
  // The low three bits are ignored, so 0x7F still reads as 16.
  EXPECT_EQ(Sampler(ByteReader(ByteList({0, 0, 0, 0, 0x7F}), "t"), 0).wordSize, 16);
  // Without adoptMod the bytes after the part are not the part's.
  EXPECT_EQ(Sampler(ByteReader(ByteList({0, 0, 0x03, 0, 0x78, 0x12, 0x34}), "t"), 0).mod, 1u);
  EXPECT_EQ(Sampler(ByteReader(ByteList({1, 2, 0x0F, 0, 0x78, 0x12, 0x34}), "t"), 0).mod, 0x1234u);
  // Bit 3 of the flags announces a two-byte mod, but only one byte is left, so the bounded reader
  // throws.
  EXPECT_THROW(Sampler(ByteReader(ByteList({1, 2, 0x0F, 0, 0x78, 0x12}), "t"), 0),
               std::runtime_error);
}

TEST(Sampler, TextAndChannel) {
  // The default instance mask depends on the constructor: 0 for a plain object, 1 for one made
  // from text.
  EXPECT_EQ(Sampler().instanceMask, 0);
  EXPECT_EQ(Sampler(L"X").instanceMask, 1);
  // The channel is cut to one byte without an error: 300 - 256 = 44.
  EXPECT_EQ(Sampler(L"X --samplingChannel=300").samplingChannel, 44);
  EXPECT_EQ(Sampler().ToString(),
            L" --instanceMask=0 --samplingChannel=255 --wordSize=16 --enableSampling=true "
            L"--enableTransmit=true --enableLogging=false --adoptMod=false --mod=1");
  // The base part describes no channel of its own and answers with an all-ones number and a
  // default layout.
  const auto [n, ch] = Sampler().GetChannel();
  EXPECT_EQ(n, 0xFFFFFFFFu);
  EXPECT_EQ(ch, Channel());
  LogCapture log(-1);
  EXPECT_EQ(ErrorOf([] { Sampler(L"--mod=x"); }).rfind("SamplerConfig exception: ", 0), 0u);
  EXPECT_EQ(Sampler().ToSimpleString(100),
            L"Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz");
}

}  // namespace axis_header_test
}  // namespace velmora::test
