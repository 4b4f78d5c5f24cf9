#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "io/BLESerialService.h"
#include "io/platform/BLEBackend.h"
#include "support/Mutation.h"

namespace velmora::platform {
namespace ble_uuid_test {

TEST(BLEUuidTest, StoresTheFirstThreeGroupsLittleEndianAsAGuidRecord) {
  const BLEUuid uuid = BLEUuid::Parse("DA2B84F1-6279-48DE-BDC0-AFBEA0226079");
  const std::array<uint8_t, 16> expected = {0xF1, 0x84, 0x2B, 0xDA, 0x79, 0x62, 0xDE, 0x48,
                                            0xBD, 0xC0, 0xAF, 0xBE, 0xA0, 0x22, 0x60, 0x79};
  EXPECT_EQ(uuid.bytes, expected);
  EXPECT_EQ(uuid.ToString(), "DA2B84F1-6279-48DE-BDC0-AFBEA0226079");
  // BlueZ writes identifiers in lower case: the same identifier.
  EXPECT_EQ(BLEUuid::Parse("da2b84f1-6279-48de-bdc0-afbea0226079"), uuid);
  EXPECT_EQ(uuid, ble::kSerialService);
  EXPECT_FALSE(ble::kTxChar == ble::kRtsChar);
}

TEST(BLEUuidTest, RefusesEveryOtherForm) {
  const char* bad[] = {
      "",
      "DA2B84F1627948DEBDC0AFBEA0226079",        // no dashes
      "{DA2B84F1-6279-48DE-BDC0-AFBEA0226079}",  // braces
      "DA2B84F1-6279-48DE-BDC0-AFBEA022607",     // one digit short
      "DA2B84F1-6279-48DE-BDC0-AFBEA02260790",   // one digit long
      "DA2B84F16-279-48DE-BDC0-AFBEA0226079",    // dash moved
      "DA2B84F1-6279-48DE-BDC0-AFBEA02260G9",    // not a digit
      "DA2B84F1-6279-48DE-BDC0-AFBEA0226 79",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(BLEUuid::Parse(text), std::runtime_error);
  }
}

TEST(BLEUuidTest, MutatedTextIsReadOrRefusedAndReadTextRoundTrips) {
  const std::string valid = "fdd6b4d3-046d-4330-bdec-1fd0c90cb43b";
  const auto stats = test::MutateAndParse(
      std::vector<uint8_t>(valid.begin(), valid.end()), [](const uint8_t* data, size_t size) {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        const BLEUuid uuid = BLEUuid::Parse(text);
        // Whatever is read writes back as the same identifier.
        if (!(BLEUuid::Parse(uuid.ToString()) == uuid)) throw std::logic_error("round trip");
      });
  EXPECT_GT(stats.accepted, 0u);
  EXPECT_GT(stats.rejected, 0u);
}

}  // namespace ble_uuid_test
}  // namespace velmora::platform
