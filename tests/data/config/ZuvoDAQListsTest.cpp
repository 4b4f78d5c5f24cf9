// The two data-acquisition item lists share their behaviour: one typed suite
// runs it against both, each with one sample item of every kind.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/Utils.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace zuvo_daq_lists_test {

using Bytes = std::vector<uint8_t>;

// Tells the typed suite how to handle the settings list: its type, its item container, the names
// that show up in text and logs, and sample bytes. CapabilitiesList must offer the same members,
// since the tests reach both through T.
struct SettingsList {
  using List = ZuvoDAQSettings;
  // Two overloads are needed because the tests mostly hold their lists as const.
  static auto& Items(List& l) { return l.channelConfigs; }
  static const auto& Items(const List& l) { return l.channelConfigs; }
  // Doubles as the start of the log messages and as the name an empty list writes as text.
  static constexpr const char* kName = "ZuvoDAQSettings";
  static constexpr const wchar_t* kKey = L"channelConfig";
  static constexpr const char* kUnknown = "Unknown configuration type: ";
  static constexpr const wchar_t* kGainClass = L"ZuvoDAQChannelConfigHardwareGain";
  static constexpr const wchar_t* kAdcClass = L"ZuvoDAQChannelConfigADC";
  // A numeric key of the gain kind, kept as narrow text for the log checks and widened where list
  // text is built.
  static constexpr const char* kGainKey = "gain";
  // One item of every kind, in kind order, as written.
  static std::vector<Bytes> Samples() {
    // The samples set no reserved bits, so writing an item gives back exactly these bytes.
    // Position equals kind, which the tests rely on when they pick samples[4] as the gain item.
    return {{0x00, 0x10, 0x02},
            {0x01, 0x01},
            {0x02, 0x06},
            {0x03, 0x1B},
            {0x04, 0x01, 0x02},
            {0x05, 0x3F, 0xC0, 0x00, 0x00},
            {0x06, 0x01, 0x3B, 0x83, 0x12, 0x6F},
            {0x07, 0x04},
            {0x08},
            {0x09, 0x01, 0x40, 0x20, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00},
            {0x0A, 0x01, 0x03, 0x21, 0xBF, 0x80, 0x00, 0x00, 0x42, 0xC8, 0x00, 0x00},
            {0x0B, 0x00, 0x00, 0x00, 0x00, 0x00},
            {0x0C, 0x01, 0x12, 0x34},
            {0x0D, 0x15}};
  }
  // Two items of one kind that differ.
  static Bytes First() { return {0x0D, 0x11}; }
  // Same kind as First() but different content, so a swap of the two is visible in the written
  // bytes.
  static Bytes Second() { return {0x0D, 0x02}; }
  // The trailing zeros of a record read as items when not padding.
  static constexpr unsigned kZeroItemLength = 3;
};

// The counterpart for the capabilities list. Its items have other lengths than the settings items
// of the same kind, so expected values that depend on length must come from here.
struct CapabilitiesList {
  using List = ZuvoDAQCapabilities;
  static auto& Items(List& l) { return l.channelCapabilities; }
  static const auto& Items(const List& l) { return l.channelCapabilities; }
  static constexpr const char* kName = "ZuvoDAQCapabilities";
  static constexpr const wchar_t* kKey = L"channelCapability";
  static constexpr const char* kUnknown = "Unknown capability type: ";
  static constexpr const wchar_t* kGainClass = L"ZuvoDAQChannelCapabilityHardwareGain";
  static constexpr const wchar_t* kAdcClass = L"ZuvoDAQChannelCapabilityADC";
  static constexpr const char* kGainKey = "gainBits";
  static std::vector<Bytes> Samples() {
    // Kinds 11 and 12 consist of their id byte alone, so the next item starts right after them.
    return {{0x00, 0x40},
            {0x01, 0x3A, 0xBC, 0xDE},
            {0x02, 0x10, 0x00, 0x01},
            {0x03, 0x2F, 0xFF, 0xFF},
            {0x04, 0x02, 0x05},
            {0x05, 0x03},
            {0x06, 0x04},
            {0x07, 0x99},
            {0x08, 0x03, 0x40},
            {0x09, 0x01},
            {0x0A, 0x35},
            {0x0B},
            {0x0C},
            {0x0D, 0x07}};
  }
  static Bytes First() { return {0x0D, 0x01}; }
  static Bytes Second() { return {0x0D, 0x02}; }
  // A zero byte is kind 0, the input stage, which takes two bytes here and three in the settings
  // list.
  static constexpr unsigned kZeroItemLength = 2;
};

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Writes a list into the middle of a larger buffer and returns just the bytes of the list.
template <class T>
Bytes Write(const typename T::List& list) {
  // The filler makes a stray write visible: the byte before the start and the byte at the returned
  // end must still be 0xEE.
  Bytes buffer(512, 0xEE);
  // The list starts at index 5, and the value returned is the index after its last byte, not a
  // count. That is why the slice below ends at end and not at 5 + end.
  const unsigned end = list.GetBytes(buffer.data(), 5);
  EXPECT_EQ(buffer[4], 0xEE);
  EXPECT_EQ(buffer[end], 0xEE);
  return Bytes(buffer.begin() + 5, buffer.begin() + end);
}

