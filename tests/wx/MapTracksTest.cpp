// The map's track scripts: fix markers, colours, the incremental GNSS and
// dead-reckoning arrays with their sent flags, placement on the world map and
// on an image, and the fit to the bounds of what was sent.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wx/MapTracks.h"

namespace velmora::map_tracks_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Fixture {
  MapTrackSettings settings;
  int64_t now = 1000000;
  MapTracks tracks{
      MapTrackHost{[] { return wxString("COM3"); }, [](uint32_t node) { return node + 100; },
                   [](uint32_t node) -> std::optional<MapNodeColour> {
                     if (node == 7) return MapNodeColour{47, 206, 85};
                     return std::nullopt;
                   },
                   [](uint32_t node) { return node != 9; }, [this] { return now; }},
      settings};
};

GPSsample Fix(double lat, double lon, bool navValid = true) {
  GPSsample gps;
  gps.navValid = navValid;
  gps.latitude = lat;
  gps.longitude = lon;
  return gps;
}

pdr::PDRStep StepAt(double x, double y) {
  pdr::PDRStep step;
  step.location = {x, y, 0};
  step.quaternion = Quaternion(1, 0, 0, 0);
  return step;
}

size_t Count(const MapScripts& scripts, const wxString& start) {
  size_t n = 0;
  for (const wxString& s : scripts) n += s.StartsWith(start);
  return n;
}

// The text of argument `index` (0-based) of a script "name(a, b, c);",
// where arrays and quoted texts are one argument each.
wxString Argument(const wxString& script, size_t index) {
  size_t depth = 0, start = script.find('(') + 1, arg = 0;
  bool quoted = false;
  for (size_t i = start; i < script.size(); ++i) {
    const wxUniChar c = script[i];
    if (c == '\'') quoted = !quoted;
    if (quoted) continue;
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if ((c == ',' && depth == 0) || (c == ')' && depth == 0 && i + 2 == script.size())) {
      if (arg == index) return script.substr(start, i - start).Strip(wxString::both);
      ++arg;
      start = i + 1;
    }
  }
  return "?";
}

}  // namespace

TEST(MapTracks, FixMarkerOnEveryChangeAndColourOnFirstPoint) {
  Fixture f;
  const struct {
    bool navValid;
    const char* fix;  // expected setFix, or "" for none
  } cases[] = {{true, "setFix(7, true, 107);"},
               {true, ""},
               {false, "setFix(7, false, 107);"},
               {false, ""},
               {true, "setFix(7, true, 107);"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const MapScripts out = f.tracks.AddGPSSample("COM3", 7, Fix(1, 2, cases[i].navValid));
    EXPECT_EQ(Count(out, "setFix("), cases[i].fix[0] ? 1u : 0u) << i;
    if (cases[i].fix[0]) {
      EXPECT_EQ(out.front(), cases[i].fix) << i;
    }
    EXPECT_EQ(Count(out, "setNodeColour("), i == 0 ? 1u : 0u) << i;
    if (i == 0) {
      EXPECT_EQ(out.back(), "setNodeColour(7, '#2FCE55', true);");
    }
  }
  // A node without a colour of its own and hidden in the legend.
  EXPECT_EQ(f.tracks.SendNodeColour(9).front(), "setNodeColour(9, '#000000', false);");
}

TEST(MapTracks, OtherPortOrSourceLeavesEverythingUntouched) {
  Fixture f;
  EXPECT_TRUE(f.tracks.AddGPSSample("COM4", 7, Fix(1, 2)).empty());
  EXPECT_TRUE(f.tracks.OnPDRStep("COM4", 7, StepAt(1, 2)).empty());
  EXPECT_TRUE(f.tracks.UpdateTracks().empty());
  EXPECT_TRUE(f.tracks.FitTracks().empty());
  EXPECT_EQ(f.tracks.RedrawTracks(), MapScripts{});
}

TEST(MapTracks, GnssPointsNewestFirstWithSentFlags) {
  Fixture f;
  f.settings.autoFitTrack = false;
  for (double lat : {1.0, 2.0, 3.0}) f.tracks.AddGPSSample("COM3", 7, Fix(lat, 5));
  MapScripts out = f.tracks.UpdateTracks();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Argument(out[0], 1), "[[3,5],[2,5],[1,5]]");
  EXPECT_EQ(Argument(out[0], 2), "[undefined,undefined,undefined]");
  EXPECT_EQ(Argument(out[0], 4), "[1,1,1]");
  // Each marker's tool tip as its numbers, the page's node number last.
  EXPECT_EQ(Argument(out[0], 3),
            "[[2,0,0,0,0,0,0,0,0,0,0],[1,0,0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0,0,0]]");
  EXPECT_EQ(Argument(out[0], 5), "107");
  EXPECT_TRUE(f.tracks.UpdateTracks().empty());  // nothing changed

  GPSsample moving = Fix(4.5, 5);
  moving.velValid = true;
  moving.courseOverGround = 12.25;
  moving.hour = 9;
  moving.minute = 5;
  moving.second = 7.125;
  moving.day = 28;
  moving.month = 12;
  moving.year = 2026;
  moving.altitudeMSL = 12.5;
  moving.speedOverGround = 1.4;
  moving.numberSvsInFix = 9;
  f.tracks.AddGPSSample("COM3", 7, moving);
  out = f.tracks.UpdateTracks();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Argument(out[0], 1), "[[4.5,5],[3,5]]");
  EXPECT_EQ(Argument(out[0], 2), "[12.25,undefined]");
  EXPECT_EQ(Argument(out[0], 3),
            "[[3,9,5,7.125,28,12,2026,12.25,12.5,1.4,9],[2,0,0,0,0,0,0,0,0,0,0]]");
  EXPECT_EQ(Argument(out[0], 4), "[1,0]");

  // A value the page cannot hold goes as null.
  GPSsample unknown = Fix(5, 5);
  unknown.altitudeMSL = std::numeric_limits<double>::quiet_NaN();
  f.tracks.AddGPSSample("COM3", 7, unknown);
  out = f.tracks.UpdateTracks();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Argument(out[0], 3),
            "[[4,0,0,0,0,0,0,0,null,0,0],[3,9,5,7.125,28,12,2026,12.25,12.5,1.4,9]]");
}

