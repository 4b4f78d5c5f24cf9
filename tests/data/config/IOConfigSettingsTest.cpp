/*
 * Tests two sensor payloads that are lists of descriptors: I/O configurations, whose entries each
 * start with a length byte, and I/O capabilities, made of fixed 17-byte records. Values go from
 * fields to bytes or text and back, and are mostly compared in those encoded forms. The byte
 * decoders read from an offset up to an end, and an entry that does not fit closes the list while
 * the earlier ones stay. In text a bad entry is skipped and later ones are still read, but a
 * malformed outer text throws.
 */
#include "data/config/IOConfigSettings.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Utils.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace io_config_settings_test {

using Bytes = std::vector<uint8_t>;

std::string N(const std::wstring& s) { return utils::wstr2str(s); }

// A null mode gives a port without modes, which encodes as the two header bytes alone.
std::shared_ptr<IOConfigurationDescriptorSpecific> Port(uint8_t id,
                                                        std::shared_ptr<IOModeDescriptor> mode) {
  auto p = std::make_shared<IOConfigurationDescriptorSpecific>(id);
  if (mode) p->ioSpecificDescriptors.push_back(std::move(mode));
  return p;
}

std::shared_ptr<IOConfigurationDescriptorCommon> GatewaySync() {
  auto c = std::make_shared<IOConfigurationDescriptorCommon>();
  c->ioCommonDescriptor = std::make_shared<IOCommonDescriptorAdvGWSync>();
  return c;
}

// A configuration of a common descriptor and two ports (17 + 5 + 11 + 9 bytes).
IOConfiguration Sample() {
  IOConfiguration c;
  auto sync = std::make_shared<IOModeDescriptorSync>();
  // 100 and 0.25 are exact in binary floating point, so the round trips can be compared for
  // equality without a tolerance.
  sync->syncFreq = 100;
  sync->phaseShift = 0.25f;
  c.ioConfigs.push_back(GatewaySync());
  c.ioConfigs.push_back(Port(2, sync));
  c.ioConfigs.push_back(Port(0, std::make_shared<IOModeDescriptorOutput>()));
  return c;
}

// ---------------------------------------------------------------------------
// IOConfiguration

TEST(IOConfiguration, BytesKeepOrderAndRoundTrip) {
  const IOConfiguration c = Sample();
  const Bytes bytes = test::PayloadBytes(c, 4);
  // The sync port takes 2 header bytes, a mode byte and two 4-byte floats, 11 in all; the output
  // port takes 2 + 7 = 9. The leading 4 is not counted.
  ASSERT_EQ(bytes.size(), 5u + 11 + 9);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{0x05, 0x80, 0, 0, 0}));
  // Each entry opens with its own length, so the second one starts at 5 and the third at 5 + 11 =
  // 16.
  EXPECT_EQ(bytes[5], 11);
  EXPECT_EQ(bytes[16], 9);

  // The classic form through the payload base: written after the header.
  std::vector<uint8_t> buffer(SpecificSensorSettings::kOutputRoom, 0);
  const SpecificSensorSettings& payload = c;
  // GetBytes returns the position after the last byte, header included, and not the number of
  // bytes it wrote.
  EXPECT_EQ(payload.GetBytes(buffer.data(), 4), 4u + 25);
  EXPECT_EQ(Bytes(buffer.begin() + 4, buffer.begin() + 29), bytes);

  // The filler takes the place of a record header. A decoder that ignored the offset of 4 would
  // take 0xEE for a length byte.
  Bytes record(4, 0xEE);
  record.insert(record.end(), bytes.begin(), bytes.end());
  test::LogCapture log;
  const IOConfiguration back(ByteReader(record, "record"), 4);
  EXPECT_TRUE(log.Messages().empty());
  ASSERT_EQ(back.ioConfigs.size(), 3u);
  EXPECT_EQ(back.ioConfigs[0]->GetConfDescriptorType(), IOConfigurationDescriptorType::Common);
  EXPECT_EQ(back.ioConfigs[1]->GetIOLength(), 11);
  EXPECT_EQ(back.ToString(), c.ToString());
  EXPECT_EQ(test::PayloadBytes(back), bytes);
}

