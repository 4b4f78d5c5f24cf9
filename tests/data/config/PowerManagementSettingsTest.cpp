/*
 * Checks the two list payloads that hold power management items, one for configurations and one
 * for capabilities. From bytes, a list walks from item to item by the stated lengths, passes over
 * unknown kinds and stops at the first impossible length, keeping what it has read so far. From
 * text, each item is a quoted argument, and an item that fails is dropped without losing the
 * others. The shared sample items below are joined into longer inputs, and comparing the
 * re-encoded payload with the expected bytes shows which items were kept. LogCapture shows which
 * losses were reported.
 */
#include "data/config/PowerManagementSettings.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Utils.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace power_management_settings_test {

using Bytes = std::vector<uint8_t>;

std::string N(const std::wstring& s) { return utils::wstr2str(s); }

// An instance 1 unipolar item at 5 volts, 7 bytes long. Tests rely on that length: an item
// appended after it starts at offset 7.
const Bytes kUniPolar = {0x07, 0x00, 0x23, 0x40, 0xA0, 0x00, 0x00};
// Five fixed charger bytes plus two of application data, so this item is 7 bytes long as well.
const Bytes kCharger = {0x07, 0x02, 0x43, 0x01, 0xF4, 0xAA, 0x55};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PowerManagementSettings, OneUnipolarItem) {
  test::LogCapture log;
  // The arguments are the buffer, the offset of the first item and the total length. The length is
  // an end position, not a count from the offset.
  const PowerManagementSettings s(kUniPolar.data(), 0, 7);
  // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it is
  // empty.
  ASSERT_EQ(s.powerConfigs.size(), 1u);
  const auto* u = dynamic_cast<const PowerManagementConfigUniPolar*>(s.powerConfigs[0].get());
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->instance, 1);
  EXPECT_EQ(u->outputVoltage, 5.0f);
  EXPECT_EQ(test::PayloadBytes(s), kUniPolar);
  EXPECT_EQ(N(s.ToString()),
            "PowerManagementSettings --powerConfig=\"PowerManagementConfigUniPolar --descrLength=7"
            " --descrID=0 --instance=1 --enableSupply=true --useSupplyOnDemand=true"
            " --dropoutVoltage=0 --outputVoltage=5\"");
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_TRUE(s.ToSimpleString().empty());

  // A longer item is read the same; its extra bytes are passed over and it
  // is written back at its own length.
  Bytes longer = kUniPolar;
  // The step to the next item uses the stated 9 bytes, while encoding uses the 7 bytes of the
  // kind.
  longer[0] = 9;
  longer.insert(longer.end(), {0x12, 0x34});
  const PowerManagementSettings l(longer.data(), 0, 9);
  ASSERT_EQ(l.powerConfigs.size(), 1u);
  EXPECT_EQ(test::PayloadBytes(l), kUniPolar);
}