TEST(MapTracks, GnssFilterStillMovesTheFixMarker) {
  Fixture f;
  f.settings.showGPSFilter = 1;
  const MapScripts out = f.tracks.AddGPSSample("COM3", 7, Fix(1, 2, false));
  EXPECT_EQ(out, MapScripts{"setFix(7, false, 107);"});
  EXPECT_TRUE(f.tracks.UpdateTracks().empty());
}

TEST(MapTracks, PdrMarkersResendTheLastSentStep) {
  Fixture f;
  f.settings.mapSelection = 1;
  f.settings.autoFitTrack = false;
  f.tracks.OnPDRStep("COM3", 7, StepAt(0, 1));
  f.tracks.OnPDRStep("COM3", 7, StepAt(0, 2));
  MapScripts out = f.tracks.UpdateTracks();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Argument(out[0], 1), "[[1,0],[2,0]]");  // oldest first
  EXPECT_EQ(Argument(out[0], 4), "[1,1]");

  // A change of another node resends this node's last step with flag 0.
  f.tracks.OnPDRStep("COM3", 8, StepAt(0, 3));
  out = f.tracks.UpdateTracks();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(Argument(out[0], 0), "7");
  EXPECT_EQ(Argument(out[0], 1), "[[2,0]]");
  EXPECT_EQ(Argument(out[0], 4), "[0]");
  EXPECT_EQ(Argument(out[1], 4), "[1]");
  // Tool tips as numbers (index, time, heading, height), then the page's
  // node number and whether the steps are on the world map.
  EXPECT_EQ(Argument(out[0], 3), "[[1,0,90,0]]");
  EXPECT_EQ(Argument(out[0], 5), "107");
  EXPECT_EQ(Argument(out[0], 6), "false");
}