// Reads a list from a record in which it does not start at index 0, so a mix-up of offsets and
// lengths shows.
template <class T>
typename T::List Read(const Bytes& area, bool endsInPadding = false) {
  // The area sits after four bytes of the carrying record.
  Bytes record = {0x11, 0x22, 0x33, 0x44};
  record.insert(record.end(), area.begin(), area.end());
  // The third argument is the size of the whole record, not of the area: a two-byte area is passed
  // as offset 4 and total 6.
  return typename T::List(record.data(), 4, static_cast<unsigned>(record.size()), endsInPadding);
}

// Reduces a list to its descriptor ids in stored order, which is enough to see what was kept and
// how it was sorted.
template <class T>
std::vector<unsigned> KindsOf(const typename T::List& list) {
  std::vector<unsigned> kinds;
  for (const auto& item : T::Items(list)) kinds.push_back(static_cast<unsigned>(item->descrID));
  return kinds;
}

// The fixture holds nothing; it exists to carry the list type into each test as TypeParam.
template <class T>
class ZuvoDAQLists : public ::testing::Test {};
using ListTypes = ::testing::Types<SettingsList, CapabilitiesList>;
TYPED_TEST_SUITE(ZuvoDAQLists, ListTypes);

// Follows one list through bytes, sorted items, bytes again and text, and expects the same content
// at each stage.
TYPED_TEST(ZuvoDAQLists, EveryKindRoundTripsInKindOrder) {
  using T = TypeParam;
  // The samples go in backwards, so the order found later must come from the list's own sorting.
  std::vector<Bytes> shuffled = T::Samples();
  std::reverse(shuffled.begin(), shuffled.end());
  // Bytes of no kind are one byte each and passed over.
  shuffled.insert(shuffled.begin() + 3, Bytes{0x0E});
  // Each stray byte is inserted as a part of its own and falls between two items. Inside an item
  // it would be read as that item's data.
  shuffled.insert(shuffled.begin() + 7, Bytes{0x80});
  shuffled.push_back(Bytes{0xFF});

  // Stepping over unknown bytes has to be silent even with this level of logging.
  test::LogCapture log(3);
  const auto list = Read<T>(Concat(shuffled));
  EXPECT_TRUE(log.Messages().empty());
  std::vector<unsigned> expectedKinds(14);
  for (unsigned i = 0; i < 14; ++i) expectedKinds[i] = i;
  EXPECT_EQ(KindsOf<T>(list), expectedKinds);

  const Bytes written = Write<T>(list);
  // The stray bytes are not kept: what is written is the sorted samples and nothing more.
  EXPECT_EQ(written, Concat(T::Samples()));
  EXPECT_EQ(Write<T>(Read<T>(written)), written);

  const std::wstring text = list.ToString();
  const typename T::List fromText(text);
  EXPECT_EQ(fromText.ToString(), text);
  EXPECT_EQ(Write<T>(fromText), written);
  EXPECT_EQ(list.ToSimpleString(), L"");
}

