#include "wx/convert/CreateDateText.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/Mutation.h"

namespace velmora::create_date_text_test {

// While typing the date must fit 32 bits unsigned (a sign allowed, as the C
// library reads it); Apply stores any signed 64-bit number.
TEST(CreateDateText, TheDateIsCheckedWhileTypingAndStoredByApply) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    const char* text;
    bool typed;
    std::optional<int64_t> stored;
  } cases[] = {
      {"5000000000", false, 5000000000},
      {"-5", true, -5},
      {"12ab", false, std::nullopt},
      {"", false, std::nullopt},
      {"1700000000", true, 1700000000},
      {"  42", true, 42},
      {"42 ", false, std::nullopt},
      {"+7", true, 7},
      {"-", false, std::nullopt},
      {"4294967295", true, 4294967295},
      {"4294967296", false, 4294967296},
      {"-4294967295", true, -4294967295},
      {"9223372036854775807", false, kMax},
      {"9223372036854775808", false, std::nullopt},
      {"-9223372036854775808", false, kMin},
      {"-9223372036854775809", false, std::nullopt},
      {"1.5", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTypedCreateDate(c.text), c.typed) << '"' << c.text << '"';
    EXPECT_EQ(ParseCreateDate(c.text), c.stored) << '"' << c.text << '"';
  }
}

// Any text a user may type or paste: the readers return; a typed date is
// one Apply stores, with its sign; the stored date reads back from its
// decimal form.
TEST(CreateDateText, NoMutationOfATypedDateBreaksTheReaders) {
  const std::string valid = " -1700000000";
  const test::MutationStats stats = test::MutateAndParse(
      std::vector<uint8_t>(valid.begin(), valid.end()), [](const uint8_t* data, size_t size) {
        const wxString text = wxString::From8BitData(reinterpret_cast<const char*>(data), size);
        const std::optional<int64_t> stored = ParseCreateDate(text);
        if (IsTypedCreateDate(text)) {
          ASSERT_TRUE(stored.has_value()) << text;
          EXPECT_LE(*stored < 0 ? -*stored : *stored, int64_t{4294967295}) << text;
        }
        if (stored) {
          EXPECT_EQ(ParseCreateDate(wxString::Format("%lld", static_cast<long long>(*stored))),
                    stored)
              << text;
        }
      });
  EXPECT_GT(stats.accepted, 0u);
}

}  // namespace velmora::create_date_text_test