TEST(IOConfiguration, TextRoundTripAndKindsByKeys) {
  const IOConfiguration c = Sample();
  const IOConfiguration back(c.ToString());
  EXPECT_EQ(back.ToString(), c.ToString());
  EXPECT_EQ(test::PayloadBytes(back), test::PayloadBytes(c));

  EXPECT_EQ(N(IOConfiguration(L"IOConfiguration").ToString()), "IOConfiguration");
  EXPECT_EQ(N(IOConfiguration().ToString()), "IOConfiguration");
  EXPECT_TRUE(IOConfiguration(L"IOConfiguration").ioConfigs.empty());

  // The kind is told by the ioSpecificDescriptor key, not by the class name.
  const IOConfiguration kinds(
      L"IOConfiguration --ioConfig=\"IOConfigurationDescriptorSpecific --ioID=3\""
      L" --ioConfig=\"IOConfigurationDescriptorCommon\""
      L" --ioConfig=\"IOConfigurationDescriptorCommon --ioSpecificDescriptor=\"\"\"");
  ASSERT_EQ(kinds.ioConfigs.size(), 3u);
  // Named Specific, but without an ioSpecificDescriptor key it is read as common; its ioID does
  // not change that.
  EXPECT_EQ(kinds.ioConfigs[0]->GetConfDescriptorType(), IOConfigurationDescriptorType::Common);
  IOConfiguration second;
  second.ioConfigs.push_back(kinds.ioConfigs[1]);
  // A common entry that names no descriptor gets a default gateway synchronisation, so it still
  // writes 5 bytes.
  EXPECT_EQ(test::PayloadBytes(second), (Bytes{0x05, 0x80, 0, 0, 0}));
  // The key alone makes the port specific, even with an empty value and the other class name.
  EXPECT_EQ(kinds.ioConfigs[2]->GetConfDescriptorType(), IOConfigurationDescriptorType::Specific);
}

TEST(IOConfiguration, BadEntryIsSkippedOthersKept) {
  test::LogCapture log;
  const IOConfiguration c(
      L"IOConfiguration --ioConfig=\"IOConfigurationDescriptorSpecific --ioID=x"
      L" --ioSpecificDescriptor=\"\"\""
      L" --ioConfig=\"IOConfigurationDescriptorSpecific --ioID=1 --ioSpecificDescriptor=\"\"\"");
  // Only the first entry fails, on ioID=x. The entry is the unit of recovery: it is logged with
  // its arguments and dropped as a whole.
  ASSERT_EQ(c.ioConfigs.size(), 1u);
  EXPECT_TRUE(log.Contains("exception=IOConfigurationDescriptorSpecific exception: "));
  EXPECT_TRUE(log.Contains(", for arguments=\"IOConfigurationDescriptorSpecific --ioID=x"));

  test::LogCapture strict(-1);
  // Here the key of the list itself lacks a value, so there is no entry to skip and the whole text
  // is refused.
  EXPECT_THROW(IOConfiguration(L"IOConfiguration --ioConfig"), std::runtime_error);
  ASSERT_EQ(strict.Messages().size(), 1u);
  EXPECT_EQ(strict.Messages()[0].rfind("IOConfiguration exception: ", 0), 0u);
}