// Sorting by kind must not swap items of the same kind, since their order is part of the content.
TYPED_TEST(ZuvoDAQLists, ItemsOfOneKindKeepTheirOrder) {
  using T = TypeParam;
  const std::vector<Bytes> samples = T::Samples();
  // In the mixed cases equal items are spread out: gain, First, gain, Second has to become gain,
  // gain, First, Second.
  const std::vector<std::vector<Bytes>> cases = {
      {T::First(), T::Second()},
      {T::Second(), T::First()},
      {samples[4], T::First(), samples[4], T::Second()},
      {samples[0], T::First(), samples[0], T::Second(), samples[0]},
  };
  for (const auto& parts : cases) {
    const Bytes area = Concat(parts);
    const auto list = Read<T>(area);
    const Bytes once = Write<T>(list);
    // Sorted by kind, stable among equals; so a second cycle changes nothing.
    std::vector<Bytes> sorted = parts;
    // The expected order is worked out apart from the list, comparing byte 0 alone. A plain sort
    // could swap equal kinds and make the expectation itself wrong.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Bytes& a, const Bytes& b) { return a[0] < b[0]; });
    EXPECT_EQ(once, Concat(sorted));
    EXPECT_EQ(Write<T>(Read<T>(once)), once);
    EXPECT_EQ(Write<T>(typename T::List(list.ToString())), once);
  }
}

// Describes where a list ends: at the end of the area, at zero padding if the caller allows it, or
// at an item that does not fit, which is logged without losing the items before it.
TYPED_TEST(ZuvoDAQLists, ShortAreasEndTheListOrAreNothing) {
  using T = TypeParam;
  const std::string invalid = std::string(T::kName) + " invalid length: channelLength=";
  const Bytes adc = T::First();
  const unsigned zero = T::kZeroItemLength;
  struct Case {
    const char* name;
    Bytes area;
    bool endsInPadding;
    std::vector<unsigned> kinds;
    std::string log;  // empty: no log line
  };
  // With endsInPadding, up to three zeros left at the end are padding, even where three would make
  // a whole settings item. Four zeros hold an item first; one zero is then left for settings, two
  // for capabilities. In the cut-off cases the log names the length the kind needs, the offset
  // within the record and the record's size: after four leading bytes and a two-byte ADC item, the
  // gain item at offset 6 needs 3 bytes, but the record ends at 8.
  const Case cases[] = {
      {"empty area", {}, false, {}, ""},
      {"padding after an item", Concat({adc, {0, 0, 0}}), true, {13}, ""},
      {"one padding byte", Concat({adc, {0}}), true, {13}, ""},
      {"padding alone", {0, 0}, true, {}, ""},
      {"zeros without padding are items", Bytes(zero, 0), false, {0}, ""},
      {"four zeros hold one item before the padding",
       Bytes(zero + 1 < 4 ? 4 : zero + 1, 0),
       true,
       {0},
       ""},
      {"short zeros without padding",
       Concat({adc, Bytes(zero - 1, 0)}),
       false,
       {13},
       invalid + std::to_string(zero) + ", offset=6, totalLength=" + std::to_string(5 + zero)},
      // Not zeros, so not padding: a cut-off item.
      {"cut-off last item",
       Concat({adc, {0x04, 0x01}}),
       true,
       {13},
       invalid + "3, offset=6, totalLength=8"},
      {"cut-off first item", {0x04, 0x01}, false, {}, invalid + "3, offset=4, totalLength=6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log(0);
    const auto list = Read<T>(c.area, c.endsInPadding);
    EXPECT_EQ(KindsOf<T>(list), c.kinds);
    const auto messages = log.Messages();
    if (c.log.empty()) {
      // messages.front() is evaluated just when the check fails, so it is not called on an empty
      // vector.
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      // This has to stop the test on failure, because the lines below index the first message.
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.log);
      const std::string where = "velmora::" + std::string(T::kName) + "::" + T::kName + ": ";
      // The location is looked up in the full log line; the message compared above does not
      // contain it.
      EXPECT_NE(log.Lines()[0].text.find(where), std::string::npos) << log.Lines()[0].text;
    }
  }
  // Offsets at or past the end give nothing.
  const Bytes record = {0x0D, 0x01};
  EXPECT_TRUE(T::Items(typename T::List(record.data(), 2, 2)).empty());
  // Offset 5 lies behind the end at 2. A remaining length computed as unsigned 2 - 5 would wrap to
  // a huge number, so the offset must be compared first.
  EXPECT_TRUE(T::Items(typename T::List(record.data(), 5, 2)).empty());
  // The reader form reads to the reader's end.
  const Bytes two = Concat({T::First(), T::Second()});
  // Starting at 2 skips the first item, so one item of kind 13 is left.
  EXPECT_EQ(KindsOf<T>(typename T::List(ByteReader(two, "test"), 2)), (std::vector<unsigned>{13}));
}