TEST(MapTracks, PdrPlacementOnWorldAndImage) {
  const struct {
    int selection;
    double startX, startY, heading, x, y;
    double first, second;
  } cases[] = {
      // World: 1000 m north of 0;0 is 1000 / 6371000 rad of latitude.
      {0, 0, 0, 30, 0, 1000, 1000.0 / 6371000 * 180 / M_PI, 0},
      // World, start heading a quarter turn past the yaw: north becomes west.
      {0, 0, 0, 120, 0, 1000, 0, -1000.0 / 6371000 * 180 / M_PI},
      // Image: y first, then x, each offset by the start.
      {1, 10, 20, 30, 1, 2, 22, 11},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.settings.autoFitTrack = false;
    f.settings.showPDRmarkers = false;
    f.settings.mapSelection = c.selection;
    f.settings.initialYaw = 30;
    f.settings.pdrStartCoordX = f.settings.imgPDRstartCoordX = c.startX;
    f.settings.pdrStartCoordY = f.settings.imgPDRstartCoordY = c.startY;
    f.settings.pdrStartHeading = f.settings.imgPDRstartHeading = c.heading;
    f.tracks.OnPDRStep("COM3", 7, StepAt(c.x, c.y));
    const MapScripts out = f.tracks.UpdateTracks();
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(out[0].StartsWith("setPDRTrack(7, [["));
    double first = 0, second = 0;
    ASSERT_TRUE(Argument(out[0], 1).Mid(2).BeforeFirst(',').ToCDouble(&first)) << out[0];
    ASSERT_TRUE(Argument(out[0], 1).AfterFirst(',').BeforeFirst(']').ToCDouble(&second)) << out[0];
    EXPECT_NEAR(first, c.first, 1e-8) << out[0];
    EXPECT_NEAR(second, c.second, 1e-8) << out[0];
  }
  const auto [lat, lon] = DestinationPoint(0, 0, 0, 1000);
  EXPECT_NEAR(lat, 0.008993, 1e-6);
  EXPECT_NEAR(lon, 0, 1e-12);
}

TEST(MapTracks, FitOnlyAfterPointsAndNotAfterClear) {
  Fixture f;
  EXPECT_TRUE(f.tracks.FitTracks().empty());
  f.tracks.AddGPSSample("COM3", 7, Fix(1, 2));
  f.tracks.AddGPSSample("COM3", 7, Fix(-3, 4));
  MapScripts out = f.tracks.UpdateTracks();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], "fitBounds([[-3,2],[1,4]]);");  // auto-fit after the track
  f.now += 2;
  f.tracks.AddGPSSample("COM3", 7, Fix(9, 9));
  EXPECT_EQ(Count(f.tracks.UpdateTracks(), "fitBounds("), 0u);  // within 3 s of the last fit

  EXPECT_EQ(f.tracks.ClearTracks(), MapScripts{"clearTracks();"});
  EXPECT_TRUE(f.tracks.FitTracks().empty());
  f.now += 10;
  EXPECT_TRUE(f.tracks.UpdateTracks().empty());
  EXPECT_TRUE(f.tracks.RedrawTracks().empty());
}

TEST(MapTracks, SwitchingAutoFitOnResendsAndFitsAtOnce) {
  Fixture f;
  f.tracks.AddGPSSample("COM3", 7, Fix(1, 2));
  f.tracks.OnPDRStep("COM3", 7, StepAt(0, 0));
  EXPECT_EQ(Count(f.tracks.UpdateTracks(), "fitBounds("), 1u);
  f.now += 1;
  EXPECT_TRUE(f.tracks.UpdateTracks().empty());  // nothing new
  f.tracks.ForceNextFit();
  const MapScripts out = f.tracks.UpdateTracks();
  EXPECT_EQ(Count(out, "appendGPSTrack("), 1u);
  EXPECT_EQ(Count(out, "appendPDRTrack("), 1u);
  EXPECT_EQ(Count(out, "fitBounds("), 1u);  // at once, though the last fit was 1 s ago
}

TEST(MapTracks, RedrawResendsEverythingFromScratch) {
  Fixture f;
  f.tracks.AddGPSSample("COM3", 7, Fix(1, 2));
  f.tracks.UpdateTracks();
  const MapScripts out = f.tracks.RedrawTracks();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "setFix(7, true, 107);");
  EXPECT_EQ(out[1], "setNodeColour(7, '#2FCE55', true);");
  EXPECT_EQ(Argument(out[2], 4), "[1]");
  EXPECT_EQ(out[3], "fitBounds([[1,2],[1,2]]);");
}