TEST(PowerManagementSettings, OrderAndUnknownKinds) {
  // Kind 5 is not known, but its length of 4 is valid, so the reader can step over it and still
  // find the two items behind it.
  const Bytes unknown = {0x04, 0x05, 0x00, 0x00};
  const Bytes bytes = Join({unknown, kCharger, kUniPolar});
  {
    test::LogCapture log;
    const PowerManagementSettings s(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(s.powerConfigs.size(), 2u);
    EXPECT_EQ(s.powerConfigs[0]->GetDescrID(), PowerManagementDescriptorID::Charging);
    // The skipped item is not kept as raw bytes, so writing the list back omits it.
    EXPECT_EQ(test::PayloadBytes(s), Join({kCharger, kUniPolar}));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unknown configuration descriptorType"});
    EXPECT_EQ(N(s.ToString())
                  .find("PowerManagementSettings --powerConfig=\"PowerManagementConfigCharging"),
              0u);
  }
  {
    test::LogCapture log;
    const Bytes capUnknown = {0x04, 0x05, 0x00, 0x00};
    const Bytes capCharger = {0x07, 0x02, 0x21, 0x07, 0xD0, 0x01, 0x02};
    const Bytes caps = Join({capUnknown, capCharger});
    const PowerManagementCapabilities c(caps.data(), 0, static_cast<uint32_t>(caps.size()));
    ASSERT_EQ(c.powerCapabilities.size(), 1u);
    EXPECT_EQ(test::PayloadBytes(c), capCharger);
    // The capability list passes over an unknown kind without a message, unlike the configuration
    // list above.
    EXPECT_TRUE(log.Messages().empty());
  }
}

TEST(PowerManagementSettings, MalformedLengthsEndTheList) {
  const struct {
    const char* name;
    Bytes tail;
    std::string log;
  } rows[] = {
      {"length 0", {0x00, 0x00, 0x00}, "channelLength=0, offset=7, totalLength=10"},
      {"two bytes left", {0x07, 0x00}, "channelLength=0, offset=7, totalLength=9"},
      {"runs past the end", {0x09, 0x01, 0x00, 0x00}, "channelLength=9, offset=7, totalLength=11"},
      {"shorter than its kind",
       {0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0, 0, 0, 0},
       "channelLength=4, offset=7, totalLength=18"},
      {"shorter than a header", {0x02, 0x09, 0x00}, "channelLength=2, offset=7, totalLength=10"},
  };
  for (const auto& row : rows) {
    const Bytes bytes = Join({kUniPolar, row.tail});
    test::LogCapture log;
    const PowerManagementSettings s(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(s.powerConfigs.size(), 1u) << row.name;
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"PowerManagementSettings invalid length: " + row.log})
        << row.name;
  }
  test::LogCapture log;
  // An offset at or past the total length gives an empty list without a message. The second case
  // matters because 7 - 9 in unsigned arithmetic would look like a huge remainder.
  EXPECT_TRUE(PowerManagementSettings(kUniPolar.data(), 7, 7).powerConfigs.empty());
  EXPECT_TRUE(PowerManagementSettings(kUniPolar.data(), 9, 7).powerConfigs.empty());
  // The second item fits the buffer exactly, 4 + 3 = 7, but a bipolar capability needs 4 bytes, so
  // it ends the list.
  const Bytes shortCap = {0x04, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00};
  EXPECT_EQ(PowerManagementCapabilities(shortCap.data(), 0, 7).powerCapabilities.size(), 1u);
  EXPECT_EQ(log.Messages(),
            std::vector<std::string>{
                "PowerManagementCapabilities invalid length: channelLength=3, offset=4,"
                " totalLength=7"});
}