// One bad entry must not cost the others: the list drops it, logs the reason and goes on with the
// next.
TYPED_TEST(ZuvoDAQLists, BadEntriesAreLoggedAndLeftOut) {
  using T = TypeParam;
  const std::wstring gain = T::kGainClass;
  const std::wstring key = std::wstring(L" --") + T::kKey + L"=";
  const std::wstring gainKey = utils::str2wstr(T::kGainKey);
  // Of these seven entries the first, the one with id 260 and the last are kept. The rest have no
  // id, are blank, hold a number that does not parse, or name an id of no kind.
  const std::wstring text = std::wstring(L"X") + key + L"\"" + gain + L" --descrID=4 --" + gainKey +
                            L"=3\"" + key + L"\"" + gain + L" --" + gainKey +
                            L"=1\"" +           // no descrID
                            key + L"\"   \"" +  // blank
                            key + L"\"" + gain + L" --descrID=4 --" + gainKey + L"=x\"" +  // bad
                            key + L"\"AnyName --descrID=260\"" +  // 260 is kind 4
                            key + L"\"Name --descrID=15\"" +
                            // The kind follows descrID, not the class name.
                            key + L"\"" + T::kAdcClass + L" --descrID=4 --" + gainKey + L"=5\"";
  test::LogCapture log(0);
  const typename T::List list(text);
  EXPECT_EQ(KindsOf<T>(list), (std::vector<unsigned>{4, 4, 4}));
  // The last entry carries the ADC class name but id 4. That its gain key survives shows it was
  // built as a gain item.
  EXPECT_NE(list.ToString().find(L" --" + gainKey + L"=5\""), std::wstring::npos)
      << utils::wstr2str(list.ToString());
  std::vector<std::string> zeroLines;
  for (const std::string& m : log.Messages()) {
    // An item that fails to parse logs its own line before the list logs one about it. Both
    // contain the word exception, so the list's line is told apart by its start and the item's
    // line is skipped.
    if (m.find(" exception: ") == std::string::npos || m.rfind("exception=", 0) == 0) {
      zeroLines.push_back(m);
    }
  }
  // Four entries are dropped but three lines are expected: the blank one is left out without a
  // word.
  ASSERT_EQ(zeroLines.size(), 3u);
  // An entry without an id is reported as 14, the first number after the known kinds.
  EXPECT_EQ(zeroLines[0], std::string(T::kUnknown) + "14");
  EXPECT_EQ(zeroLines[1].rfind("exception=" + utils::wstr2str(gain) + " exception: ", 0), 0u)
      << zeroLines[1];
  EXPECT_NE(zeroLines[1].find(", for arguments=\"" + utils::wstr2str(gain) + " --descrID=4 --" +
                              T::kGainKey + "=x\""),
            std::string::npos)
      << zeroLines[1];
  EXPECT_EQ(zeroLines[2], std::string(T::kUnknown) + "15");

  // These are threshold-0 lines: a level of -1 shows only the item's own.
  test::LogCapture quiet(-1);
  const typename T::List again(text);
  for (const std::string& m : quiet.Messages()) {
    // What is left at this level must come from the gain item itself and not from the list.
    EXPECT_EQ(m.rfind(utils::wstr2str(gain) + " exception: ", 0), 0u) << m;
  }
}

