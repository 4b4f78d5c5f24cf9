/*
 * Answers the window's questions from plain values: whether two paths mean one file, whether the
 * chosen files and port can be used, and what a library report changes on screen. The functions
 * keep no state between calls and can be used in any order. Results come back as small structs or
 * optionals, where an unset optional means there is nothing to use or show. Path normalisation and
 * the writable-file test also depend on the running system.
 */
#include "wx/fillloss/FillLossRules.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>

namespace {

const char* const kNameSeparator = " - ";
const char* const kTotalLossPrefix = "TotalLoss ";
// Has to match the length of kTotalLossPrefix, trailing blank included, because the loss figure is
// cut out from this position on.
constexpr size_t kTotalLossPrefixLength = 10;

wxString Normalised(const wxString& path) {
  wxFileName name(path);
  // A relative path is resolved against the current directory, so the result can change when that
  // does. "/data/x/../a.log" and "/data/a.log" come out equal.
  name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
  return name.GetFullPath();
}

// An optional sign, then decimal digits only; the empty text counts.
bool IsNumberText(const wxString& text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

}  // namespace

bool SameFillLossFile(const wxString& a, const wxString& b) {
  return Normalised(a) == Normalised(b);
}

wxString PortOfChoiceEntry(const wxString& entry) {
  // Undoes PortChoiceEntry: "A1 - Left - rear" gives "A1", since the search stops at the first
  // separator. A port name that itself held " - " would be cut short.
  const int at = entry.Find(kNameSeparator);
  return at == wxNOT_FOUND ? entry : entry.Left(static_cast<size_t>(at));
}

wxString PortChoiceEntry(const wxString& port, const wxString& description) {
  return description.empty() ? port : port + kNameSeparator + description;
}

size_t PortChoiceInsertIndex(const std::vector<wxString>& entries, const wxString& entry) {
  for (size_t i = 0; i < entries.size(); ++i) {
    // Relies on the entries already being in descending order. For "B" in {"C", "A"} the result is
    // 1; an equal entry does not stop the scan, so the new one goes behind it.
    if (entries[i].compare(entry) < 0) return i;
  }
  return entries.size();
}

FillLossCheck CheckFillLossSettings(const std::vector<wxString>& sources, const wxString& port,
                                    const std::map<wxString, int32_t>& portStates,
                                    const std::function<bool(const wxString&)>& writableFile) {
  FillLossCheck check;
  // all_of is true for an empty list, so having no sources has to be ruled out separately.
  check.sourcesGood = !sources.empty() && std::all_of(sources.begin(), sources.end(), writableFile);
  const auto state = portStates.find(port);
  check.portGood = !port.empty() && state != portStates.end() && state->second == 2;
  // Both flags are set before this, but the status line has room for one text, and a source
  // problem comes first.
  if (!check.sourcesGood) {
    check.status = kFillLossSourceBadText;
  } else if (!check.portGood) {
    check.status = kFillLossPortBadText;
  }
  return check;
}

bool IsWritableRegularFile(const wxString& path) {
  return !path.empty() && wxFileName::FileExists(path) && wxFileName::IsFileWritable(path);
}

std::optional<uint32_t> ReadFillLossOption(const wxString& text, int64_t max) {
  long long value = 0;
  // The conversion has to use up the whole text, so "12x" is refused just like an empty field.
  if (text.empty() || !text.ToLongLong(&value, 10)) return std::nullopt;
  // The range is tested on the 64-bit value, before the narrowing cast could change it: 256 with a
  // max of 255 gives nothing.
  if (value < 0 || value > max) return std::nullopt;
  return static_cast<uint32_t>(value);
}

FillLossSourceBox FillLossSourceBoxFor(const std::vector<wxString>& sources) {
  FillLossSourceBox box;
  wxFileName first(sources.empty() ? wxString() : sources.front());
  if (sources.size() > 1) first.SetFullName("<filename>");
  box.text = first.GetFullPath();
  box.tooltip = "Select the files to fill-in sample loss.";
  if (!sources.empty()) {
    box.tooltip += wxString::Format("\n\nFiles (%u):", static_cast<unsigned>(sources.size()));
    for (const wxString& source : sources) box.tooltip += "\n" + FillLossFileName(source);
  }
  return box;
}

FillLossReport ReadFillLossReport(int type, uint32_t node, int piece, const wxString& text) {
  FillLossReport report;
  report.row = type != 3 && node != 0;
  const bool totalLoss = text.StartsWith(kTotalLossPrefix);
  if (type == 3) {
    report.piece = FillLossReport::Piece{2, 100};
  } else {
    if (IsNumberText(text)) {
      long value = 100;
      // Empty text, a lone sign and a number too large for long all pass IsNumberText but fail to
      // convert; they count as 100.
      if (!text.ToLong(&value, 10)) value = 100;
      // A partly missing piece shows at most three quarters missing: only a
      // wholly missing one is white.
      if (value < 100) value = value * 75 / 100;
      report.piece = FillLossReport::Piece{1, static_cast<int>(value)};
    }
    if (totalLoss) {
      double loss = 0;
      // ToCDouble expects a decimal point whatever the user's locale is. "TotalLoss 12.5" shows
      // 87.50 percent; an unreadable figure leaves the row text unset.
      if (text.Mid(kTotalLossPrefixLength).ToCDouble(&loss))
        report.rowText = wxString::Format("%.2f%%", 100.0 - loss);
    }
    report.pieceDone = text.StartsWith("Error");
  }
  // Only reports for piece 0 become job messages. Outside type 3 a total-loss text is kept out of
  // them, as it belongs to the row text.
  if (piece == 0 && (type == 3 || !totalLoss)) {
    report.message = text;
    report.setStatus = node == 0;
  }
  return report;
}

wxString FillLossPositionSuffix(const wxString& file, const std::vector<wxString>& batch) {
  if (batch.size() < 2) return wxString();
  for (size_t i = 0; i < batch.size(); ++i) {
    // Positions count from 1, so the second of three files gives " (2/3)".
    if (SameFillLossFile(batch[i], file))
      return wxString::Format(" (%u/%u)", static_cast<unsigned>(i + 1),
                              static_cast<unsigned>(batch.size()));
  }
  return wxString();
}

wxString FillLossFileName(const wxString& path) { return wxFileName(path).GetFullName(); }

FillLossPopupOutcome FillLossPopupAnswer(bool continued, bool valid, bool convert,
                                         const wxString& file) {
  FillLossPopupOutcome outcome;
  if (continued && valid) {
    outcome.queue = true;
    return outcome;
  }
  // Without the export option, a cancelled or invalid answer leaves both outcome fields unset, and
  // nothing follows.
  if (!convert) return outcome;
  const wxString name = FillLossFileName(file);
  outcome.exportQuestion = continued
                               ? wxString::Format("Fill-loss of %s has invalid settings.", name)
                               : wxString::Format("Fill-loss of %s canceled.", name);
  outcome.exportQuestion += "\nContinue with export?";
  return outcome;
}

wxString FillLossDetailsText(const std::vector<std::pair<wxString, wxString>>& rows) {
  wxString text;
  for (const auto& [time, message] : rows) text += time + "\t" + message + "\n";
  return text;
}