TEST(IOConfiguration, MalformedLengthsEndTheList) {
  const Bytes good = {0x02, 0x01};  // port 1, no modes
  // Each tail follows one good port, which must survive. An entry needs at least its two header
  // bytes, so a length of 0 or 1 cannot be stepped over and has to end the list; otherwise the
  // reader would never advance on zero padding. A length larger than the rest, such as 11 with 4
  // bytes left, is not decoded at all.
  const struct {
    const char* name;
    Bytes tail;
    std::vector<std::string> log;
  } rows[] = {
      {"nothing after", {}, {}},
      {"one padding byte", {0x00}, {"_ioLength=1 < 2", "Unknown configuration descriptorType"}},
      {"two padding bytes", {0x00, 0x00}, {"_ioLength=0 < 2", "_ioLength=0 < 2"}},
      {"three padding bytes", {0x00, 0x00, 0x00}, {"_ioLength=0 < 2", "_ioLength=0 < 2"}},
      {"length byte 1", {0x01, 0x00, 0x02, 0x02}, {"_ioLength=1 < 2", "_ioLength=1 < 2"}},
      {"runs past the end", {0x0B, 0x03, 0x02, 0x3F}, {"_ioLength=11 > 4"}},
  };
  for (const auto& row : rows) {
    Bytes bytes = good;
    bytes.insert(bytes.end(), row.tail.begin(), row.tail.end());
    test::LogCapture log;
    const IOConfiguration c(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(c.ioConfigs.size(), 1u) << row.name;
    EXPECT_EQ(log.Messages(), row.log) << row.name;
  }
  test::LogCapture log;
  // An offset equal to the end is a valid empty payload, so nothing is logged.
  EXPECT_TRUE(IOConfiguration(good.data(), 2, 2).ioConfigs.empty());
  EXPECT_TRUE(log.Messages().empty());
}

TEST(IOConfiguration, SummaryPerPortInAscendingOrder) {
  auto sync = std::make_shared<IOModeDescriptorSync>();
  sync->syncFreq = 100;
  sync->phaseShift = 0.25f;
  IOConfiguration c;
  c.ioConfigs.push_back(Port(2, sync));
  c.ioConfigs.push_back(GatewaySync());
  c.ioConfigs.push_back(nullptr);
  c.ioConfigs.push_back(Port(0, std::make_shared<IOModeDescriptorADC>()));
  // A second entry for port 2: its text joins the line of the first one instead of starting a new
  // line.
  c.ioConfigs.push_back(Port(2, std::make_shared<IOModeDescriptorOutput>()));
  // Port numbers are shown from 1, so IDs 0 and 2 appear as 1 and 3, sorted by ID and not by list
  // position. The ADC mode has no summary but its port keeps a line, the common and null entries
  // give none, and the two modes of port 3 follow each other without a separator.
  EXPECT_EQ(N(c.ToSimpleString()),
            "  I/O port 1: \n"
            "  I/O port 3: Sync Settings: Frequency: 100 Hz, Phase Shift: 0.25 s"
            "Output Settings: Voltage range: 0 V - 5 V, Invert Polarity: no, 50 Ohm Impedance:"
            " no\n");
  IOConfiguration onlyCommon;
  onlyCommon.ioConfigs.push_back(GatewaySync());
  EXPECT_TRUE(onlyCommon.ToSimpleString().empty());
}

// The list holds shared pointers, so copying a configuration copies the pointers and not the
// descriptors. Code that needs an independent copy has to build new descriptors.
TEST(IOConfiguration, CopiesShareDescriptors) {
  IOConfiguration a;
  auto port = Port(0, std::make_shared<IOModeDescriptorInput>());
  a.ioConfigs.push_back(port);
  IOConfiguration b = a;
  // The reference cast throws on a wrong port type, while the pointer cast yields null, which the
  // next assertion catches.
  auto* input = dynamic_cast<IOModeDescriptorInput*>(
      dynamic_cast<IOConfigurationDescriptorSpecific&>(*b.ioConfigs[0])
          .ioSpecificDescriptors[0]
          .get());
  ASSERT_NE(input, nullptr);
  input->invertPolarity = true;
  EXPECT_EQ(a.ToString(), b.ToString());
  EXPECT_NE(N(a.ToString()).find("--invertPolarity=true"), std::string::npos);
}

TEST(IOConfiguration, OversizedPortIsRefusedWithoutWriting) {
  IOConfiguration c;
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(0);
  // 40 sync modes of 9 bytes plus the header make 362 bytes, more than a one-byte length can
  // state.
  for (int i = 0; i < 40; ++i) {
    port->ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorSync>());
  }
  // The valid 5-byte entry comes first on purpose: it must not be written either when a later
  // entry is refused.
  c.ioConfigs.push_back(GatewaySync());
  c.ioConfigs.push_back(port);
  Bytes out(3, 0);
  ByteWriter w(out, "test");
  EXPECT_THROW(c.EncodeInRecord(w, 0), std::runtime_error);
  EXPECT_EQ(out.size(), 3u);
}