// Entry text is repeated in the log, so line breaks, control characters and sheer length must not
// spread into it.
TYPED_TEST(ZuvoDAQLists, EchoedEntriesStayOneBoundedLine) {
  using T = TypeParam;
  std::wstring entry = std::wstring(T::kGainClass) + L" --descrID=4 --" +
                       utils::str2wstr(T::kGainKey) + L"=\x1B[31m\n";
  // With 1000 more characters the entry is longer than the limit checked below, so it has to be
  // shortened when logged.
  entry += std::wstring(1000, L'a');
  const std::wstring text = std::wstring(L"X --") + T::kKey + L"=\"" + entry + L"\"";
  test::LogCapture log(0);
  const typename T::List list(text);
  EXPECT_TRUE(T::Items(list).empty());
  bool found = false;
  for (const std::string& m : log.Messages()) {
    // Looks at the line written by the list, which repeats the entry; the gain item's own line
    // starts with its class name.
    if (m.rfind("exception=", 0) != 0) continue;
    found = true;
    EXPECT_EQ(m.find('\n'), std::string::npos);
    EXPECT_EQ(m.find('\x1B'), std::string::npos);
    // The control characters show up as visible escapes, so the reader of the log still sees what
    // was in the entry.
    EXPECT_NE(m.find("\\x1B[31m\\n"), std::string::npos) << m;
    EXPECT_LT(m.size(), 800u);
  }
  // Without this the test would pass when no such line was logged and the loop checked nothing.
  EXPECT_TRUE(found);
}

// Contrast with a bad entry, which is skipped: when the text of the list itself is malformed, the
// constructor logs and throws.
TYPED_TEST(ZuvoDAQLists, TextThatDoesNotParseIsLoggedAndThrown) {
  using T = TypeParam;
  const std::string prefix = std::string(T::kName) + " exception: ";
  test::LogCapture log(-1);
  try {
    // The list key stands at the end of the text without a value.
    typename T::List list(std::wstring(L"X --") + T::kKey);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], e.what());
  }
  // A bare class name is a valid empty list and comes back unchanged as text.
  EXPECT_EQ(typename T::List(utils::str2wstr(T::kName)).ToString(), utils::str2wstr(T::kName));
  EXPECT_TRUE(T::Items(typename T::List(L"")).empty());
}

// Copying a list copies pointers and not items, so a change made to an item through one copy is
// seen in the other.
TYPED_TEST(ZuvoDAQLists, CopiesShareTheirItems) {
  using T = TypeParam;
  const auto source = Read<T>(Concat(T::Samples()));
  typename T::List copy = source;
  // Must hold before the items are indexed below.
  ASSERT_EQ(T::Items(copy).size(), T::Items(source).size());
  EXPECT_EQ(T::Items(copy)[4].get(), T::Items(source)[4].get());
  // Going through text builds new items and is a way to get a list that shares nothing with its
  // source.
  const typename T::List independent(source.ToString());
  EXPECT_NE(T::Items(independent)[4].get(), T::Items(source)[4].get());
}

// Mutated input may give a shorter or emptier list but must not throw, with or without padding
// allowed.
TYPED_TEST(ZuvoDAQLists, MutatedAreasNeverReadOutsideTheRecord) {
  using T = TypeParam;
  const Bytes area = Concat(T::Samples());
  for (bool padding : {false, true}) {
    const auto stats = test::MutateAndParse(area, [padding](const uint8_t* p, size_t n) {
      // The altered bytes form the whole record here, so the offset is 0 and the size given is its
      // true end.
      const typename T::List list(p, 0, static_cast<unsigned>(n), padding);
      Bytes out(1024);
      // Whatever was read is also written out as bytes and text, so odd but accepted values pass
      // through the output code too.
      list.GetBytes(out.data(), 0);
      (void)list.ToString();
    });
    EXPECT_EQ(stats.rejected, 0u);  // bad content ends the list, never throws
  }
}

}  // namespace zuvo_daq_lists_test
}  // namespace velmora
