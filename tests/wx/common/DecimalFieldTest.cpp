// The number reader of the node dialogs' text fields: what it reads from
// typed texts, where it saturates, how callers' cuts to a field's width come
// out, and that no mutation of a typed number reads outside the limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Mutation.h"
#include "wx/common/DecimalField.h"

namespace velmora::decimal_field_test {

TEST(DecimalField, ReadsAsTheDecimalConversionDoesAndSaturates) {
  const struct {
    const wchar_t* text;
    int64_t high;
    int64_t value;
  } cases[] = {
      {L"", kDecimalFieldHigh, 0},
      {L"   ", kDecimalFieldHigh, 0},
      {L"abc", kDecimalFieldHigh, 0},
      {L"0xFFF8", kDecimalFieldHigh, 0},  // hexadecimal is not read: the 0 only
      {L"12ab", kDecimalFieldHigh, 12},
      {L" \t\n\v\f\r42", kDecimalFieldHigh, 42},
      {L"+5", kDecimalFieldHigh, 5},
      {L"-7x", kDecimalFieldHigh, -7},
      {L"- 5", kDecimalFieldHigh, 0},
      {L"-", kDecimalFieldHigh, 0},
      {L"4 2", kDecimalFieldHigh, 4},
      {L"2147483647", kDecimalFieldHigh, 2147483647},
      {L"2147483648", kDecimalFieldHigh, 2147483647},
      {L"-2147483648", kDecimalFieldHigh, -2147483648LL},
      {L"-2147483649", kDecimalFieldHigh, -2147483648LL},
      {L"99999999999999999999999999", kDecimalFieldHigh, 2147483647},
      {L"-99999999999999999999999999", kDecimalFieldHigh, -2147483648LL},
      {L"4000000000", kDecimalFieldHighUnsigned, 4000000000LL},
      {L"4294967295", kDecimalFieldHighUnsigned, 4294967295LL},
      {L"4294967296", kDecimalFieldHighUnsigned, 4294967295LL},
      {L"-1", kDecimalFieldHighUnsigned, -1},
      {L"\u0663", kDecimalFieldHigh, 0},   // a digit of another script is no digit here
      {L"\u00a07", kDecimalFieldHigh, 0},  // nor a no-break space a blank
  };
  for (const auto& c : cases) {
    const std::wstring text(c.text);
    EXPECT_EQ(ReadDecimalField(text, kDecimalFieldLow, c.high), c.value)
        << std::string(text.begin(), text.end());
  }
}

TEST(DecimalField, CutsToAFieldWidthInTwosComplement) {
  const struct {
    const wchar_t* text;
    int64_t high;
    uint32_t cut;
    int bits;
  } cases[] = {
      {L"300", kDecimalFieldHigh, 44, 8},
      {L"-1", kDecimalFieldHigh, 0xFF, 8},
      {L"-1", kDecimalFieldHigh, 0xFFFF, 16},
      {L"65528", kDecimalFieldHigh, 0xFFF8, 16},
      {L"-1", kDecimalFieldHighUnsigned, 0xFFFFFFFFu, 32},
      {L"4000000000", kDecimalFieldHighUnsigned, 4000000000u, 32},
      // Read as a signed field, a large time would be 2038-01-19 03:14:07.
      {L"4000000000", kDecimalFieldHigh, 2147483647u, 32},
      {L"99999999999", kDecimalFieldHighUnsigned, 0xFFFFFFFFu, 32},
      {L"-2147483649", kDecimalFieldHighUnsigned, 0x80000000u, 32},
  };
  for (const auto& c : cases) {
    const int64_t value = ReadDecimalField(c.text, kDecimalFieldLow, c.high);
    const uint64_t mask = (uint64_t{1} << c.bits) - 1;
    EXPECT_EQ(static_cast<uint64_t>(value) & mask, c.cut)
        << std::string(c.text, c.text + std::wcslen(c.text)) << " " << c.bits;
  }
}

TEST(DecimalField, MutatedNumbersReadWithinTheLimits) {
  for (const std::string valid : {"  -2147483648", "+4294967295xyz", "12345678901234567890"}) {
    const std::vector<uint8_t> bytes(valid.begin(), valid.end());
    const auto stats = test::MutateAndParse(bytes, [](const uint8_t* data, size_t size) {
      const std::wstring text(data, data + size);
      const int64_t narrow = ReadDecimalField(text);
      ASSERT_GE(narrow, kDecimalFieldLow);
      ASSERT_LE(narrow, kDecimalFieldHigh);
      const int64_t wide = ReadDecimalField(text, kDecimalFieldLow, kDecimalFieldHighUnsigned);
      ASSERT_GE(wide, kDecimalFieldLow);
      ASSERT_LE(wide, kDecimalFieldHighUnsigned);
      // The narrower range is the wider one's value, clamped.
      ASSERT_EQ(narrow, std::min(wide, kDecimalFieldHigh));
    });
    EXPECT_EQ(stats.rejected, 0u) << valid;
    EXPECT_GT(stats.runs, 2000u);
  }
}

}  // namespace velmora::decimal_field_test
