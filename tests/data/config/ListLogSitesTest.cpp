// The list records (sensor boards, analogue descriptors, axis chains, I/O
// port and common descriptors) read their entries through their text
// declaration; a left-out or refused entry must still be logged as coming
// from the record's own text constructor, in the record's own file, at the
// line where that constructor parses. Lines are looked up in the sources, so
// moving code keeps the test true while a line that names the shared text
// code fails it.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "data/config/ADC2Config.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/KRynBoardConfig.h"
#include "support/LogCapture.h"
#include "support/SourceText.h"

namespace velmora {
namespace list_log_sites_test {

struct Row {
  const char* what;
  std::function<void()> run;  // may throw
  const char* file;
  const char* snippet;
  const char* function;
  const char* messageStart;  // the one line of the row starts so
};

constexpr const char* kKryn = "src/data/config/KRynBoardConfig.cpp";
constexpr const char* kAdc2 = "src/data/config/ADC2Config.cpp";
constexpr const char* kChain = "src/data/config/GenericSensorConfig.cpp";
constexpr const char* kIo = "src/data/config/IOConfigurationDescriptor.cpp";

TEST(ListLogSites, SkippedAndRefusedEntriesNameTheRecordsOwnConstructor) {
  const Row rows[] = {
      {"a refused board", [] { KrynBoardConfig(L"K --nonDiffBoard=\"B --stackPosition=x\""); },
       kKryn, "  Options().Parse(text, *this);", "velmora::KrynBoardConfig::KrynBoardConfig",
       "exception=IndustrialBoardNonDiff exception: "},
      {"a refused IEPE supply", [] { KrynBoardConfig(L"K --voltageIEPE=\"V --voltage=x\""); },
       kKryn, "  Options().Parse(text, *this);", "velmora::KrynBoardConfig::KrynBoardConfig",
       "exception=IEPE_voltage exception: "},
      {"a refused channel",
       [] { IndustrialBoardNonDiff(L"B --channelConfig=\"C --inputSelect=x\""); }, kKryn,
       "  boardOptions().Parse(text, *this);",
       "velmora::IndustrialBoardNonDiff::IndustrialBoardNonDiff",
       "ChannelConfig descriptor exception=ChannelConfig exception: "},
      {"a fifth channel",
       [] {
         IndustrialBoardNonDiff(
             L"B --channelConfig=\"C\" --channelConfig=\"C\" --channelConfig=\"C\""
             L" --channelConfig=\"C\" --channelConfig=\"C --amplifierGain=3\"");
       },
       kKryn, "  boardOptions().Parse(text, *this);",
       "velmora::IndustrialBoardNonDiff::IndustrialBoardNonDiff",
       "ChannelConfig beyond the board's 4 channels ignored: \"C --amplifierGain=3\""},
      {"a refused group", [] { ADC2Config(L"A --group=\"G --mod=x\""); }, kAdc2,
       "  Options().Parse(text, *this);", "velmora::ADC2Config::ADC2Config",
       "group descriptor exception=ADCGroupDescriptor exception: "},
      {"a refused input", [] { ADC2Config(L"A --input=\"I --scale=x\""); }, kAdc2,
       "  Options().Parse(text, *this);", "velmora::ADC2Config::ADC2Config",
       "input descriptor exception=ADCInputDescriptor exception: "},
      {"a refused axis descriptor",
       [] {
         GenericSensorConfig(L"T --sensorConfig=\"T --sensorID=x\"", ConfigType::TripleAxisConfig);
       },
       kChain, "  Options(type).Parse(text, *this);",
       "velmora::GenericSensorConfig::GenericSensorConfig",
       "GenericSensorConfig descriptor exception="},
      {"a mode without a class",
       [] { IOConfigurationDescriptorSpecific(L"P --ioSpecificDescriptor=\"M --modeID=99\""); },
       kIo, "  portOptions().Parse(text, *this);",
       "velmora::IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific",
       "Unknown configuration type: 99"},
      {"a refused mode",
       [] { IOConfigurationDescriptorSpecific(L"P --ioSpecificDescriptor=\"M --modeID=x\""); }, kIo,
       "  portOptions().Parse(text, *this);",
       "velmora::IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific",
       "exception=IOModeDescriptor exception: "},
      {"a common mode without a class",
       [] { IOConfigurationDescriptorCommon(L"C --ioCommonDescriptor=\"X --commonID=5\""); }, kIo,
       "  commonOptions().Parse(text, *this);",
       "velmora::IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon",
       "Unknown commonID: 5"},
      {"a refused common descriptor",
       [] { IOConfigurationDescriptorCommon(L"C --ioCommonDescriptor=\"X --commonID=x\""); }, kIo,
       "  commonOptions().Parse(text, *this);",
       "velmora::IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon",
       "exception=IOCommonDescriptor exception: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::LogCapture log(1);
    try {
      row.run();
    } catch (const std::runtime_error&) {
      // Refused texts throw after their lines; the lines are what count here.
    }
    int found = 0;
    for (const auto& site : log.Sites()) {
      if (site.message.rfind(row.messageStart, 0) != 0) continue;
      ++found;
      EXPECT_EQ(site.function, row.function);
      const std::string file = row.file;
      EXPECT_TRUE(site.file.size() >= file.size() &&
                  site.file.compare(site.file.size() - file.size(), file.size(), file) == 0)
          << site.file;
      EXPECT_EQ(site.line, test::LineOf(row.file, row.snippet));
    }
    EXPECT_EQ(found, 1);
  }
}

// A block refuses its text only after every entry was tried, and its error is
// the refused entries' errors in the order they were tried.
TEST(ListLogSites, BlocksJoinTheirRefusedEntriesErrors) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> parts;  // each entry's own error, in order
  };
  const Case cases[] = {
      {"boards then the IEPE supply",
       [] {
         KrynBoardConfig(
             L"K --voltageIEPE=\"V --voltage=y\" --nonDiffBoard=\"B --stackPosition=x\""
             L" --nonDiffBoard=\"B\" --nonDiffBoard=\"B --ibndRevision=z\"");
       },
       {"IndustrialBoardNonDiff exception: ", "IndustrialBoardNonDiff exception: ",
        "IEPE_voltage exception: "}},
      {"groups then inputs",
       [] { ADC2Config(L"A --input=\"I --mode=q\" --group=\"G --mod=x\" --group=\"G\""); },
       {"ADCGroupDescriptor exception: ", "ADCInputDescriptor exception: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture log(0);
    std::string error;
    try {
      c.run();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // The parts in order, the first at the start.
    size_t at = 0;
    for (const std::string& part : c.parts) {
      const size_t next = error.find(part, at);
      ASSERT_NE(next, std::string::npos) << error;
      if (at == 0) {
        EXPECT_EQ(next, 0u) << error;
      }
      at = next + part.size();
    }
    const size_t lines = log.Sites().size();
    EXPECT_GE(lines, 2 * c.parts.size());  // each entry's own line and the skip line
  }
}

}  // namespace list_log_sites_test
}  // namespace velmora
