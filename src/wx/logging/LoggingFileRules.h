// The logging dialog's file page without its window: where the compression
// lives in the log path, what storing the page's settings checks and keeps,
// the writer settings of a recording, which controls the page enables, and
// the file dialog's choice of types.
//
// Window-free (wxBase only); the dialog (LoggingWindow) reads its controls
// into a FileLoggingForm and applies what these rules give back.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "dll/LogSettings.h"
#include "wx/common/LogFileNames.h"

class VelmoraStudioConfig;

// The compression choice's entries: 0 none, 1 ".gz", 2 ".bz2", 3 ".Z".
struct CompressedPath {
  wxString path;
  int entry = 0;
};
// A path whose extension is "gz", "bz2" or "z" (any case) selects that entry
// and, with cut, loses its last "." and all after it; any other path gets
// the ending of `entry` appended and keeps the entry.
CompressedPath ParseCompression(const wxString& path, int entry, bool cut);

// The library takes the split size in bytes as a signed 32-bit number: 2047
// megabytes is the most that fits.
inline constexpr int32_t kMaxIntervalMegabytes = 2047;
// The split interval typed in the page, as megabytes (type 0) or seconds
// (type 1): a whole decimal number from 1 to the largest that fits; nothing
// for anything else.
std::optional<int32_t> ParseLoggingInterval(const wxString& text, int intervalType);

// "hh:mm:ss" of a duration in seconds (hours may pass 99).
wxString HoursMinutesSeconds(int64_t seconds);

// What the file page's controls hold.
struct FileLoggingForm {
  wxString fileName;  // without its compression ending
  int compression = 0;
  int existBehaviour = 2;
  wxString description;
  bool useTimer = false;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  bool useInterval = false;
  wxString interval;
  int intervalType = 1;  // 0 megabytes, 1 seconds
};

struct FileLoggingCheck {
  LogFileNameCheck name;
  bool timerTooShort = false;
  bool intervalInvalid = false;
  int32_t timerSeconds = 0;
  int32_t interval = 0;  // 0 while splitting is off
  wxString dest;         // the file name with its compression ending

  bool Failed() const { return name.Failed() || timerTooShort || intervalInvalid; }
  // The name's lines, then "A minimum timer duration of 1 second is
  // required!\n", then "Invalid value!\n".
  wxString Messages() const;
};
FileLoggingCheck CheckFileLoggingForm(const FileLoggingForm& form);

// Keeps a form that passed its check in the settings.
void StoreFileLoggingForm(const FileLoggingForm& form, const FileLoggingCheck& check,
                          VelmoraStudioConfig& settings);
// The form the settings give. In default mode the exist choice offers no
// "Append to File": a stored append shows as auto-number, which keeps the
// earlier file as append would have, instead of the choice's first entry,
// which would overwrite it.
FileLoggingForm LoadFileLoggingForm(const VelmoraStudioConfig& settings, bool defaultMode);

// Fills a recording's writer settings from the settings: a start fills a new
// record, a stop the running recording's. MAT files cannot be appended to:
// an append becomes auto-number, and the result tells so.
struct RecordingFill {
  bool appendReplaced = false;
};
RecordingFill FillRecordingSettings(velmora::LogWriterSettings& writer,
                                    const VelmoraStudioConfig& settings, bool start,
                                    bool defaultMode, int64_t now);
// The type a file name writes (a compression ending looked through).
velmora::LogFileType RecordedFileType(const wxString& fileName);

// Which of the file page's controls are enabled and checked.
struct FilePageState {
  bool settingsEnabled = true;  // name, browse, description, compression, exist, timer, save
  bool timerPanelEnabled = false;
  bool startFlashEnabled = true;
  bool startFlashChecked = false;
  bool intervalEnabled = false;
  bool intervalChecked = false;
  bool intervalPanelEnabled = false;
  bool fillLossEnabled = false;
  bool fillLossChecked = false;
  bool convertEnabled = false;
  bool convertChecked = false;
};
FilePageState FilePageControls(bool logging, bool timerChecked, const wxString& fileName,
                               const VelmoraStudioConfig& settings);

// The start button and the book's pages.
struct FileStartButton {
  bool pagesEnabled = false;
  bool enabled = false;
  wxString label;    // "Start" or "Stop"
  wxString tooltip;  // "Save and start logging to file." or "Stop logging to file."
};
FileStartButton FileStartButtonState(const wxString& port, bool connected, bool logging,
                                     bool forceDisabled);

// The file dialog's filters for the types the library writes: BVH (only
// when enabled), CSV, native, MAT, then all files.
wxString RecordingWildcard(const std::vector<velmora::LogFileType>& supported, bool bvhEnabled);

// The names (by `name`) of the nodes a start question is about, those marked
// false, in node order, joined by ", "; empty when every node is fine.
wxString LoggingNodeNames(const std::map<uint32_t, bool>& nodes,
                          const std::function<wxString(uint32_t)>& name);
