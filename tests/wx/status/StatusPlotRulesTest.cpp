// The node status plots without the window: the one-point-a-second rule of
// a curve, what a sample, the link statistics and gaps give the twelve
// plots, and a replay's per-second statistics. The curves are plain series
// behind the same point rule the window's plot layers use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "wx/plot/PlotSeries.h"
#include "wx/status/StatusPlotFeed.h"
#include "wx/status/StatusPlotRules.h"

namespace velmora::status_plot_rules_test {

using Lines = std::vector<std::string>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Number(double v) {
  if (std::isnan(v)) return "gap";
  std::ostringstream text;
  text << v;
  return text.str();
}

Lines Points(const PlotSeries& series) {
  Lines points;
  for (size_t i = 0; i < series.GetSize(); ++i)
    points.push_back(Number(series.GetX(i)) + ":" + Number(series.GetY(i)));
  return points;
}

TEST(StatusPointRule, AtMostOnePointASecond) {
  const struct {
    const char* what;
    std::vector<std::pair<int64_t, double>> added;
    Lines points;
    std::vector<bool> kept;
  } cases[] = {
      {"seconds in order", {{10, 1}, {11, 2}, {13, 3}}, {"10:1", "11:2", "13:3"}, {1, 1, 1}},
      {"a second value moves the first back", {{10, 1}, {10, 2}}, {"9:1", "10:2"}, {1, 1}},
      {"a third in that second is dropped",
       {{10, 1}, {10, 2}, {10, 3}},
       {"9:1", "10:2"},
       {1, 1, 0}},
      {"the second before is taken", {{9, 0}, {10, 1}, {10, 2}}, {"9:0", "10:1"}, {1, 1, 0}},
      {"older than the last", {{10, 1}, {9, 2}, {10, 3}}, {"9:1", "10:3"}, {1, 0, 1}},
      {"a gap breaks once",
       {{10, 1}, {11, kNaN}, {12, kNaN}, {13, 2}},
       {"10:1", "11:gap", "13:2"},
       {1, 1, 0, 1}},
      // Moving the gap back a second would only shift the break.
      {"a gap twice in one second",
       {{10, 1}, {12, kNaN}, {12, kNaN}},
       {"10:1", "12:gap"},
       {1, 1, 0}},
      {"a value after a gap in its second",
       {{10, 1}, {12, kNaN}, {12, 3}},
       {"10:1", "11:gap", "12:3"},
       {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlotSeries series;
    PlotPointListOf<PlotSeries> points(series);
    std::vector<bool> kept;
    for (const auto& [time, value] : c.added)
      kept.push_back(status_plots::AddPoint(points, time, value));
    EXPECT_EQ(Points(series), c.points);
    EXPECT_EQ(kept, c.kept);
  }
}

// Twelve plots of series per column, fed through the point rule; every call
// is kept as "plot column time value".
class SeriesCurves : public StatusCurves {
public:
  std::map<uint32_t, int> columns;
  std::map<std::pair<unsigned, int>, PlotSeries> series;
  Lines calls;

  int Column(uint32_t node) override {
    const auto it = columns.find(node);
    return it == columns.end() ? -1 : it->second;
  }
  void AddPoint(unsigned plot, int column, int64_t time, double value) override {
    calls.push_back(std::to_string(plot) + " " + std::to_string(column) + " " +
                    std::to_string(time) + " " + Number(value));
    PlotPointListOf<PlotSeries> points(series[{plot, column}]);
    status_plots::AddPoint(points, time, value);
  }
  Lines PointsOf(unsigned plot, int column) { return Points(series[{plot, column}]); }
  // The calls for one plot.
  Lines CallsOf(unsigned plot) const {
    Lines out;
    for (const std::string& c : calls)
      if (c.rfind(std::to_string(plot) + " ", 0) == 0) out.push_back(c);
    return out;
  }
};

Sample At(double t, uint32_t lost = 0) {
  Sample s;
  s.SetTimestamp(t, true);
  s.lostSamples = lost;
  return s;
}

Sample WithRssi(Sample s, double rssi) {
  s.hasRssi = true;
  s.rssi = rssi;
  return s;
}

TEST(StatusFeed, SampleValuesReachTheirPlotsConvertedOrRaw) {
  SeriesCurves curves;
  curves.columns = {{5, 0}, {6, 1}};
  StatusPlotFeed feed(curves);
  ASSERT_EQ(feed.Specs().size(), status_plots::kPlotCount);
  EXPECT_EQ(feed.Specs()[0].ToString(), "Status_0_0__");
  EXPECT_EQ(feed.Specs()[11].ToString(), "Status_11_0__");
  EXPECT_EQ(status_plots::WindowName(11), "Plot status 11");

  Sample s = WithRssi(At(100.4, 3), -71);
  s.status[0] = StatusValue(1, 4.0, 800);   // battery
  s.status[2] = StatusValue(1, 25.4, 400);  // CPU temperature
  s.status[6] = StatusValue(1, 3.9, 780);   // the state of charge
  feed.AddSample(5, 100, s, false);
  EXPECT_EQ(curves.calls,
            (Lines{"0 0 100 4", "1 0 100 25.4", "3 0 100 -71", "5 0 100 3", "9 0 100 3.9"}));
  curves.calls.clear();
  // Raw: the readings as transmitted; the signal strength and the lost count
  // are no status readings and stay as they are.
  feed.AddSample(6, 100, s, true);
  EXPECT_EQ(curves.calls,
            (Lines{"0 1 100 800", "1 1 100 400", "3 1 100 -71", "5 1 100 3", "9 1 100 780"}));
  curves.calls.clear();
  // Without a column (a gateway, an unknown node) nothing is added.
  feed.AddSample(7, 100, s, false);
  feed.AddAverageValue(7, 100, -70);
  feed.AddLinkStatistics(7, 100, 1, 50);
  feed.AddGap(7, 100);
  EXPECT_EQ(curves.calls, Lines{});
  EXPECT_EQ(feed.GetLastUpdate(7), 0);
}

TEST(StatusFeed, LinkStatisticsGapsAndTheLastUpdate) {
  SeriesCurves curves;
  curves.columns = {{5, 0}};
  StatusPlotFeed feed(curves);
  EXPECT_EQ(feed.GetLastUpdate(5), 0);
  feed.AddLinkStatistics(5, 200, 2, 20);
  EXPECT_EQ(feed.GetLastUpdate(5), 200);
  // Nothing expected in that second: the count, a gap in the loss plot, and
  // the last update stays.
  feed.AddLinkStatistics(5, 201, 0, kNaN);
  EXPECT_EQ(feed.GetLastUpdate(5), 200);
  // A node gone silent counts as fully lost, which is an update.
  feed.AddLinkStatistics(5, 202, 0, 100);
  EXPECT_EQ(feed.GetLastUpdate(5), 202);
  EXPECT_EQ(curves.PointsOf(status_plots::kLostPlot, 0), (Lines{"200:2", "201:0", "202:0"}));
  EXPECT_EQ(curves.PointsOf(status_plots::kLossPlot, 0), (Lines{"200:20", "201:gap", "202:100"}));
  feed.AddAverageValue(5, 202, -64.5);
  EXPECT_EQ(curves.PointsOf(status_plots::kSignalPlot, 0), Lines{"202:-64.5"});

  // A paused replay's gaps: every plot breaks once, however often.
  for (int64_t t : {203, 204, 205}) feed.AddGap(5, t);
  for (unsigned plot = 0; plot < status_plots::kPlotCount; ++plot) {
    const Lines points = curves.PointsOf(plot, 0);
    ASSERT_FALSE(points.empty()) << plot;
    EXPECT_EQ(points.back(), "203:gap") << plot;
    EXPECT_EQ(std::count(points.begin(), points.end(), "203:gap"), 1) << plot;
  }
  feed.ForgetUpdates();
  EXPECT_EQ(feed.GetLastUpdate(5), 0);
}

// A second is reported once it has closed, before the sample that opens
// the next one, and a node's last second after its samples: here second 10
// lost 2 of 4 samples (two came, two were lost) and second 11 lost none.
TEST(StatusFeed, ReplayReportsEachSecondWithItsOwnSamples) {
  SeriesCurves curves;
  curves.columns = {{5, 0}};
  StatusPlotFeed feed(curves);
  feed.AddSamples({{5, {At(10.2), At(10.7, 2), At(11.1)}}}, false);
  EXPECT_EQ(curves.CallsOf(status_plots::kLossPlot), (Lines{"4 0 10 50", "4 0 11 0"}));
  EXPECT_EQ(curves.PointsOf(status_plots::kLossPlot, 0), (Lines{"10:50", "11:0"}));
  // The lost counts: each sample's, the second's statistics in between.
  EXPECT_EQ(curves.CallsOf(status_plots::kLostPlot),
            (Lines{"5 0 10 0", "5 0 10 2", "5 0 10 2", "5 0 11 0", "5 0 11 0"}));
  // No signal strength came: the seconds' means are gaps.
  EXPECT_EQ(curves.CallsOf(status_plots::kSignalPlot), (Lines{"3 0 10 gap", "3 0 11 gap"}));
}

TEST(StatusFeed, ReplayTalliesStartAfreshPerNodeAndSkipTimelessSamples) {
  SeriesCurves curves;
  curves.columns = {{5, 0}, {6, 1}};
  StatusPlotFeed feed(curves);
  feed.AddSamples({{5, {WithRssi(At(20.1), -60), WithRssi(At(20.5, 1), -70), At(20.9)}},
                   {6, {At(20.2, 3), At(kNaN, 50), At(std::numeric_limits<double>::infinity())}},
                   {7, {At(20.3, 9)}}},
                  false);
  // All samples of node 5 in one second: one statistics point, with the
  // mean of the two signal strengths.
  EXPECT_EQ(curves.CallsOf(status_plots::kLossPlot), (Lines{"4 0 20 25", "4 1 20 75"}));
  const Lines signal = curves.CallsOf(status_plots::kSignalPlot);
  EXPECT_NE(std::find(signal.begin(), signal.end(), "3 0 20 -65"), signal.end());
  // Node 6's timeless samples count nowhere (their 50 lost samples are not
  // in its share); node 7 has no column.
  EXPECT_EQ(curves.PointsOf(status_plots::kLossPlot, 1), Lines{"20:75"});
  EXPECT_EQ(feed.GetLastUpdate(5), 20);
  EXPECT_EQ(feed.GetLastUpdate(6), 20);
  EXPECT_FALSE(status_plots::SampleSecond(kNaN));
  EXPECT_FALSE(status_plots::SampleSecond(1e19));
  EXPECT_EQ(status_plots::SampleSecond(1700000000.9), 1700000000);
}

TEST(StatusTally, SecondsCloseOnTheFirstSampleOfTheNext) {
  status_plots::SecondTally tally;
  EXPECT_FALSE(tally.Finish());
  EXPECT_FALSE(tally.Add(30, WithRssi(At(30.0), -50)));
  EXPECT_FALSE(tally.Add(30, At(30.5, 1)));
  const auto closed = tally.Add(32, At(32.0, 4));
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->second, 30);
  EXPECT_EQ(closed->signalMean, -50);
  EXPECT_EQ(closed->lost, 1u);
  EXPECT_NEAR(closed->percent, 100.0 / 3, 1e-12);
  const auto last = tally.Finish();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->second, 32);
  EXPECT_TRUE(std::isnan(last->signalMean));
  EXPECT_EQ(last->percent, 80);
  EXPECT_FALSE(tally.Finish());
}

}  // namespace velmora::status_plot_rules_test
