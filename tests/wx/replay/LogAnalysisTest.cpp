// The log analysis's checks without a thread, as golden lines: duplicates,
// rollbacks with and without their sample count, gaps, the precision of a
// node's times, the summary's percentage, rate and duration, a rate from
// the first time step, a rate that fits no 32 bits, and the look-ups the
// analysis retries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wx/replay/LogAnalysis.h"

namespace velmora::log_analysis_test {

struct At {
  double time;
  uint32_t lost = 0;
};

// A node's identity with the number `node` in its serial number.
DeviceInfo Numbered(uint32_t node) {
  DeviceInfo info;
  info.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini, node);
  return info;
}

// One node (delivered as node 3, numbered 7) at a configured rate.
class Analysis {
public:
  explicit Analysis(double rate) : rate_(rate) {}

  Analysis& Feed(const std::vector<At>& times, uint32_t node = 3) {
    for (const At& at : times) {
      Sample sample;
      sample.SetTimestamp(at.time, true);
      sample.SetLostSamples(at.lost);
      analysis.CheckSample(node, sample);
    }
    return *this;
  }
  std::string Lines() { return analysis.TakePendingText(); }
  // The node's part of the summary (after the file information).
  std::string Summary() {
    analysis.WriteFinalResult(LogWriterSourceInfo());
    const std::string result = analysis.GetResult().utf8_string();
    const size_t node = result.find("node ");
    return node == std::string::npos ? std::string() : result.substr(node);
  }

  AnalysisFlags flags;
  int deviceCalls = 0;
  int rateCalls = 0;
  DeviceInfo device = Numbered(7);

private:
  double rate_;

public:
  LogAnalysis analysis{[this](uint32_t) {
                         ++deviceCalls;
                         return device;
                       },
                       [this](uint32_t) {
                         ++rateCalls;
                         return rate_;
                       },
                       flags};
};

