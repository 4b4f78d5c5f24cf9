// The readers of the connection dialog's outside texts: typed numbers and
// the library's Bluetooth keys; every truncation and mutation of valid texts
// reads without a fault and within the readers' promises.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Mutation.h"
#include "wx/connection/ConnectionTexts.h"

namespace velmora::connection_texts_test {

namespace texts = ::connection_texts;

// Signs, blanks and trailing letters are refused, and so is "00000000001", although its value
// would fit. "4294967295" is a valid decimal but too large as hexadecimal. The protocol reader
// prefers decimal, so "12" gives 12, not 0x12.
TEST(ConnectionTexts, NumbersReadStrictlyWithinThirtyTwoBits) {
  const struct {
    const wchar_t* text;
    std::optional<uint32_t> decimal;
    std::optional<uint32_t> hex;
    uint32_t protocolID;
  } cases[] = {
      {L"0xbabe", std::nullopt, 0xBABE, 47806},
      {L"47806", 47806, 0x47806, 47806},
      {L"BABE", std::nullopt, 0xBABE, 47806},
      {L"xyz", std::nullopt, std::nullopt, 47806},
      {L"", std::nullopt, std::nullopt, 47806},
      {L"0x", std::nullopt, std::nullopt, 47806},
      {L"4294967295", 4294967295u, std::nullopt, 4294967295u},
      {L"4294967296", std::nullopt, std::nullopt, 47806},
      {L"00000000001", std::nullopt, std::nullopt, 47806},
      {L"-1", std::nullopt, std::nullopt, 47806},
      {L"+1", std::nullopt, std::nullopt, 47806},
      {L" 1", std::nullopt, std::nullopt, 47806},
      {L"0X1F", std::nullopt, 0x1F, 31},
      {L"0xFFFFFFFF", std::nullopt, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {L"12", 12, 0x12, 12},
  };
  for (const auto& c : cases) {
    // Narrowed character by character for the failure message, which works because the texts are
    // plain ASCII.
    const std::string label(c.text, c.text + std::wcslen(c.text));
    EXPECT_EQ(texts::ParseDecimal(c.text), c.decimal) << label;
    EXPECT_EQ(texts::ParseHex(c.text), c.hex) << label;
    EXPECT_EQ(texts::ParseProtocolID(c.text), c.protocolID) << label;
  }
}

// Mutated texts have no expected value, so the checks are relations that hold for any input.
TEST(ConnectionTexts, MutatedTextsStayWithinTheReadersPromises) {
  for (const std::string valid : {"0x1A2B", "47806", "00:1A:7D:DA:71:13"}) {
    const std::vector<uint8_t> bytes(valid.begin(), valid.end());
    const auto stats = test::MutateAndParse(bytes, [](const uint8_t* data, size_t size) {
      // Each byte becomes one wide character, so values above 127 reach the readers as well.
      const std::wstring text(data, data + size);
      if (const auto d = texts::ParseDecimal(text)) {
        // The number written back may be shorter than the text because of leading zeros, but never
        // longer.
        ASSERT_LE(std::to_wstring(*d).size(), text.size());
        ASSERT_EQ(text.find_first_not_of(L"0123456789"), std::wstring::npos);
      }
      if (texts::IsDeviceAddress(text)) {
        ASSERT_EQ(text.size(), 17u);
        // The colons belong at positions 2, 5, 8, 11 and 14, with the pairs starting at 0, 3 and
        // so on up to 15.
        for (size_t i = 2; i < 17; i += 3) ASSERT_EQ(text[i], L':');
        // Exactly the hexadecimal pairs read back.
        for (size_t i = 0; i < 17; i += 3) ASSERT_TRUE(texts::ParseHex(text.substr(i, 2)));
      }
      const uint32_t id = texts::ParseProtocolID(text);
      // The default is required only when both readers refuse the text.
      if (!texts::ParseDecimal(text) && !texts::ParseHex(text)) {
        ASSERT_EQ(id, 0xBABEu);
      }
    });
    EXPECT_EQ(stats.rejected, 0u) << valid;
    // A lower limit on the runs, so the test cannot pass by trying next to nothing.
    EXPECT_GT(stats.runs, 2000u);
  }
}

// Position matters as well as number: "0:01A:7D:DA:71:13" has 17 characters and five colons, but
// the first colon comes one place too early.
TEST(ConnectionTexts, DeviceAddressesHaveSixPairsAndFiveColons) {
  const struct {
    const wchar_t* key;
    bool address;
  } cases[] = {
      {L"00:1A:7D:DA:71:13", true},
      {L"00:1a:7d:da:71:13", true},
      {L"00-1A-7D-DA-71-13", false},
      {L"001A7DDA7113", false},
      {L"com7", false},
      {L"00:1A:7D:DA:71:1", false},
      {L"00:1A:7D:DA:71:133", false},
      {L"0:01A:7D:DA:71:13", false},
      {L"00:1A:7D:DA:71:1G", false},
      {L"::::::::::::::::", false},
  };
  for (const auto& c : cases) EXPECT_EQ(texts::IsDeviceAddress(c.key), c.address);
}

}  // namespace velmora::connection_texts_test
