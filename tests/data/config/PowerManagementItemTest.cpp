/*
 * Checks single power management items, three configuration kinds and three capability kinds, in
 * their byte and text forms. Tests typically build an item from literal bytes or text, compare its
 * fields, then encode it again and compare the bytes. In the byte form, byte 0 is the length, byte
 * 1 the kind, and byte 2 holds the instance in its top three bits. The two sources fail
 * differently: text that does not parse throws and is logged, while bytes that are too short leave
 * the defaults in place. A LogCapture has to exist before the item is built for its messages to be
 * compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/Utils.h"
#include "data/config/PowerManagementCapability.h"
#include "data/config/PowerManagementConfig.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace power_management_item_test {

using test::BytesOf;

using Bytes = std::vector<uint8_t>;

// Narrows the wide item text so that it can be compared with string literals and printed on
// failure.
std::string N(const std::wstring& s) { return utils::wstr2str(s); }
unsigned Len(const Bytes& b) { return static_cast<unsigned>(b.size()); }

// ---------------------------------------------------------------------------
// Configuration items

TEST(PowerManagementConfigItems, GoldenBytesReadAndWrittenBack) {
  // Byte 2 is 0x23: instance 1 in the top three bits (0x20) and both supply flags in bits 1-0. The
  // voltage is a big-endian float, 0x40A00000 = 5.0.
  const Bytes unipolar = {0x07, 0x00, 0x23, 0x40, 0xA0, 0x00, 0x00};
  const PowerManagementConfigUniPolar u(unipolar.data(), Len(unipolar));
  EXPECT_EQ(u.instance, 1);
  EXPECT_TRUE(u.enableSupply);
  EXPECT_TRUE(u.useSupplyOnDemand);
  EXPECT_EQ(u.dropoutVoltage, 0);
  EXPECT_EQ(u.outputVoltage, 5.0f);
  EXPECT_EQ(BytesOf(u), unipolar);

  // 0x51 is instance 2 (0x40), dropout 2 in bits 4-3 (0x10) and the enable flag. The two voltages
  // differ in the sign bit alone: 0x41400000 is 12 and 0xC1400000 is -12.
  const Bytes bipolar = {0x0B, 0x01, 0x51, 0x41, 0x40, 0x00, 0x00, 0xC1, 0x40, 0x00, 0x00};
  const PowerManagementConfigBiPolar b(bipolar.data(), Len(bipolar));
  EXPECT_EQ(b.instance, 2);
  EXPECT_EQ(b.dropoutVoltage, 2);
  EXPECT_TRUE(b.enableSupply);
  EXPECT_FALSE(b.useSupplyOnDemand);
  EXPECT_EQ(b.posOutputVoltage, 12.0f);
  EXPECT_EQ(b.negOutputVoltage, -12.0f);
  EXPECT_EQ(BytesOf(b), bipolar);

  // A charger has five fixed bytes, ending in the big-endian current 0x01F4 = 500. What follows up
  // to the length is application data, here two bytes.
  const Bytes charger = {0x07, 0x02, 0x43, 0x01, 0xF4, 0xAA, 0x55};
  const PowerManagementConfigCharging c(charger.data(), Len(charger));
  EXPECT_EQ(c.instance, 2);
  EXPECT_TRUE(c.enableCharger);
  EXPECT_TRUE(c.enableTemperatureCompensation);
  EXPECT_EQ(c.chargeCurrentLimit, 500);
  EXPECT_EQ(c.applicationData, (Bytes{0xAA, 0x55}));
  EXPECT_EQ(c.GetLength(), 7u);
  EXPECT_EQ(BytesOf(c), charger);
  // Application data prints as a half-open index range followed by the hex digits, so the count
  // can be read from the text.
  const std::string text = N(c.ToString());
  EXPECT_NE(text.find(" --chargeCurrentLimit=500 --applicationData='[0,2) AA55'"),
            std::string::npos)
      << text;

  // The length byte still says 7, but just the five fixed bytes are passed in. The item is read
  // with empty application data and encodes as 5 bytes.
  const PowerManagementConfigCharging bare(charger.data(), 5);
  EXPECT_TRUE(bare.applicationData.empty());
  EXPECT_EQ(BytesOf(bare).size(), 5u);
}

TEST(PowerManagementConfigItems, DefaultUnipolar) {
  const PowerManagementConfigUniPolar u;
  EXPECT_EQ(BytesOf(u), (Bytes{0x07, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(N(u.ToString()),
            "PowerManagementConfigUniPolar --descrLength=7 --descrID=0 --instance=0"
            " --enableSupply=false --useSupplyOnDemand=false --dropoutVoltage=0"
            " --outputVoltage=0");
}

TEST(PowerManagementConfigItems, LengthByteIsTheKindsOwn) {
  // A longer item keeps its stated length in the field, but writes and
  // prints its own.
  const Bytes nine = {0x09, 0x00, 0x23, 0x40, 0xA0, 0x00, 0x00, 0xEE, 0xEE};
  // The length of 9 covers two extra 0xEE bytes, which are dropped when the item is written. A
  // list reader needs the stated length to find the next item, so both lengths matter.
  const PowerManagementConfigUniPolar u(nine.data(), Len(nine));
  EXPECT_EQ(u.descrLength, 9);
  EXPECT_EQ(BytesOf(u), (Bytes{0x07, 0x00, 0x23, 0x40, 0xA0, 0x00, 0x00}));
  EXPECT_NE(N(u.ToString()).find("--descrLength=7 "), std::string::npos);
}

TEST(PowerManagementConfigItems, ValuesAreCutToTheirBits) {
  // Instance 9 is binary 1001 and keeps its low three bits, 1; dropout 5 is 101 and keeps its low
  // two, 1. The values are cut, not refused, and cannot spill into neighbouring bits.
  const PowerManagementConfigUniPolar u(
      L"PowerManagementConfigUniPolar --instance=9 --dropoutVoltage=5 --descrID=0");
  const Bytes bytes = BytesOf(u);
  EXPECT_EQ(bytes[2], 0x20 | (1 << 3));  // instance 1, dropout 1
  const PowerManagementConfigCharging c(L"--chargeCurrentLimit=70000");
  // The field is 16 bits wide, so 70000 has already become 4464 after parsing, before anything is
  // encoded.
  EXPECT_EQ(c.chargeCurrentLimit, 70000 - 65536);
}

TEST(PowerManagementConfigItems, DescrIDFromTextDefaultsToTheKind) {
  // Without a descrID in the text, each concrete class fills in its own kind. The leading word has
  // no influence: an empty text and an "x" work as well.
  EXPECT_EQ(BytesOf(PowerManagementConfigUniPolar(L"PowerManagementConfigUniPolar"))[1], 0);
  EXPECT_EQ(BytesOf(PowerManagementConfigBiPolar(L""))[1], 1);
  EXPECT_EQ(BytesOf(PowerManagementConfigCharging(L"x --enableCharger=true"))[1], 2);
  // The probe still reports "no kind", and an explicit descrID is kept.
  EXPECT_EQ(PowerManagementConfig(L"PowerManagementConfigUniPolar").GetDescrID(),
            PowerManagementDescriptorID::None);
  // 258 is 0x102, and its low byte 2 means Charging. A kind stated in the text wins over the kind
  // of the class that parses it.
  EXPECT_EQ(PowerManagementConfigUniPolar(L"--descrID=258").GetDescrID(),
            PowerManagementDescriptorID::Charging);
}

TEST(PowerManagementConfigItems, ApplicationDataText) {
  // The parser takes a 0x prefix, quotes, a leading range and spaces between digits. An odd number
  // of digits gets a zero in front: "abc" is read as 0x0A, 0xBC.
  const struct {
    const wchar_t* value;
    Bytes bytes;
  } rows[] = {
      {L"0xAA55", {0xAA, 0x55}},
      {L"'[0,2) AA 55'", {0xAA, 0x55}},
      {L"''", {}},
      {L"abc", {0x0A, 0xBC}},
  };
  for (const auto& row : rows) {
    const PowerManagementConfigCharging c(std::wstring(L"--applicationData=") + row.value);
    EXPECT_EQ(c.applicationData, row.bytes) << N(row.value);
  }
}

TEST(PowerManagementConfigItems, TextRoundTrip) {
  PowerManagementConfigBiPolar b;
  b.instance = 5;
  b.enableSupply = true;
  b.dropoutVoltage = 3;
  b.posOutputVoltage = 12.5f;
  // This value has no exact binary form, so the byte comparison below holds only if the text
  // carries enough digits to restore the same float.
  b.negOutputVoltage = -1.25e-3f;
  const PowerManagementConfigBiPolar rb(b.ToString());
  EXPECT_EQ(rb.ToString(), b.ToString());
  // The length is the kind's own: three leading bytes plus two floats of four bytes.
  EXPECT_EQ(rb.descrLength, 11);
  EXPECT_EQ(BytesOf(rb), BytesOf(b));

  PowerManagementConfigCharging c;
  // Instance 7 and current 65535 are the largest values their three and sixteen bits can hold.
  c.instance = 7;
  c.chargeCurrentLimit = 65535;
  c.applicationData = {0, 1, 2, 3, 4, 0xFF};
  const PowerManagementConfigCharging rc(c.ToString());
  EXPECT_EQ(rc.applicationData, c.applicationData);
  EXPECT_EQ(BytesOf(rc), BytesOf(c));
}

TEST(PowerManagementConfigItems, OversizedChargerIsRefused) {
  PowerManagementConfigCharging c;
  // 5 fixed bytes + 250 = 255, the largest length that fits into the length byte. One more byte
  // makes 256, which would be stored as 0 if it were not refused.
  c.applicationData.assign(250, 0x11);
  EXPECT_EQ(BytesOf(c).size(), 255u);
  EXPECT_EQ(BytesOf(c)[0], 255);
  c.applicationData.push_back(0x22);
  Bytes out;
  ByteWriter w(out, "test");
  EXPECT_THROW(c.Encode(w), std::runtime_error);
  // The size is refused before anything reaches the buffer, so no partial item is left behind.
  EXPECT_TRUE(out.empty());
}

TEST(PowerManagementConfigItems, MalformedTextFailsUnderTheFailingLevel) {
  test::LogCapture log(-1);
  // The prefix names the class whose part of the text failed. A bad descrID is a field of the
  // common base and is reported under PowerManagementConfig, although a bipolar item is being
  // built.
  const struct {
    std::function<void()> build;
    const char* prefix;
  } rows[] = {
      {[] { PowerManagementConfigBiPolar b(L"--posOutputVoltage=high"); },
       "PowerManagementConfigBiPolar exception: "},
      {[] { PowerManagementConfigBiPolar b(L"--descrID=one"); },
       "PowerManagementConfig exception: "},
      {[] { PowerManagementConfigCharging c(L"--enableCharger=perhaps"); },
       "PowerManagementConfigCharging exception: "},
  };
  for (const auto& row : rows) {
    // Without this, messages from earlier rows would remain and the comparison with exactly one
    // entry would fail.
    log.Clear();
    try {
      row.build();
      ADD_FAILURE() << row.prefix;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(row.prefix, 0), 0u) << e.what();
      // The logged line and the exception text must be identical, and the failure must be logged
      // once.
      EXPECT_EQ(log.Messages(), std::vector<std::string>{e.what()});
    }
  }
}

TEST(PowerManagementConfigItems, ShortBytes) {
  const Bytes two = {0x07, 0x01};
  // Two bytes are too few for an item header. The probe reports no kind and length 0, even though
  // byte 1 is present and names one.
  const PowerManagementConfig probe(two.data(), 2);
  EXPECT_EQ(probe.GetDescrID(), PowerManagementDescriptorID::None);
  EXPECT_EQ(probe.GetLength(), 0u);
  test::LogCapture log;
  const Bytes five = {0x07, 0x00, 0x03, 0x40, 0xA0};
  // Byte 2 is present and would set both supply flags. They stay false because the length, 5
  // against the required 7, is checked before fields are taken over.
  const PowerManagementConfigUniPolar u(five.data(), 5);
  EXPECT_FALSE(u.enableSupply);  // not half read
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"_descrLength < descrLength: 5 < 7"});
}

// ---------------------------------------------------------------------------
// Capability items

TEST(PowerManagementCapabilityItems, GoldenBytesReadAndWrittenBack) {
  // 0x45 is instance 2 (0x40) with hardware ID 5 in the low five bits. 0x93 packs the bitfield 9
  // into the upper half and the application ID 3 into the lower.
  const Bytes bipolar = {0x04, 0x01, 0x45, 0x93};
  const PowerManagementCapabilityBiPolar b(bipolar.data(), Len(bipolar));
  EXPECT_EQ(b.instance, 2);
  EXPECT_EQ(b.hardwareID, 5);
  EXPECT_EQ(b.bitfield, 9);
  EXPECT_EQ(b.applicationID, 3);
  EXPECT_EQ(BytesOf(b), bipolar);

  EXPECT_EQ(BytesOf(PowerManagementCapabilityUniPolar()), (Bytes{0x04, 0, 0, 0}));

  const Bytes charger = {0x07, 0x02, 0x21, 0x07, 0xD0, 0x01, 0x02};
  const PowerManagementCapabilityCharging c(charger.data(), Len(charger));
  EXPECT_EQ(c.instance, 1);
  EXPECT_EQ(c.hardwareID, 1);
  EXPECT_EQ(c.maxChargeCurrent, 2000);
  EXPECT_EQ(c.applicationData, (Bytes{0x01, 0x02}));
  EXPECT_EQ(BytesOf(c), charger);
}

TEST(PowerManagementCapabilityItems, TextValuesCutToTheirBits) {
  const PowerManagementCapabilityUniPolar u(
      L"PowerManagementCapabilityUniPolar --hardwareID=33 --bitfield=17 --applicationID=18");
  // Hardware ID 33 keeps five bits and becomes 1. Bitfield 17 and application ID 18 keep four bits
  // each, 1 and 2, which together give 0x12.
  EXPECT_EQ(BytesOf(u), (Bytes{0x04, 0x00, 0x01, 0x12}));
  EXPECT_EQ(BytesOf(PowerManagementCapabilityCharging(L"PowerManagementCapabilityCharging")).size(),
            5u);
  // Without "descrID" every kind writes its own kind into byte 1.
  EXPECT_EQ(BytesOf(PowerManagementCapabilityUniPolar(L"x"))[1], 0);
  EXPECT_EQ(BytesOf(PowerManagementCapabilityBiPolar(L""))[1], 1);  // its own kind
  EXPECT_EQ(BytesOf(PowerManagementCapabilityCharging(L"x --maxChargeCurrent=5"))[1], 2);
  // The base class has no kind of its own to fall back on, so it reports None. That lets a caller
  // notice that the text named no kind.
  EXPECT_EQ(PowerManagementCapability(L"").GetDescrID(), PowerManagementDescriptorID::None);
}

TEST(PowerManagementCapabilityItems, TextRoundTrip) {
  PowerManagementCapabilityBiPolar b;
  b.instance = 3;
  b.hardwareID = 31;
  b.bitfield = 15;
  b.applicationID = 1;
  EXPECT_EQ(N(b.ToString()),
            "PowerManagementCapabilityBiPolar --descrLength=4 --descrID=1 --instance=3"
            " --hardwareID=31 --bitfield=15 --applicationID=1");
  const PowerManagementCapabilityBiPolar rb(b.ToString());
  EXPECT_EQ(rb.descrLength, 4);
  EXPECT_EQ(BytesOf(rb), BytesOf(b));

  PowerManagementCapabilityCharging c;
  c.maxChargeCurrent = 1234;
  c.applicationData = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
  // Length 10 is five fixed bytes plus five of data. The hex digits are grouped by four bytes, so
  // the parser has to skip the space when the text is read back.
  EXPECT_EQ(N(c.ToString()),
            "PowerManagementCapabilityCharging --descrLength=10 --descrID=2 --instance=0"
            " --hardwareID=0 --maxChargeCurrent=1234 --applicationData='[0,5) DEADBEEF 01'");
  EXPECT_EQ(BytesOf(PowerManagementCapabilityCharging(c.ToString())), BytesOf(c));

  test::LogCapture log(-1);
  EXPECT_THROW(PowerManagementCapabilityUniPolar(L"--bitfield=x"), std::runtime_error);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("PowerManagementCapabilityUniPolar exception: ", 0), 0u);
}

TEST(PowerManagementItems, MutatedBytesNeverReadOutside) {
  PowerManagementConfigCharging charger;
  charger.applicationData = {1, 2, 3};
  test::LogCapture quiet(-3);
  for (const Bytes& valid : {BytesOf(PowerManagementConfigBiPolar()), BytesOf(charger),
                             BytesOf(PowerManagementCapabilityCharging())}) {
    // Every buffer goes to all six constructors, whatever its kind byte says, so a class also
    // meets items of other kinds and lengths.
    const auto stats = test::MutateAndParse(valid, [](const uint8_t* p, size_t n) {
      const auto len = static_cast<unsigned>(n);
      PowerManagementConfigUniPolar a(p, len);
      PowerManagementConfigBiPolar b(p, len);
      PowerManagementConfigCharging c(p, len);
      PowerManagementCapabilityUniPolar d(p, len);
      PowerManagementCapabilityBiPolar e(p, len);
      PowerManagementCapabilityCharging f(p, len);
    });
    // Malformed bytes must not throw here; a short item is reported through the log and keeps its
    // defaults.
    EXPECT_EQ(stats.rejected, 0u);
  }
}

}  // namespace power_management_item_test
}  // namespace velmora
