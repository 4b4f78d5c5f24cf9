// One export job of the conversion window's queue, as plain values: the file
// it converts (for a merge job, the merged file the merge writes first), the
// library's settings for it, where it stands and what its list row shows;
// and the row's own record, which outlives the job until the list is cleared.
//
// Window-free (wxBase only). ConvertQueue holds the jobs; ConvertRules makes
// them from a start request.
#pragma once

#include <wx/string.h>

#include <vector>

#include "dll/ConvertFileSettings.h"
#include "dll/LogSettings.h"

// A job's way through the queue: queued, then (merge jobs) merging and
// merged, then converting, and done whatever the end (finished, failed,
// cancelled, stopped, refused).
enum class ConvertJobState : int { Queued = 1, Merging = 2, Merged = 3, Converting = 4, Done = 5 };

struct ConvertItem {
  int id = 0;
  wxString source;       // full path; for a merge job the merged file
  wxString destination;  // the name the library writes, once it started
  wxString plannedDestination;
  velmora::ConvertFileSettings settings;
  bool merge = false;
  std::vector<wxString> mergeFiles;  // full paths
  velmora::LogWriterSettings mergeSettings;
  bool notifyFillLoss = false;
  int progress = -1;  // -1: none reported yet
  wxString status = "Queued";
  ConvertJobState state = ConvertJobState::Queued;

  // The type the job's conversion writes.
  velmora::LogFileType WriterType() const {
    return settings.logWriterSettings.fileSettings.GetLogFileTypeUsed();
  }
  // Queued, merging, merged or converting.
  bool Pending() const { return state != ConvertJobState::Done; }
};

// What a list row stands for.
struct ConvertListEntry {
  int id = 0;
  wxString source;
  wxString destination;
  wxString plannedDestination;
};

// A line for the main window's status list: 0 error, 1 warning, 3
// information.
struct ConvertStatusLine {
  int level = 3;
  wxString text;
  bool operator==(const ConvertStatusLine&) const = default;
};
