// The lost-sample filling window's rules without its window: the check of
// the chosen files and connection, the connection choice's entries, the
// option texts, the source box, the pieces bar's reading of the library's
// reports, the position counter of the active file, what the question
// before filling a recorded file leads to, and the details list's copy.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

inline const char* const kFillLossSourceBadText = "Sourcefile does not exist or is not writable.";
inline const char* const kFillLossPortBadText = "Port is invalid or not connected.";
inline const char* const kFillLossExportStartedText = "Exporting started.";
inline const char* const kFillLossExportCaption = "Start Export";

// Whether two paths name the same file: made absolute and normalised, then
// compared exactly (the file systems here tell letter case apart).
bool SameFillLossFile(const wxString& a, const wxString& b);

// The port of a choice entry: the text before the first " - ", the whole
// text without one.
wxString PortOfChoiceEntry(const wxString& entry);
// A connection's choice entry: the port, " - " and its description when it
// has one.
wxString PortChoiceEntry(const wxString& port, const wxString& description);
// Where a new entry goes so that a choice filled this way runs in
// descending order: before the first entry that compares lower.
size_t PortChoiceInsertIndex(const std::vector<wxString>& entries, const wxString& entry);

// The check of Start: the files must all exist as writable regular files,
// the port must be connected (state 2 in the table of port states).
struct FillLossCheck {
  bool sourcesGood = false;
  bool portGood = false;
  wxString status;  // the status line's text when something is bad
};
FillLossCheck CheckFillLossSettings(const std::vector<wxString>& sources, const wxString& port,
                                    const std::map<wxString, int32_t>& portStates,
                                    const std::function<bool(const wxString&)>& writableFile);
// The running system's answer: an existing regular file the program may
// write.
bool IsWritableRegularFile(const wxString& path);

// An option field's text as a value: a base-10 integer from 0 to `max`;
// nothing for any other text. The library keeps only the low 8 bits of the
// slots, so their field takes no more than kFillLossMaxSlots: a larger value
// would run as another number than the dialog shows.
inline constexpr int64_t kFillLossMaxSlots = 255;
inline constexpr int64_t kFillLossMaxOption = 2147483647;
std::optional<uint32_t> ReadFillLossOption(const wxString& text, int64_t max);

// The source box: the first file's full path (its name and extension
// replaced by "<filename>" when more files are chosen) and the tooltip that
// lists them.
struct FillLossSourceBox {
  wxString text;
  wxString tooltip;
};
FillLossSourceBox FillLossSourceBoxFor(const std::vector<wxString>& sources);

// What one library report of a fill (type 1 or 2: analysis and requests,
// type 3: merging) does to the pieces bar and the job's messages. Analysis
// and requests make the row of a node other than 0 first (the window
// announces a new row with the node's name).
struct FillLossReport {
  bool row = false;  // the node's row exists after the report
  struct Piece {
    int state = 0;
    int percent = 0;
  };
  std::optional<Piece> piece;       // SetPiece (node, piece, state, percent)
  std::optional<wxString> rowText;  // SetRowText (node, text)
  bool pieceDone = false;           // SetPieceDone (node, piece)
  std::optional<wxString> message;  // a message of the job
  bool setStatus = false;           // the message is also its status line
};
FillLossReport ReadFillLossReport(int type, uint32_t node, int piece, const wxString& text);

// " (%u/%u)" when the batch holds two files or more and the file is one of
// them: its first place and the batch's size; empty otherwise.
wxString FillLossPositionSuffix(const wxString& file, const std::vector<wxString>& batch);
// A file's name and extension, as the texts show it.
wxString FillLossFileName(const wxString& path);

// The question before filling a file just recorded, and what follows its
// answer. `valid` is the check after Continue; `convert` the export option
// as stored then (after Cancel the one stored before).
struct FillLossPopupOutcome {
  bool queue = false;       // fill the file
  wxString exportQuestion;  // else, when not empty: ask whether to export it
};
FillLossPopupOutcome FillLossPopupAnswer(bool continued, bool valid, bool convert,
                                         const wxString& file);

// The details list on the clipboard: "time\tmessage\n" per row, top down.
wxString FillLossDetailsText(const std::vector<std::pair<wxString, wxString>>& rows);
