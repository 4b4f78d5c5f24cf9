// The flash-logging and RTC pages' rules: the log type behind the choice,
// the frame size a log entry holds, and the RTC rate in hertz or seconds
// turned into the modulus of the node's global rate, with the channel the
// record may use.

#include "wx/expert/ExpertLoggingRtcRules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/config/ConfigChannel.h"

namespace velmora::expert_logging_rtc_rules_test {

// Gives a mark a word, so that a failed comparison prints "orange" against "red" instead of enum
// numbers. The last return is reached only by a value outside the three cases.
const char* MarkName(FieldMark mark) {
  switch (mark) {
    case FieldMark::Default: return "default";
    case FieldMark::Adjusted: return "orange";
    case FieldMark::Rejected: return "red";
  }
  return "?";
}

// The two tables are not inverses. Stored types 2, 5 and 255 each show as item 2, but item 2 reads
// back as 5, so a record of type 255 that is shown and read again ends up as 5. An item of -1,
// which wxWidgets uses for no selection, also reads as 5.
TEST(ExpertLoggingRules, TheTypeChoiceAndTheFrameSize) {
  const struct {
    uint32_t type;
    int item;
  } shown[] = {{0, 0}, {1, 1}, {5, 2}, {2, 2}, {255, 2}};
  for (const auto& c : shown) EXPECT_EQ(LogTypeItem(c.type), c.item) << c.type;
  const struct {
    int item;
    uint32_t type;
  } read[] = {{0, 0}, {1, 1}, {2, 5}, {-1, 5}, {7, 5}};
  for (const auto& c : read) EXPECT_EQ(LogTypeOfItem(c.item), c.type) << c.item;

  // The text has to be a number from 1 to 255 and nothing else. 256 is refused, not cut down to
  // the byte 0, and the trailing word refuses "4 samples" as a whole.
  const struct {
    const char* text;
    std::optional<uint8_t> size;
  } sizes[] = {{"0", std::nullopt},
               {"256", std::nullopt},
               {"1", 1},
               {"255", 255},
               {"4", 4},
               {"-1", std::nullopt},
               {"4.5", std::nullopt},
               {"", std::nullopt},
               {"4 samples", std::nullopt}};
  for (const auto& c : sizes) EXPECT_EQ(ParseLogFrameSize(c.text), c.size) << c.text;
}

// A divisor d offers the rate global / d, with d rising, so the rates fall. For 100 the divisors
// 1, 2, 4, 5, 10, 20, 25 and 50 give 100 down to 2; the divisor 100 is past the limit, so a rate
// of 1 is not offered.
TEST(ExpertRtcRules, SuggestionsAreTheGlobalRatesWholeDivisionsByUpToFifty) {
  const auto texts = [](std::vector<wxString> rates) {
    std::vector<std::string> out;
    for (const wxString& r : rates) out.push_back(r.ToStdString());
    return out;
  };
  // Ten at most, and no divisor beyond 50: 1000 / 40 = 25 is the ninth.
  EXPECT_EQ(texts(RtcSuggestedRates(1000)),
            (std::vector<std::string>{"1000", "500", "250", "200", "125", "100", "50", "40", "25",
                                      "20"}));
  EXPECT_EQ(texts(RtcSuggestedRates(100)),
            (std::vector<std::string>{"100", "50", "25", "20", "10", "5", "4", "2"}));
  EXPECT_EQ(texts(RtcSuggestedRates(7)), (std::vector<std::string>{"7", "1"}));
  EXPECT_TRUE(RtcSuggestedRates(0).empty());
}

// A modulus below the global rate shows as global / mod in hertz, one at or above it as mod /
// global in seconds: at 100, a modulus of 4 gives 25 Hz and 150 gives 1.5 s. At exactly 100 both
// readings are 1, and seconds win.
TEST(ExpertRtcRules, AModulusShowsInSecondsFromOneGlobalPeriodOn) {
  const struct {
    unsigned global;
    uint32_t mod;
    bool seconds;
    const char* text;
  } cases[] = {
      {100, 200, true, "2"},
      {100, 4, false, "25"},
      {100, 100, true, "1"},
      {100, 150, true, "1.5"},
      {100, 3, false, "33.33333333"},
      {100, 1, false, "100"},
      // A node's modulus of 0 divides nothing.
      {100, 0, false, "<undefined>"},
  };
  for (const auto& c : cases) {
    const RtcRateView view = ShowRtcRate(c.global, c.mod);
    EXPECT_EQ(view.seconds, c.seconds) << c.mod;
    EXPECT_EQ(view.text, c.text) << c.mod;
  }
}

// In hertz the modulus is global / rate, in seconds it is global * rate. At a global rate of 100,
// 12.5 Hz gives 8 and half a second gives 50. 30 Hz gives 3.33, cut to 3; that is really 33.33 Hz,
// which the warning reports as 33.
TEST(ExpertRtcRules, ARateBecomesTheModulusOfTheGlobalRate) {
  const wxString large = "Sampling rate is to large (maximum is 100)! Using: 100.\n";
  const wxString invalid = "Invalid sampling rate!\n";
  const wxString noGlobal = "Unable to determine the global sampling rate!\n";
  const struct {
    const char* what;
    bool seconds;
    const char* rate;
    std::optional<unsigned> global;
    uint32_t currentMod;
    bool valid;
    // A missing global rate makes the page invalid but leaves the rate's mark at default. The last
    // row is red only because its rate is empty as well.
    FieldMark mark;
    wxString lines;
    // Set only where an accepted modulus differs from currentMod. 200 Hz at a global 100 is held
    // to modulus 1, which is adopted over a current 4 but not over a current 1.
    bool adoptMod;
    uint32_t mod;
  } cases[] = {
      {"above the global rate: the global rate, and the node's modulus kept", false, "200", 100, 1,
       true, FieldMark::Adjusted, large, false, 1},
      {"above the global rate, another modulus before", false, "200", 100, 4, true,
       FieldMark::Adjusted, large, true, 1},
      {"not a divisor: the whole modulus", false, "30", 100, 1, true, FieldMark::Adjusted,
       "Sampling rate is not a divisor of the global sampling rate! Using: 33.\n", true, 3},
      {"a divisor", false, "25", 100, 1, true, FieldMark::Default, "", true, 4},
      {"a real divisor", false, "12.5", 100, 1, true, FieldMark::Default, "", true, 8},
      {"the global rate the node uses", false, "100", 100, 1, true, FieldMark::Default, "", false,
       1},
      {"two seconds", true, "2", 100, 1, true, FieldMark::Default, "", true, 200},
      {"half a second", true, "0.5", 100, 4, true, FieldMark::Default, "", true, 50},
      {"below one global period", true, "0.001", 100, 1, false, FieldMark::Rejected, invalid, false,
       1},
      {"a period beyond the wire's 32 bits", true, "4294967296", 1u, 1, false, FieldMark::Rejected,
       invalid, false, 1},
      {"the longest period the wire carries", true, "4294967295", 1u, 1, true, FieldMark::Default,
       "", true, 4294967295u},
      {"a rate whose modulus needs more than 32 bits", false, "0.00000001", 100, 1, false,
       FieldMark::Rejected, invalid, false, 1},
      {"0", false, "0", 100, 1, false, FieldMark::Rejected, invalid, false, 1},
      {"negative", false, "-5", 100, 1, false, FieldMark::Rejected, invalid, false, 1},
      {"no number", false, "fast", 100, 1, false, FieldMark::Rejected, invalid, false, 1},
      {"no global record", false, "10", std::nullopt, 1, false, FieldMark::Default, noGlobal, false,
       1},
      {"a global rate of 0", true, "2", 0u, 1, false, FieldMark::Default, noGlobal, false, 1},
      {"both, in order", false, "", std::nullopt, 1, false, FieldMark::Rejected, invalid + noGlobal,
       false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RtcPageInput input;
    input.seconds = c.seconds;
    input.rate = c.rate;
    input.globalRate = c.global;
    input.currentMod = c.currentMod;
    const RtcPageRead read = ReadRtcPage(input);
    EXPECT_EQ(read.valid, c.valid);
    EXPECT_STREQ(MarkName(read.rateMark), MarkName(c.mark));
    EXPECT_EQ(read.lines, c.lines);
    EXPECT_EQ(read.adoptMod, c.adoptMod);
    EXPECT_EQ(read.mod, c.mod);
    // A version 0 record carries no channel.
    EXPECT_STREQ(MarkName(read.channelMark), "default");
  }
}

// Version 0 leaves the channel text unread, so even "no number" passes. Version 1 needs 0 to 255
// and then looks the number up in the node's set: a channel held by another type of record moves
// to the lowest free one, here 0 because 1 to 4 are taken.
TEST(ExpertRtcRules, OnlyASecondVersionRecordReadsAndChecksItsChannel) {
  // Channels 1 to 3 carry an extended accelerometer, 4 the RTC; 0 is free.
  std::map<uint32_t, Channel> map;
  for (const uint32_t n : {1u, 2u, 3u})
    map[n] = Channel(16, 3, ConfigType::AccelConfigExt, 1, 0, 0);
  // The stored type tells a conflict from the record finding itself: channel 4 is occupied too,
  // but by an RTC record, so typing 4 stands.
  map[4] = Channel(32, 1, ConfigType::RTCConfig, 0, 0, 0);
  std::map<uint32_t, Channel> full;
  for (uint32_t n = 0; n < 256; ++n) full[n] = Channel(16, 3, ConfigType::AccelConfigExt, 1, 0, 0);
  const wxString invalid = "Invalid channel value!\n";
  const struct {
    const char* what;
    uint32_t version;
    const char* channel;
    const std::map<uint32_t, Channel>* channels;
    bool valid;
    FieldMark mark;
    wxString lines;
    uint8_t used;
  } cases[] = {
      {"version 0: not read", 0, "no number", &map, true, FieldMark::Default, "", 0},
      {"a free channel", 1, "7", &map, true, FieldMark::Default, "", 7},
      {"the RTC's own channel", 1, "4", &map, true, FieldMark::Default, "", 4},
      {"another record's channel moves to the lowest free one", 1, "3", &map, true,
       FieldMark::Adjusted, "Channel 3 is in use: using channel 0.\n", 0},
      {"without the node's set, as typed", 1, "3", nullptr, true, FieldMark::Default, "", 3},
      {"every channel taken", 1, "3", &full, false, FieldMark::Rejected,
       "Channel 3 is in use: no free channel available!\n", 0},
      {"256", 1, "256", &map, false, FieldMark::Rejected, invalid, 0},
      {"negative", 1, "-1", &map, false, FieldMark::Rejected, invalid, 0},
      {"empty", 1, "", &map, false, FieldMark::Rejected, invalid, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RtcPageInput input;
    // 20 divides 100, so the rate adds neither a line nor a mark, and what is compared comes from
    // the channel alone.
    input.rate = "20";
    input.globalRate = 100;
    input.version = c.version;
    input.channel = c.channel;
    input.channels = c.channels;
    const RtcPageRead read = ReadRtcPage(input);
    EXPECT_EQ(read.valid, c.valid);
    EXPECT_STREQ(MarkName(read.channelMark), MarkName(c.mark));
    EXPECT_EQ(read.lines, c.lines);
    // The 0 in the refused rows is filler, so the channel is compared only where the page is
    // valid.
    if (c.valid) {
      EXPECT_EQ(read.channel, c.used);
    }
  }

  // The channel's lines come first; a moved channel is a warning beside the
  // rate's.
  RtcPageInput both;
  both.version = 1;
  both.channel = "300";
  both.rate = "x";
  both.globalRate = 100;
  EXPECT_EQ(ReadRtcPage(both).lines, "Invalid channel value!\nInvalid sampling rate!\n");
  both.channel = "3";
  both.channels = &map;
  both.rate = "30";
  const RtcPageRead warned = ReadRtcPage(both);
  // An adjusted value does not invalidate the page, not even two at once: channel 3 moves to 0 and
  // the rate of 30 becomes modulus 3, and both warnings are kept.
  EXPECT_TRUE(warned.valid);
  EXPECT_EQ(warned.lines,
            "Channel 3 is in use: using channel 0.\nSampling rate is not a divisor of the global "
            "sampling rate! Using: 33.\n");
}

}  // namespace velmora::expert_logging_rtc_rules_test
