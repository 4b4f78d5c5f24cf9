// The channel layout record.

#include <gtest/gtest.h>

#include <cmath>

#include "data/config/ConfigChannel.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace channel_test {

// Covers the channel layout record: its size in bytes, its defaults, its text form and equality.
// Size takes the disabled axes from the value count, multiplies by the word size in bits and
// rounds up to bytes, so 3 values of 12 bits need 5. IMAConfig adds one byte, even with no values
// left. The text tests rely on equality for their round trips.
TEST(Channel, Size) {
  struct Row {
    uint8_t wordSize, nValues;
    ConfigType type;
    uint8_t sensorID, disabled;
    int32_t size;
  };
  const Row rows[] = {
      {16, 3, ConfigType::AccelConfigExt, 0, 2, 4},
      {16, 3, ConfigType::IMAConfig, 0, 2, 5},
      {12, 3, ConfigType::TripleAxisConfig, 0, 0, 5},
      {0, 10, ConfigType::OtherAxisConfig, 2, 0, 10},
      {0, 10, ConfigType::OtherAxisConfig, 1, 0, 0},
      {16, 3, ConfigType::TripleAxisConfig, 0, 0x80, 4},  // bit 7 counts below 8 values
      {16, 2, ConfigType::TripleAxisConfig, 0, 0xFF, 0},  // more left out than present
      {16, 0, ConfigType::IMAConfig, 0, 0x07, 1},
  };
  for (const Row& r : rows) {
    Channel c(r.wordSize, r.nValues, r.type, 0, r.sensorID, r.disabled);
    EXPECT_EQ(c.Size(), r.size) << int(r.wordSize) << "/" << int(r.nValues) << "/"
                                << int(r.disabled);
  }
}

TEST(Channel, PlainDefaultsAndText) {
  const Channel c;
  EXPECT_EQ(c.configType, ConfigType::None);
  EXPECT_TRUE(c.conversionFactors.empty());
  const std::wstring t = c.ToString();
  EXPECT_EQ(t,
            L"Channel --wordSize=16 --nValues=0 --configType=255 --instanceMask=0 --sensorID=0 "
            L"--disabledAxes=0 --modulo=1 --dataType=0 --fixedPointQ=11 --conversionFactors=\"\"");
  EXPECT_EQ(Channel(t), c);
  // The lone argument is the word size, so there are no values and no factors.
  EXPECT_EQ(Channel(3).conversionFactors.size(), 0u);
  EXPECT_EQ(Channel(16, 3).conversionFactors, std::vector<double>(3, 1.0));
}

TEST(Channel, FromText) {
  const Channel a(L"Channel --nValues=3 --conversionFactors=\"0.5\"");
  EXPECT_EQ(a.configType, ConfigType::Custom);
  // Missing factors are filled with 1.0 up to the value count, but surplus ones are kept, as the
  // next case shows.
  EXPECT_EQ(a.conversionFactors, (std::vector<double>{0.5, 1.0, 1.0}));
  const Channel b(L"--nValues=2 --conversionFactors=\"1,2,3,4\"");
  EXPECT_EQ(b.conversionFactors.size(), 4u);
  const Channel d(L"");
  EXPECT_EQ(d.nValues, 1);
  EXPECT_EQ(d.conversionFactors, std::vector<double>{1.0});
  // Word size wraps to one byte (300 - 256 = 44), modulo keeps its full value, and a factor that
  // is no number becomes 0 without an error.
  const Channel w(L"--wordSize=300 --modulo=70000 --conversionFactors=\"x,0.25\" --nValues=2");
  EXPECT_EQ(w.wordSize, 44);
  EXPECT_EQ(w.modulo, 70000u);
  EXPECT_EQ(w.conversionFactors, (std::vector<double>{0.0, 0.25}));
  const Channel r(w.ToString());
  EXPECT_EQ(r, w);
  LogCapture log(-1);
  EXPECT_THROW(Channel(L"--nValues=lots"), std::runtime_error);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("Channel exception: ", 0), 0u);
}

TEST(Channel, Equality) {
  Channel a(16, 3, ConfigType::TripleAxisConfig);
  Channel b = a;
  EXPECT_EQ(a, b);
  b.modulo = 2;
  EXPECT_FALSE(a == b);
  b = a;
  b.conversionFactors.push_back(1.0);
  EXPECT_FALSE(a == b);
  a.conversionFactors[0] = std::nan("");
  b = a;
  // NaN never equals itself, so even an exact copy compares unequal.
  EXPECT_FALSE(a == b);
  EXPECT_EQ(Channel(), Channel());
}

}  // namespace channel_test
}  // namespace velmora::test
