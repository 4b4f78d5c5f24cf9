// What the main toolbar shows for the selected port: each state-bearing
// tool's enabling, image, label and short help, worked out from the port's
// situation without a window. The window applies the result to its tools;
// the countdown text and the Connect dropdown's port marks are worked out
// here too.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

struct ToolbarSituation {
  enum class Port { None, Replay, Connection };
  Port port = Port::None;
  // Connection: the port's connection state (0 closed, 1 closing, 2 open,
  // 3 opening), whether it logs to file, whether its file timer runs, and
  // the "logging/useTimer" setting.
  int32_t state = 0;
  bool logging = false;
  bool fileTimerActive = false;
  bool useTimer = false;
  // Replay: whether the replay dialog replays this port, is paused, and the
  // log file is a CSV file.
  bool replaying = false;
  bool paused = false;
  bool csv = false;
  // Every case: "visualizeData", whether the port's shown-nodes map holds a
  // hidden node, and whether the Output High and Output Low dropdowns hold
  // items.
  bool visualizeData = false;
  bool hiddenNode = false;
  bool outputHighItems = false;
  bool outputLowItems = false;
};

struct ToolLook {
  // Empty when the tool's enabling stays as it is.
  std::optional<bool> enabled;
  wxString image;
  // Empty for the Output tools, whose texts never change.
  wxString label;
  wxString help;
  bool toggled = false;
};

struct ToolbarLook {
  ToolLook connect, record, pause, show, outputHigh, outputLow;
  // The Record dropdown's timer choices; empty when they stay as they are.
  std::optional<bool> timerChoicesEnabled;
};

// The file timer counts as running when the dialog says so, or, before
// logging starts, when the timer setting is on.
ToolbarLook ToolbarDisplay(const ToolbarSituation& situation);

// "hh:mm:ss" of a positive number of seconds (hours not wrapped); empty for
// zero or less, which removes the countdown.
wxString CountdownText(int64_t seconds);

// A Connect dropdown port item's label with its mark: "▶ " when marked, one
// blank otherwise, followed by the old label's text after its first blank.
wxString MarkedPortLabel(const wxString& label, bool marked);