TEST(MapTracks, PlotViewsSendNothingButKeepTheChanges) {
  Fixture f;
  f.settings.mapSelection = 2;
  f.tracks.AddGPSSample("COM3", 7, Fix(1, 2));
  f.tracks.OnPDRStep("COM3", 7, StepAt(1, 2));
  EXPECT_TRUE(f.tracks.UpdateTracks().empty());
  f.settings.mapSelection = 0;
  EXPECT_EQ(Count(f.tracks.RedrawTracks(), "append"), 2u);
}

TEST(MapTracks, NonFiniteCoordinatesNeverReachAScript) {
  for (const bool markers : {true, false}) {
    Fixture f;
    f.settings.showGPSmarkers = f.settings.showPDRmarkers = markers;
    f.settings.mapSelection = 1;
    f.tracks.AddGPSSample("COM3", 7, Fix(1, 2));
    f.tracks.AddGPSSample("COM3", 7, Fix(kNaN, 2));
    f.tracks.OnPDRStep("COM3", 7, StepAt(0, 1));
    f.tracks.OnPDRStep("COM3", 7, StepAt(std::numeric_limits<double>::infinity(), 1));
    pdr::PDRStep badTurn = StepAt(0, 3);
    badTurn.quaternion = Quaternion(kNaN, 0, 0, 0);
    f.tracks.OnPDRStep("COM3", 7, badTurn);
    const MapScripts out = f.tracks.UpdateTracks();
    for (const wxString& s : out) {
      EXPECT_EQ(s.Lower().Find("nan"), wxNOT_FOUND) << s;
      EXPECT_EQ(s.Lower().Find("inf"), wxNOT_FOUND) << s;
    }
    // GNSS first (and fitted at once), then dead reckoning (image: y first).
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Argument(out[0], 1), "[[1,2]]") << markers;
    EXPECT_EQ(out[1], "fitBounds([[1,2],[1,2]]);");
    EXPECT_EQ(Argument(out[2], 1), "[[1,0],[3,0]]") << markers;
    EXPECT_EQ(f.tracks.FitTracks(), MapScripts{"fitBounds([[1,0],[3,2]]);"});
    if (markers) {
      EXPECT_EQ(Argument(out[2], 2).AfterFirst(',').BeforeFirst(']'), "undefined");
    }
  }
}

// Without markers the page keeps the line: the first update sends the whole
// track, each later one only what came since, and a redraw the whole again.
TEST(MapTracks, WithoutMarkersLaterUpdatesSendOnlyTheNewPoints) {
  for (const bool gnss : {true, false}) {
    Fixture f;
    f.settings.autoFitTrack = false;
    f.settings.showGPSmarkers = false;
    f.settings.showPDRmarkers = false;
    const auto add = [&](double a) {
      if (gnss) {
        f.tracks.AddGPSSample("COM3", 7, Fix(a, a + 1));
      } else {
        f.tracks.OnPDRStep("COM3", 7, StepAt(a, a + 1));
      }
    };
    const wxString set = gnss ? "setGPSTrack(7, " : "setPDRTrack(7, ";
    const wxString extend = gnss ? "extendGPSTrack(7, " : "extendPDRTrack(7, ";
    const auto trackCall = [&]() {
      for (const wxString& script : f.tracks.UpdateTracks())
        if (script.Contains("Track(7, ")) return script;
      return wxString();
    };
    for (int i = 0; i < 3; ++i) add(i);
    const wxString first = trackCall();
    EXPECT_TRUE(first.StartsWith(set)) << first;
    EXPECT_EQ(Argument(first, 1).Freq('['), 4u) << first;  // three points
    add(10);
    const wxString second = trackCall();
    EXPECT_TRUE(second.StartsWith(extend)) << second;
    EXPECT_EQ(Argument(second, 1).Freq('['), 2u) << second;             // the new point alone
    EXPECT_TRUE(Argument(second, 2).Contains("<td>4</td>")) << second;  // the count of all
    EXPECT_TRUE(trackCall().empty());                                   // nothing new: nothing sent
    bool redrawn = false;
    for (const wxString& script : f.tracks.RedrawTracks()) {
      if (!script.StartsWith(set)) continue;
      redrawn = true;
      EXPECT_EQ(Argument(script, 1).Freq('['), 5u) << script;
    }
    EXPECT_TRUE(redrawn) << gnss;
  }
}

}  // namespace velmora::map_tracks_test
