/*
 * Checks the text helpers in utils: splitting a line into tokens, quoting a value so that the
 * split gives it back, making text fit for a log line, and a range check with its message.
 * Escaping and splitting are tested as a pair, since a value has to survive being nested in a
 * further quoted record. The rest is largely tables of input and expected output, run in a loop.
 */
#include "data/RecordText.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/LogCapture.h"

namespace velmora {
namespace text_form_test {

using Tokens = std::vector<std::wstring>;

// Two rules are easy to break. An option with an empty quoted value yields no token, and double
// quotes around a whole token do not hold it together as they do after --inner=, so "a b" is split
// in two.
TEST(SplitCommandLine, FollowsTheQuotingRules) {
  struct Case {
    std::wstring text;
    Tokens tokens;
  };
  const Case cases[] = {
      {L"AccelConfig --hardwareType=1 --hardwareRate1=19",
       {L"AccelConfig", L"--hardwareType=1", L"--hardwareRate1=19"}},
      {L"--name='a b'", {L"--name=a b"}},
      {L"--name='it\\'s'", {L"--name=it's"}},
      {L"--name=''", {}},
      {L"--name='' --x=1", {L"--x=1"}},
      {L"\"a b\"", {L"a", L"b"}},
      {L"a\\ b", {L"a", L"b"}},
      {L"  a    b  ", {L"a", L"b"}},
      {L"", {}},
      // A nested record: one token, outer quotes gone, inner quotes kept.
      {L"Outer --inner=\"Inner --s='x y' --deep=\"Deep --a=1\"\" --z=2",
       {L"Outer", L"--inner=Inner --s='x y' --deep=\"Deep --a=1\"", L"--z=2"}},
      // Inside double quotes a backslash is kept for the nested record's own split.
      {L"--n=\"A --t='a\\'b'\"", {L"--n=A --t='a\\'b'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(utils::splitCommandLine(c.text, L' '), c.tokens);
  }
}

TEST(SplitCommandLine, OtherSeparators) {
  EXPECT_EQ(utils::splitCommandLine(L"1.2..3", L'.'), (Tokens{L"1", L"2", L"3"}));
}

TEST(EscapeVmString, QuotesAndRoundTripsThroughTheSplit) {
  const std::wstring raw = L"a'b\"c\\d";
  const std::wstring escaped = utils::escapeVmString(raw);
  EXPECT_EQ(escaped, L"'a\\'b\\\"c\\\\d'");
  EXPECT_EQ(utils::escapeVmString(L""), L"''");
  EXPECT_EQ(utils::splitCommandLine(L"--t=" + escaped, L' '), (Tokens{L"--t=" + raw}));
  // Nested one level deeper it still comes back whole.
  const std::wstring nested = L"Outer --n=\"Inner --t=" + escaped + L"\"";
  // Inside the double quotes the first split keeps the backslashes, so the escaped quote does not
  // end the value and the second split can undo the escapes.
  const Tokens outer = utils::splitCommandLine(nested, L' ');
  ASSERT_EQ(outer.size(), 2u);
  // substr(4) drops the four characters of --n= and leaves the nested record.
  const Tokens inner = utils::splitCommandLine(outer[1].substr(4), L' ');
  EXPECT_EQ(inner, (Tokens{L"Inner", L"--t=" + raw}));

  // Values made of characters that need escaping only are not the empty value.
  for (const std::wstring value : {L"'", L"\"", L"\\", L"''", L"\\'\""}) {
    SCOPED_TRACE(std::string(value.begin(), value.end()));
    EXPECT_EQ(utils::splitCommandLine(L"X --t=" + utils::escapeVmString(value), L' '),
              (Tokens{L"X", L"--t=" + value}));
  }
}

// The cap applies to the text before escaping, and the three dots come on top: abcdef with cap 4
// gives seven characters.
TEST(TextForLog, EscapesControlCharactersAndCapsTheLength) {
  const struct {
    std::wstring in;
    size_t cap;
    std::wstring out;
  } rows[] = {
      {L"plain 'text' \\ \"quoted\"", 256, L"plain 'text' \\ \"quoted\""},
      {L"a\nb\rc\td", 256, L"a\\nb\\rc\\td"},
      {std::wstring(L"\x01\x1F\x7F\x85") + L"\u00E9", 256, L"\\x01\\x1F\\x7F\\x85\u00E9"},
      {L"abcdef", 4, L"abcd..."},
      {L"abcd", 4, L"abcd"},
      {L"", 4, L""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(utils::textForLog(row.in, row.cap), row.out);
  }
  EXPECT_EQ(utils::textForLog(std::string("x\ny")), L"x\\ny");
  EXPECT_EQ(utils::textForLog(std::wstring(1000, L'z')).size(), 256u + 3);
}

// Limits are printed rounded, so 15.999999 shows as 16. NaN comes back without an error, because
// comparisons with it are false.
TEST(CheckRange, MessageNamesValueAndLimits) {
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {[] { utils::checkRange<uint32_t>(4, 0, 3); }, "number=4 out of range[0,3]"},
      {[] { utils::checkRange<uint32_t>(8, 0, 7); }, "number=8 out of range[0,7]"},
      {[] { utils::checkRange<int32_t>(-129, -128, 127); }, "number=-129 out of range[-128,127]"},
      {[] { utils::checkRange<float>(16.5f, -16.0f, 15.999999f); },
       "number=16.5 out of range[-16,16]"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no throw for " << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(utils::checkRange<uint32_t>(3, 0, 3), 3u);
  EXPECT_TRUE(std::isnan(utils::checkRange<float>(NAN, 0.0f, 1.0f)));
}

TEST(TextForLog, KeepsALogLineOneLineAndBounded) {
  struct Case {
    std::wstring text;
    size_t max;
    std::wstring expected;
  };
  // The length 3 is given so that the embedded null is part of the string; without it the text
  // would end after x.
  const Case cases[] = {
      {L"plain --gain=3 \"quoted\" \\ kept", 256, L"plain --gain=3 \"quoted\" \\ kept"},
      {L"a\nb\rc\td", 256, L"a\\nb\\rc\\td"},
      {std::wstring(L"x\0y", 3) + L"\x1B[2J\x7F\x85", 256, L"x\\x00y\\x1B[2J\\x7F\\x85"},
      {L"\u00e9\u4e2d", 256, L"\u00e9\u4e2d"},
      {L"abcdef", 6, L"abcdef"},
      {L"abcdefg", 6, L"abcdef..."},
      {L"", 0, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::textForLog(c.text, c.max), c.expected);
  }
  // The cut counts source characters, so an escape is never split.
  EXPECT_EQ(utils::textForLog(L"\n\n\n", 2), L"\\n\\n...");
}

}  // namespace text_form_test
}  // namespace velmora
