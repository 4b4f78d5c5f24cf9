/*
 * Checks ToolbarDisplay, which maps a ToolbarSituation (the port kind, its state number and some
 * flags) to the look of the tools, and two text helpers for the countdown and the port menu. The
 * expected tools are written as narrow strings, and ExpectTool converts the actual look to UTF-8
 * before comparing. Enabling has three outcomes, because an unset optional means that the present
 * enabling is left alone; the tables write this as "-". Each row has its own situation, so the
 * rows do not depend on one another or on their order.
 */
#include "wx/shell/ToolbarDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::toolbar_display_test {

using Port = ToolbarSituation::Port;

// The line break is part of the compared text. The help does not follow the label's wording:
// Connecting still has this text, and Disconnecting has the other one.
const char* const kConnectHelp = "Select the port to use,\nor connect to the selected port.";
const char* const kDisconnectHelp =
    "Select the port to use,\nor disconnect from the selected port.";

// One expected tool: enabling ("-" unchanged), image, label, help, toggled.
struct Tool {
  const char* enabled;
  const char* image;
  const char* label;
  const char* help;
  // Defaulted so that only the paused replay, the one row with a pressed tool, has to name it.
  bool toggled = false;
};

// SCOPED_TRACE adds the tool's name to the row's trace, and the EXPECT checks run on after a
// mismatch, so one run lists every wrong field of a tool.
void ExpectTool(const ToolLook& look, const Tool& want, const char* tool) {
  SCOPED_TRACE(tool);
  const std::string enabled = !look.enabled ? "-" : *look.enabled ? "yes" : "no";
  EXPECT_EQ(enabled, want.enabled);
  EXPECT_EQ(look.image.utf8_string(), want.image);
  EXPECT_EQ(look.label.utf8_string(), want.label);
  EXPECT_EQ(look.help.utf8_string(), want.help);
  EXPECT_EQ(look.toggled, want.toggled);
}