TEST(LogAnalysisChecks, FindingsAsTheirLines) {
  const struct {
    const char* what;
    double rate;
    std::vector<At> times;
    std::string lines;
  } cases[] = {
      {"same time twice", 100, {{0.000}, {0.010}, {0.010}}, "node 7: duplicate at 0.010\n"},
      {"0.004 s is still a duplicate", 100, {{0.010}, {0.014}}, "node 7: duplicate at 0.010\n"},
      {"0.006 s is none", 100, {{0.010}, {0.016}}, ""},
      {"a step forward beyond a period is no finding", 100, {{0.010}, {0.500}}, ""},
      {"a short rollback counts its samples",
       100,
       {{5.000}, {4.950}},
       "node 7: rollback from 5.000 to 4.950 (6 samples)\n"},
      {"a rollback of over a second has no count",
       100,
       {{100.0}, {10.0}},
       "node 7: rollback from 100.000 to 10.000\n"},
      {"a gap of 5 at 200 Hz",
       200,
       {{1.000}, {1.030, 5}},
       "node 7: gap from 1.000 to 1.030: 0.025s (5 samples)\n"},
      {"1000 Hz prints 3 decimals", 1000, {{0.010}, {0.010}}, "node 7: duplicate at 0.010\n"},
      {"1001 Hz prints 4 decimals", 1001, {{0.010}, {0.010}}, "node 7: duplicate at 0.0100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Analysis a(c.rate);
    EXPECT_EQ(a.Feed(c.times).Lines(), c.lines);
  }
}

TEST(LogAnalysisChecks, GapsAreCountedEvenWhenTheirLinesAreOff) {
  Analysis a(200);
  a.flags.showGaps = false;
  a.Feed({{1.000}, {1.030, 5}, {1.035}});
  EXPECT_EQ(a.Lines(), "");
  EXPECT_EQ(a.Summary(),
            "node 7:\t62.500%\n"
            "\tlost:\t\t5\n\tdetected:\t3\n\trollbacks:\t0\n\tduplicates:\t0\n\tgaps:\t\t1\n"
            "\trange:\t\t1.000 - 1.035\n\tconfig rate:\t200Hz\n"
            "\tdetected rate:\t200.00Hz\n\tlog duration:\t0.035s (0m0s)\n");
}

TEST(LogAnalysisChecks, SummaryOfAClean100HzLogOfTenSeconds) {
  Analysis a(100);
  std::vector<At> times;
  for (int i = 0; i <= 1000; ++i) times.push_back({i * 0.01});
  a.Feed(times);
  EXPECT_EQ(a.Lines(), "");
  EXPECT_EQ(a.Summary(),
            "node 7:\t0.000%\n"
            "\tlost:\t\t0\n\tdetected:\t1001\n\trollbacks:\t0\n\tduplicates:\t0\n\tgaps:\t\t0\n"
            "\trange:\t\t0.000 - 10.000\n\tconfig rate:\t100Hz\n"
            "\tdetected rate:\t100.00Hz\n\tlog duration:\t10.000s (0m10s)\n");
}

TEST(LogAnalysisChecks, PercentageRangesAndDurationOfTheSummary) {
  // 10 lost of 1000: one percent, with three decimals.
  Analysis lossy(100);
  std::vector<At> times;
  for (int i = 0; i < 990; ++i) times.push_back({i * 0.01, i == 500 ? 10u : 0u});
  lossy.Feed(times);
  EXPECT_EQ(lossy.Summary().substr(0, 17), "node 7:\t1.000%\n\tl");

  // A long rollback closes the range at 100.0 and opens one at 10.0; the
  // ranges add up to 125.5 s.
  Analysis ranges(100);
  ranges.Feed({{0.0}, {100.0}, {10.0}, {35.5}});
  EXPECT_EQ(ranges.Lines(), "node 7: rollback from 100.000 to 10.000\n");
  const std::string summary = ranges.Summary();
  EXPECT_NE(summary.find("\trange:\t\t0.000 - 100.000\n\trange:\t\t10.000 - 35.500\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\tlog duration:\t125.500s (2m5s)\n"), std::string::npos) << summary;
  // 4 samples, one rollback: (0 + 4 - 0 - 1 - 1) / 125.5.
  EXPECT_NE(summary.find("\tdetected rate:\t0.02Hz\n"), std::string::npos) << summary;
}

TEST(LogAnalysisChecks, ARateFromTheFirstPositiveTimeStep) {
  Analysis a(-1.0);
  a.Feed({{0.000}, {0.004}, {0.004}});
  EXPECT_EQ(a.Lines(), "node 7: duplicate at 0.004\n");
  EXPECT_NE(a.Summary().find("\tconfig rate:\t250Hz\n"), std::string::npos);
  // Asked at the first two samples, until the step gave the rate.
  EXPECT_EQ(a.rateCalls, 2);
}

TEST(LogAnalysisChecks, ARateBeyond32BitsIsNoRate) {
  // A step of a picosecond (10^12 Hz): no rate, so the samples are counted
  // but not examined; the next step of 10 ms gives 100 Hz.
  Analysis step(-1.0);
  step.Feed({{1.0}, {1.0 + 1e-12}, {1.0 + 1e-12}});
  EXPECT_EQ(step.Lines(), "");
  EXPECT_EQ(step.analysis.GetNodes().at(3).samplingRate, 0u);
  step.Feed({{1.01 + 1e-12}, {1.01 + 1e-12}});
  EXPECT_EQ(step.Lines(), "node 7: duplicate at 1.010\n");
  EXPECT_EQ(step.analysis.GetNodes().at(3).samplingRate, 100u);

  // A configured 10^12 Hz, with no time step to fall back on.
  Analysis configured(1e12);
  configured.Feed({{2.0}, {2.0}, {2.0}});
  EXPECT_EQ(configured.Lines(), "");
  const std::string summary = configured.Summary();
  EXPECT_NE(summary.find("\tdetected:\t3\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\tduplicates:\t0\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\tconfig rate:\t0Hz\n"), std::string::npos) << summary;
}

TEST(LogAnalysisChecks, AnIdentityWithoutNodeNumberIsAskedAgainAtEverySample) {
  Analysis a(100);
  a.device = DeviceInfo();
  a.Feed({{0.0}, {0.01}, {0.01}});
  EXPECT_EQ(a.Lines(), "node 0: duplicate at 0.010\n");
  EXPECT_EQ(a.deviceCalls, 3);
  a.device = Numbered(7);
  a.Feed({{0.02}, {0.02}, {0.02}});
  EXPECT_EQ(a.Lines(), "node 7: duplicate at 0.020\nnode 7: duplicate at 0.020\n");
  EXPECT_EQ(a.deviceCalls, 4);
}

TEST(LogAnalysisChecks, PlotsKeepEverySampleOnlyWhileEnabled) {
  Analysis a(100);
  a.Feed({{0.0}, {0.01}});
  a.flags.enablePlots = true;
  a.Feed({{0.02}, {0.03}});
  a.Feed({{5.0}}, 4);
  const LogAnalysis::Nodes nodes = a.analysis.TakeNodes();
  ASSERT_EQ(nodes.size(), 2u);
  ASSERT_EQ(nodes.at(3).samples.size(), 2u);
  EXPECT_EQ(nodes.at(3).samples[0].timestamp, 0.02);
  EXPECT_EQ(nodes.at(3).detected, 4u);
  EXPECT_EQ(nodes.at(4).samples.size(), 1u);
  EXPECT_TRUE(a.analysis.GetNodes().empty());
}

TEST(LogAnalysisChecks, TheFileInformationHeadsTheSummary) {
  Analysis a(100);
  LogWriterSourceInfo info;
  info.createDate = 1700000000;
  info.versionInfo = L"Velmora Studio v3.7.1";
  info.originalFilename = L"flash-12.vmlog";
  info.description = L"walk";
  a.analysis.WriteFinalResult(info);
  // The tests run with TZ=UTC.
  const char* zone = std::getenv("TZ");
  if (zone && std::string(zone) == "UTC") {
    EXPECT_EQ(a.analysis.GetResult(),
              "\nFinal result:\nFile info:\n\tcreateDate: 2023-11-14 22:13:20\n"
              "\tversionInfo: Velmora Studio v3.7.1\n\toriginalFilename: flash-12.vmlog\n"
              "\tdescription: walk\n");
  } else {
    EXPECT_TRUE(a.analysis.GetResult().StartsWith("\nFinal result:\nFile info:\n\tcreateDate: "));
  }
}

}  // namespace velmora::log_analysis_test
