/*
 * Works out the look of each toolbar tool purely from the situation passed in. ToolbarDisplay asks
 * one helper each for the connect, record and pause tools and fills in the output and show tools
 * itself. The helpers first look at the kind of port, since the connection state and the replay
 * flags each matter for one kind only. The two text functions at the end are independent of this.
 */
#include "wx/shell/ToolbarDisplay.h"

namespace {

const wxString kConnectHelp = "Select the port to use,\nor connect to the selected port.";
const wxString kDisconnectHelp = "Select the port to use,\nor disconnect from the selected port.";
const wxString kStartLogging = "Start logging to file.";

ToolLook ConnectLook(const ToolbarSituation& s) {
  using Port = ToolbarSituation::Port;
  switch (s.port) {
    case Port::Replay:
      if (s.replaying)
        return {true, s.csv ? "text-csv" : "text-x-hex", "Close", kDisconnectHelp, false};
      return {true, "network-disconnect-3", "Open", kConnectHelp, false};
    case Port::Connection: {
      // A closing port still shows the connected image and help until it is closed.
      const bool linked = s.state == 1 || s.state == 2;
      const wxString label = s.state == 2   ? "Disconnect"
                             : s.state == 3 ? "Connecting"
                             : s.state == 1 ? "Disconnecting"
                                            : "Connect";
      // The tool is locked during both transitions, opening and closing.
      return {s.state == 0 || s.state == 2, linked ? "network-connect-3" : "network-disconnect-3",
              label, linked ? kDisconnectHelp : kConnectHelp, false};
    }
    case Port::None: break;
  }
  return {true, "network-disconnect-3", "Connect", kConnectHelp, false};
}

ToolLook RecordLook(const ToolbarSituation& s) {
  using Port = ToolbarSituation::Port;
  if (s.port == Port::Replay)
    return {!s.replaying, "media-record-6", "Record", kStartLogging, false};
  if (s.port == Port::None) return {false, "media-record-6", "Record", kStartLogging, false};
  // Once logging runs, only the active file timer counts; the setting merely announces what the
  // next start will do.
  const bool timed = s.fileTimerActive || (!s.logging && s.useTimer);
  const bool enabled = s.state == 0 || s.state == 2;
  // Stop needs an open port as well as logging; a logging port in another state still shows
  // Record.
  if (s.state == 2 && s.logging)
    return {enabled, timed ? "media-playback-stop-8-clock" : "media-playback-stop-8", "Stop",
            "Finish logging to file.", false};
  return {enabled, timed ? "media-record-6-clock" : "media-record-6", "Record", kStartLogging,
          false};
}

ToolLook PauseLook(const ToolbarSituation& s) {
  const bool replay = s.port == ToolbarSituation::Port::Replay;
  const bool paused = replay && s.replaying && s.paused;
  if (paused) return {true, "media-playback-start-8", "Resume", "Resume replay.", true};
  // Disabled unless a replay runs, so it also serves the ports that are not replayed.
  return {replay && s.replaying, "media-playback-pause-8", "Pause", "Pause replay.", false};
}

}  // namespace

ToolbarLook ToolbarDisplay(const ToolbarSituation& s) {
  ToolbarLook look;
  look.connect = ConnectLook(s);
  look.record = RecordLook(s);
  look.pause = PauseLook(s);
  const bool open = s.port == ToolbarSituation::Port::Connection && s.state == 2;
  look.outputHigh = {open && s.outputHighItems, "io-high", {}, {}, false};
  look.outputLow = {open && s.outputLowItems, "io-low", {}, {}, false};
  // Left empty for the other kinds of port, which tells the window to keep the choices as they
  // are.
  if (s.port == ToolbarSituation::Port::Connection) look.timerChoicesEnabled = !s.logging;
  if (s.visualizeData)
    look.show = {std::nullopt, s.hiddenNode ? "office-chart-line-some" : "office-chart-line",
                 "Hide", "Disable updating the plots.", false};
  else
    look.show = {std::nullopt, "office-chart-line-hide", "Show", "Enable updating the plots.",
                 false};
  return look;
}

wxString CountdownText(int64_t seconds) {
  if (seconds <= 0) return {};
  // 3661 gives 01:01:01 and 360000 gives 100:00:00. The casts match the argument type that %lld
  // requires on every platform.
  return wxString::Format("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                          static_cast<long long>(seconds / 60 % 60),
                          static_cast<long long>(seconds % 60));
}

wxString MarkedPortLabel(const wxString& label, bool marked) {
  // Dropping the text up to the first blank removes the old mark, so marks do not pile up. The
  // label must therefore already hold a blank before its name; without any blank the name would be
  // lost.
  return (marked ? wxString(L"\u25B6 ") : wxString(" ")) + label.AfterFirst(' ');
}