TEST(IOConfiguration, MutatedBytesNeverReadOutside) {
  const Bytes valid = test::PayloadBytes(Sample());
  test::LogCapture quiet(-3);
  // Whatever is decoded from the altered bytes is also encoded and formatted, so those methods
  // meet unusual field values and shortened lists too.
  const auto stats = test::MutateAndParse(valid, [](const uint8_t* p, size_t n) {
    const IOConfiguration c(p, 0, static_cast<uint32_t>(n));
    Bytes out;
    ByteWriter w(out, "test");
    c.EncodeInRecord(w, 0);
    c.ToString();
    c.ToSimpleString();
  });
  EXPECT_EQ(stats.rejected, 0u);
}

// ---------------------------------------------------------------------------
// IOCapability

TEST(IOCapability, BytesTextAndShortTails) {
  IOCapability c;
  auto a = std::make_shared<IOCapabilityDescriptor>();
  a->ioID = 0;
  a->capADC = true;
  auto b = std::make_shared<IOCapabilityDescriptor>();
  b->ioID = 1;
  b->capTriggerOutputToggle = true;
  // The null element is skipped, which leaves two records of 17 bytes, 34 in all.
  c.ioCapabilities = {a, nullptr, b};
  const Bytes bytes = test::PayloadBytes(c, 3);
  ASSERT_EQ(bytes.size(), 34u);

  {
    test::LogCapture log;
    const IOCapability back(bytes.data(), 0, 34);
    ASSERT_EQ(back.ioCapabilities.size(), 2u);
    EXPECT_TRUE(back.ioCapabilities[1]->capTriggerOutputToggle);
    EXPECT_TRUE(log.Messages().empty());
  }
  {
    test::LogCapture log;
    // The arguments are data, offset and end. With 33 bytes the first record fits and 16 remain
    // for the second, which is logged and left out instead of being added with defaults.
    const IOCapability back(bytes.data(), 0, 33);
    EXPECT_EQ(back.ioCapabilities.size(), 1u);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"_ioLength < ioLength: 16 < 17"});
  }
  {
    test::LogCapture log;
    // Starting right at the end is an empty list and not a short record, so it stays silent.
    EXPECT_TRUE(IOCapability(bytes.data(), 34, 34).ioCapabilities.empty());
    EXPECT_TRUE(log.Messages().empty());
  }

  const IOCapability fromText(c.ToString());
  EXPECT_EQ(fromText.ToString(), c.ToString());
  EXPECT_EQ(test::PayloadBytes(fromText), bytes);
  EXPECT_EQ(N(IOCapability(L"IOCapability").ToString()), "IOCapability");
  EXPECT_TRUE(c.ToSimpleString().empty());

  test::LogCapture log;
  // As with configurations, a capability that fails to parse costs only its own entry.
  const IOCapability skipped(
      L"IOCapability --ioCapability=\"IOCapabilityDescriptor --capADC=maybe\""
      L" --ioCapability=\"IOCapabilityDescriptor --ioID=4\"");
  ASSERT_EQ(skipped.ioCapabilities.size(), 1u);
  EXPECT_EQ(skipped.ioCapabilities[0]->ioID, 4);
  EXPECT_TRUE(log.Contains("exception=IOCapabilityDescriptor exception: "));
}

TEST(IOCapability, MutatedBytesNeverReadOutside) {
  IOCapability c;
  c.ioCapabilities = {std::make_shared<IOCapabilityDescriptor>(),
                      std::make_shared<IOCapabilityDescriptor>()};
  test::LogCapture quiet(-3);
  const auto stats = test::MutateAndParse(test::PayloadBytes(c), [](const uint8_t* p, size_t n) {
    IOCapability r(p, 0, static_cast<uint32_t>(n));
  });
  EXPECT_EQ(stats.rejected, 0u);
}

}  // namespace io_config_settings_test
}  // namespace velmora