// The rows show state 0 as closed, 1 as closing, 2 as open and 3 as opening. Connect and Record
// are disabled in 1 and 3. Logging turns Record into Stop while the port is open. The clock image
// needs useTimer before logging, but fileTimerActive once logging runs: with state 2, logging and
// useTimer the image is media-playback-stop-8, and with fileTimerActive added it is
// media-playback-stop-8-clock.
TEST(ToolbarDisplay, ConnectRecordAndPauseFollowThePortsSituation) {
  struct Case {
    const char* name;
    ToolbarSituation situation;
    Tool connect, record, pause;
    // A connection gives yes or no, and logging locks the choices; without a port or with a replay
    // they keep their enabling.
    const char* timerChoices;  // "-" unchanged
  };
  const Tool pauseOff{"no", "media-playback-pause-8", "Pause", "Pause replay."};
  // recordIdle and recordReady differ in enabling alone. A running replay gives the idle look, one
  // not yet started the ready look.
  const Tool recordIdle{"no", "media-record-6", "Record", "Start logging to file."};
  const Tool recordReady{"yes", "media-record-6", "Record", "Start logging to file."};
  const Case cases[] = {
      {"no port",
       {},
       {"yes", "network-disconnect-3", "Connect", kConnectHelp},
       recordIdle,
       pauseOff,
       "-"},
      {"closed port",
       {.port = Port::Connection, .state = 0},
       {"yes", "network-disconnect-3", "Connect", kConnectHelp},
       recordReady,
       pauseOff,
       "yes"},
      {"closing port",
       {.port = Port::Connection, .state = 1},
       {"no", "network-connect-3", "Disconnecting", kDisconnectHelp},
       recordIdle,
       pauseOff,
       "yes"},
      {"open port",
       {.port = Port::Connection, .state = 2},
       {"yes", "network-connect-3", "Disconnect", kDisconnectHelp},
       recordReady,
       pauseOff,
       "yes"},
      // Opening: both tools wait, Connect still shows the unplugged image.
      {"opening port",
       {.port = Port::Connection, .state = 3},
       {"no", "network-disconnect-3", "Connecting", kConnectHelp},
       recordIdle,
       pauseOff,
       "yes"},
      {"open port with the timer setting on",
       {.port = Port::Connection, .state = 2, .useTimer = true},
       {"yes", "network-connect-3", "Disconnect", kDisconnectHelp},
       {"yes", "media-record-6-clock", "Record", "Start logging to file."},
       pauseOff,
       "yes"},
      {"open port logging without a timer",
       {.port = Port::Connection, .state = 2, .logging = true},
       {"yes", "network-connect-3", "Disconnect", kDisconnectHelp},
       {"yes", "media-playback-stop-8", "Stop", "Finish logging to file."},
       pauseOff,
       "no"},
      // Logging started without a timer: the setting alone no longer counts.
      {"open port logging, setting on but no file timer",
       {.port = Port::Connection, .state = 2, .logging = true, .useTimer = true},
       {"yes", "network-connect-3", "Disconnect", kDisconnectHelp},
       {"yes", "media-playback-stop-8", "Stop", "Finish logging to file."},
       pauseOff,
       "no"},
      {"open port logging with its timer",
       {.port = Port::Connection,
        .state = 2,
        .logging = true,
        .fileTimerActive = true,
        .useTimer = true},
       {"yes", "network-connect-3", "Disconnect", kDisconnectHelp},
       {"yes", "media-playback-stop-8-clock", "Stop", "Finish logging to file."},
       pauseOff,
       "no"},
      // Still logging while the port closes: no Stop, the choices stay locked.
      {"closing port still logging",
       {.port = Port::Connection, .state = 1, .logging = true},
       {"no", "network-connect-3", "Disconnecting", kDisconnectHelp},
       recordIdle,
       pauseOff,
       "no"},
      {"replay not started",
       {.port = Port::Replay},
       {"yes", "network-disconnect-3", "Open", kConnectHelp},
       recordReady,
       pauseOff,
       "-"},
      {"binary replay running",
       {.port = Port::Replay, .replaying = true},
       {"yes", "text-x-hex", "Close", kDisconnectHelp},
       recordIdle,
       {"yes", "media-playback-pause-8", "Pause", "Pause replay."},
       "-"},
      {"paused CSV replay",
       {.port = Port::Replay, .replaying = true, .paused = true, .csv = true},
       {"yes", "text-csv", "Close", kDisconnectHelp},
       recordIdle,
       {"yes", "media-playback-start-8", "Resume", "Resume replay.", true},
       "-"},
      // A pause flag of a replay of another port shows nothing.
      {"paused flag without replaying",
       {.port = Port::Replay, .paused = true},
       {"yes", "network-disconnect-3", "Open", kConnectHelp},
       recordReady,
       pauseOff,
       "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolbarLook look = ToolbarDisplay(c.situation);
    ExpectTool(look.connect, c.connect, "Connect");
    ExpectTool(look.record, c.record, "Record");
    ExpectTool(look.pause, c.pause, "Pause");
    const std::string choices = !look.timerChoicesEnabled   ? "-"
                                : *look.timerChoicesEnabled ? "yes"
                                                            : "no";
    EXPECT_EQ(choices, c.timerChoices);
  }
}

// Each output tool needs state 2 of a Connection and items of its own: with outputHighItems alone,
// high is enabled and low is not. Items count for nothing on a closed port, a replay or no port.
TEST(ToolbarDisplay, OutputToolsNeedAnOpenPortAndItems) {
  struct Case {
    const char* name;
    ToolbarSituation situation;
    bool high, low;
  };
  const Case cases[] = {
      {"open, both with items",
       {.port = Port::Connection, .state = 2, .outputHighItems = true, .outputLowItems = true},
       true,
       true},
      {"open, only high items",
       {.port = Port::Connection, .state = 2, .outputHighItems = true},
       true,
       false},
      {"closed with items",
       {.port = Port::Connection, .state = 0, .outputHighItems = true, .outputLowItems = true},
       false,
       false},
      {"replay with items",
       {.port = Port::Replay, .replaying = true, .outputHighItems = true, .outputLowItems = true},
       false,
       false},
      {"no port with items", {.outputHighItems = true, .outputLowItems = true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolbarLook look = ToolbarDisplay(c.situation);
    EXPECT_EQ(look.outputHigh.enabled, c.high);
    EXPECT_EQ(look.outputLow.enabled, c.low);
    EXPECT_EQ(look.outputHigh.image, "io-high");
    EXPECT_EQ(look.outputLow.image, "io-low");
  }
}

// visualizeData decides first: a hidden node changes the image only while the plots are updated,
// and with updating off both values of hidden give the same look. Label and help name the opposite
// of the present setting, so visualizeData true gives Hide.
TEST(ToolbarDisplay, ShowToolFollowsVisualizeDataAndHiddenNodesInEveryCase) {
  struct Case {
    bool visualize, hidden;
    Tool show;
  };
  const Case cases[] = {
      {true, false, {"-", "office-chart-line", "Hide", "Disable updating the plots."}},
      {true, true, {"-", "office-chart-line-some", "Hide", "Disable updating the plots."}},
      {false, false, {"-", "office-chart-line-hide", "Show", "Enable updating the plots."}},
      {false, true, {"-", "office-chart-line-hide", "Show", "Enable updating the plots."}},
  };
  // Runs the four rows for each of three port kinds, twelve combinations, to show that the port
  // has no effect on this tool.
  for (Port port : {Port::None, Port::Replay, Port::Connection}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(int(port)) + " " + std::to_string(c.visualize) + " " +
                   std::to_string(c.hidden));
      ToolbarSituation situation{.port = port, .state = 2, .replaying = true};
      situation.visualizeData = c.visualize;
      situation.hiddenNode = c.hidden;
      ExpectTool(ToolbarDisplay(situation).show, c.show, "Show");
    }
  }
}

// Seconds are split into hours, minutes and seconds of at least two digits: 3725 = 1*3600 + 2*60 +
// 5 gives 01:02:05.
TEST(ToolbarDisplay, CountdownText) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {3725, "01:02:05"},
      {1, "00:00:01"},
      {59, "00:00:59"},
      {60, "00:01:00"},
      {3600, "01:00:00"},
      {86399, "23:59:59"},
      // Hours do not wrap at a day.
      {360000, "100:00:00"},
      // Zero or less removes the countdown.
      {0, ""},
      {-1, ""},
      {-3725, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CountdownText(c.seconds), c.text) << c.seconds;
}

// A label is a marker or nothing, then a blank, then the port. MarkedPortLabel replaces what
// stands before the first blank, so marking twice leaves one marker, and unmarking keeps the
// leading blank.
TEST(ToolbarDisplay, ConnectMenuMarksReplaceTheOldMarker) {
  const struct {
    const wxString label;
    bool marked;
    const wxString want;
  } cases[] = {
      {" /dev/ttyUSB0", true, L"\u25B6 /dev/ttyUSB0"},
      {L"\u25B6 /dev/ttyUSB0", false, " /dev/ttyUSB0"},
      {L"\u25B6 /dev/ttyUSB0", true, L"\u25B6 /dev/ttyUSB0"},
      // Only the marker before the first blank goes; later blanks stay.
      {" log:/home/u/my walk.csv", true, L"\u25B6 log:/home/u/my walk.csv"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MarkedPortLabel(c.label, c.marked), c.want) << c.label.utf8_string();
}

}  // namespace velmora::toolbar_display_test
