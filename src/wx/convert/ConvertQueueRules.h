// The conversion window's job queue without its window or the library: the
// jobs in queueing order and the records of their list rows, which jobs may
// start at a scheduler tick, what a start, a stop, a progress report and a
// timer tick do to them, and what the list's buttons and row activation do.
//
// The queue never calls the library. A tick asks for the starts that are
// due (Schedule); whoever runs them (ConvertLibraryCalls) hands each start's
// answer back (Begin), so every rule here decides over plain values. At most
// as many jobs run at once as the computer has processors, and jobs on one
// source with different output types run one after the other, in queue
// order. A start the library refuses ends its job: waiting for a start that
// never comes would keep the job, and the queue, busy for ever.
//
// Window-free (wxBase only); on the GUI thread only.
#pragma once

#include <wx/string.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "wx/convert/ConvertItem.h"

// The one-shot period of the window's timer, restarted while the queue is
// busy.
inline constexpr int kConvertTickMilliseconds = 200;
// What the filling window shows when a job it handed on has ended.
inline const char* const kFillLossExportedText = "Exporting finished.";

// The library's answer to one start.
struct ConvertStartAnswer {
  enum class Kind { Started, StillActive, Refused };
  Kind kind = Kind::Refused;
  wxString output;  // Started: the name the library writes
  wxString reason;  // Refused: what the library said, when it said anything
};

// One start the scheduler asks for: a merge of `files` into `mergeSettings`'
// file, or a conversion of `source`.
struct ConvertJobStart {
  int id = 0;
  bool merge = false;
  wxString source;
  velmora::ConvertFileSettings settings;
  std::vector<wxString> files;
  velmora::LogWriterSettings mergeSettings;
};

// A stop to make in the library: of the merge or the conversion of `file`.
struct ConvertJobStop {
  bool merge = false;
  wxString file;
};

class ConvertQueue {
public:
  // Appends a job; it gets the next id (counted for the queue's lifetime)
  // and a list row record. Returns the id.
  int Append(ConvertItem item);

  const std::vector<std::shared_ptr<ConvertItem>>& Items() const { return items_; }
  // Whether the queue holds any job (the main window asks before closing).
  bool Busy() const { return !items_.empty(); }
  const ConvertItem* Find(int id) const;
  // Whether a job converts `source` (compared as file names) to `type` and
  // has not ended.
  bool Pending(const wxString& source, velmora::LogFileType type) const;

  // The starts due now; ends, without a start, the merge jobs into the
  // native type whose merge is done. Each start is to be answered through
  // Begin before the next Schedule.
  struct Schedule {
    std::vector<ConvertJobStart> starts;
    bool changed = false;  // some job was started or ended
  };
  Schedule ScheduleStarts(unsigned processors);
  std::vector<ConvertStatusLine> Begin(const ConvertJobStart& start,
                                       const ConvertStartAnswer& answer);

  // A library progress report of type 4 (conversion) or 6 (merge) on the
  // file `port`. A merge's "Finished." hands its job on to the conversion;
  // its "Aborted." ends the job, whoever stopped it (the partial file is not
  // converted).
  struct Progress {
    bool found = false;
    int id = 0;
    std::vector<ConvertStatusLine> lines;
    bool ended = false;           // a final report: the window updates its controls
    bool notifyFillLoss = false;  // tell the filling window kFillLossExportedText
  };
  Progress OnProgress(const wxString& port, int type, int value, const wxString& text);

  // The timer's walk: the jobs whose rows to refresh, in queue order, then
  // the ended jobs leave the queue. The walk stops at the first queued job
  // unless a stop came since the last tick. guiUpdate: something left, or
  // the list's selection changed since.
  struct Tick {
    std::vector<int> refreshed;
    bool guiUpdate = false;
  };
  Tick TimerTick();
  // The list's selection changed: the next tick updates the controls.
  void SelectionChanged() { guiUpdateRequested_ = true; }

  // Stops the selected jobs: a queued one is cancelled, a running one is
  // stopped in the library (the stops to make are returned).
  std::vector<ConvertJobStop> Stop(const std::vector<int>& selected);

  // The list rows: every job ever queued until cleared.
  const std::map<int, ConvertListEntry>& Rows() const { return rows_; }
  // Forgets the rows of jobs that left the queue; returns their ids.
  std::vector<int> ClearFinishedRows();
  // The row records of the selected ids, in the given order; ids without a
  // record are left out.
  std::vector<ConvertListEntry> Entries(const std::vector<int>& selected) const;

  // The stop button: a selected job has not ended.
  bool StopEnabled(const std::vector<int>& selected) const;

private:
  ConvertItem* FindMutable(int id);

  std::vector<std::shared_ptr<ConvertItem>> items_;
  std::map<int, ConvertListEntry> rows_;
  int nextItemId_ = 0;
  bool stopRequested_ = false;
  bool guiUpdateRequested_ = false;
};

// Whether two paths name the same file.
bool SameConvertFile(const wxString& a, const wxString& b);

// The texts of a job's row: id, source name, destination name (the planned
// one until the library named it), progress ("%d%%", empty before any) and
// status.
std::array<wxString, 5> ConvertRowTexts(const ConvertItem& item);
wxString ConvertProgressText(int progress);

// Activating a row: open its output when it exists and its job has left
// the queue; otherwise say why not ("Unable to open the file:\n" and the
// reason), under the title "Opening file...".
struct ConvertActivation {
  bool open = false;
  wxString file;
  wxString message;
};
ConvertActivation ActivateConvertRow(const ConvertListEntry& entry, const ConvertItem* job,
                                     bool destinationExists);
inline const char* const kOpeningFileTitle = "Opening file...";

// The open-folder button for one row: show the output in the file browser
// when it exists, else open its folder.
struct ConvertFolderAction {
  bool showFile = false;
  wxString path;  // the file to show, or the folder to open
};
ConvertFolderAction OpenConvertFolder(const ConvertListEntry& entry, bool destinationExists);