TEST(PowerManagementSettings, TextForm) {
  EXPECT_EQ(N(PowerManagementSettings(L"PowerManagementSettings").ToString()),
            "PowerManagementSettings");
  EXPECT_EQ(N(PowerManagementCapabilities().ToString()), "PowerManagementCapabilities");

  const Bytes bytes = Join({kCharger, kUniPolar});
  const PowerManagementSettings s(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
  const PowerManagementSettings back(s.ToString());
  EXPECT_EQ(back.ToString(), s.ToString());
  EXPECT_EQ(test::PayloadBytes(back), bytes);

  test::LogCapture log;
  // Five items, two kept. The first names no descrID and is dropped as type 3, its class name
  // notwithstanding; the blank one is skipped silently; the third has an unreadable voltage. The
  // fourth counts as Charging because the low byte of 258 is 2.
  const PowerManagementSettings mixed(
      L"PowerManagementSettings --powerConfig=\"PowerManagementConfigUniPolar --enableSupply=true\""
      L" --powerConfig=\"   \""
      L" --powerConfig=\"PowerManagementConfigUniPolar --descrID=0 --outputVoltage=five\""
      L" --powerConfig=\"PowerManagementConfigCharging --descrID=258 --chargeCurrentLimit=9\""
      L" --powerConfig=\"PowerManagementConfigBiPolar --descrID=1\"");
  ASSERT_EQ(mixed.powerConfigs.size(), 2u);
  EXPECT_EQ(mixed.powerConfigs[0]->GetDescrID(), PowerManagementDescriptorID::Charging);
  EXPECT_EQ(mixed.powerConfigs[1]->GetDescrID(), PowerManagementDescriptorID::BiPolar);
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Unknown configuration type: 3");
  // The failing item leaves two messages: its own, and then the list's, which adds the argument
  // text so that the item can be found.
  EXPECT_EQ(messages[1].rfind("PowerManagementConfigUniPolar exception: ", 0), 0u);
  EXPECT_EQ(messages[2].rfind("exception=PowerManagementConfigUniPolar exception: ", 0), 0u);
  EXPECT_NE(messages[2].find(", for arguments=\"PowerManagementConfigUniPolar --descrID=0"
                             " --outputVoltage=five\""),
            std::string::npos);

  log.Clear();
  const PowerManagementCapabilities caps(
      L"--powerCapability=\"PowerManagementCapabilityBiPolar\""
      L" --powerCapability=\"PowerManagementCapabilityBiPolar --descrID=1 --bitfield=3\"");
  ASSERT_EQ(caps.powerCapabilities.size(), 1u);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unknown capability type: 3"});
  EXPECT_EQ(PowerManagementCapabilities(caps.ToString()).ToString(), caps.ToString());

  test::LogCapture strict(-1);
  // Here the list's own argument lacks a value, so the whole list is refused with an exception
  // instead of losing one item.
  EXPECT_THROW(PowerManagementSettings(L"--powerConfig"), std::runtime_error);
  ASSERT_EQ(strict.Messages().size(), 1u);
  EXPECT_EQ(strict.Messages()[0].rfind("PowerManagementSettings exception: ", 0), 0u);
}

TEST(PowerManagementSettings, CopiesShareItemsAndOversizedItemsAreRefused) {
  PowerManagementSettings a;
  auto bipolar = std::make_shared<PowerManagementConfigBiPolar>();
  a.powerConfigs.push_back(bipolar);
  // Copying the list copies shared pointers, not items. A voltage set through b is therefore
  // visible through a and through the original pointer.
  PowerManagementSettings b = a;
  dynamic_cast<PowerManagementConfigBiPolar&>(*b.powerConfigs[0]).posOutputVoltage = 15;
  EXPECT_EQ(bipolar->posOutputVoltage, 15.0f);

  auto charger = std::make_shared<PowerManagementConfigCharging>();
  // 300 + 5 bytes exceed the 255 that a length byte can state.
  charger->applicationData.assign(300, 1);
  a.powerConfigs.push_back(charger);
  Bytes record(4096, 0);
  ByteWriter w(record.data(), record.size(), 2, "test");
  EXPECT_THROW(a.EncodeInRecord(w, 0), std::runtime_error);
  // The writer started at position 2 and is still there, although the bipolar item ahead of the
  // charger would have fitted. A refused list thus leaves no partial output.
  EXPECT_EQ(w.Position(), 2u);
}

TEST(PowerManagementSettings, MutatedBytesNeverReadOutside) {
  const Bytes settings =
      Join({kCharger, kUniPolar, {0x0B, 0x01, 0x51, 0x41, 0x40, 0, 0, 0xC1, 0x40, 0, 0}});
  const Bytes caps = {0x04, 0x01, 0x45, 0x93, 0x07, 0x02, 0x21, 0x07, 0xD0, 0x01, 0x02};
  test::LogCapture quiet(-3);
  auto stats = test::MutateAndParse(settings, [](const uint8_t* p, size_t n) {
    const PowerManagementSettings s(p, 0, static_cast<uint32_t>(n));
    Bytes record(4096);
    ByteWriter w(record.data(), record.size(), "test");
    // Whatever was read is written again, so the encoder is also exercised with odd but accepted
    // items. An item's length came from one byte, which keeps a re-encoded charger within the
    // 255-byte limit.
    s.EncodeInRecord(w, 0);
  });
  EXPECT_EQ(stats.rejected, 0u);
  stats = test::MutateAndParse(caps, [](const uint8_t* p, size_t n) {
    const PowerManagementCapabilities c(p, 0, static_cast<uint32_t>(n));
    Bytes record(4096);
    ByteWriter w(record.data(), record.size(), "test");
    c.EncodeInRecord(w, 0);
  });
  EXPECT_EQ(stats.rejected, 0u);
}

}  // namespace power_management_settings_test
}  // namespace velmora
