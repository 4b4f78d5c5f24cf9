/*
 * Builds port labels, reads them back and finds where a new one belongs in the menu. Sorting works
 * from the label text alone: PortMenuPosition makes a key from each label it compares, using
 * PortFromLabel and DescriptionFromLabel. Those must therefore keep undoing what
 * GetPortDisplayName writes, and a marker must have its only blank at its end, because the body
 * starts after the label's first blank.
 */
#include "wx/shell/PortLabels.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

const wxString kReplayPrefix = "log:";
const wxString kReplayTag = "replay";

// The label without its state marker: the text after its first blank.
wxString PortLabelBody(const wxString& label) {
  const int blank = label.Find(' ');
  return blank == wxNOT_FOUND ? wxString() : label.Mid(static_cast<size_t>(blank) + 1);
}

// The text between the body's last "[" and its last "]".
wxString PortLabelBracket(const wxString& body) {
  // Searching from the end lets a description hold brackets itself: "Probe [A] [/dev/ttyS0]" gives
  // "/dev/ttyS0".
  const int open = body.Find('[', true);
  const wxString afterOpen = open == wxNOT_FOUND ? body : body.Mid(static_cast<size_t>(open) + 1);
  const int close = afterOpen.Find(']', true);
  return close == wxNOT_FOUND ? wxString() : afterOpen.Left(static_cast<size_t>(close));
}

wxString TrimmedBothEnds(wxString text) {
  text.Trim(true);
  text.Trim(false);
  return text;
}

// A whole text read as a base-10 integer; none when any of it is left over.
std::optional<long> PortLabelNumber(const wxString& text) {
  const std::string narrow = text.ToStdString();
  if (narrow.empty()) return std::nullopt;
  char* stop = nullptr;
  // strtol sets errno only on failure, so an old ERANGE would otherwise reject a good number.
  errno = 0;
  const long value = std::strtol(narrow.c_str(), &stop, 10);
  if (errno == ERANGE || stop != narrow.c_str() + narrow.size()) return std::nullopt;
  return value;
}

struct PortSortKey {
  wxString port;
  wxString description;
  wxString keyWord;
  unsigned type = 4;
  std::optional<long> lastNumber;
};

PortSortKey PortSortKeyOf(const wxString& label,
                          const std::function<int(const wxString& port)>& connectionType) {
  PortSortKey key;
  key.port = PortFromLabel(label);
  key.description = DescriptionFromLabel(label);
  if (key.description.EndsWith(" (Bluetooth)") || key.description.EndsWith(" (Bluetooth LE)")) {
    // The last "(" is the one of the ending. Without this cut, "Node 12 (Bluetooth)" would end in
    // the word "(Bluetooth)" and lose its number 12 for sorting.
    key.description = key.description.Left(static_cast<size_t>(key.description.Find('(', true)));
    key.description.Trim(true);
  }
  const int firstBlank = key.description.Find(' ');
  key.keyWord = firstBlank == wxNOT_FOUND ? key.description
                                          : key.description.Left(static_cast<size_t>(firstBlank));
  // Bare ports and replays have no description, so they are grouped by their port name.
  if (key.keyWord.empty()) key.keyWord = key.port;
  // A negative type from the lookup becomes a large unsigned number and sorts last.
  key.type = static_cast<unsigned>(connectionType ? connectionType(key.port) : 4);
  const int lastBlank = key.description.Find(' ', true);
  key.lastNumber = PortLabelNumber(lastBlank == wxNOT_FOUND
                                       ? key.description
                                       : key.description.Mid(static_cast<size_t>(lastBlank) + 1));
  return key;
}

bool PortSortsBefore(const PortSortKey& added, const PortSortKey& listed) {
  if (added.type != listed.type) return added.type < listed.type;
  if (added.keyWord != listed.keyWord) return added.keyWord < listed.keyWord;
  // Numbers are compared as values, so "Node 9" goes before "Node 10", which text order would
  // reverse. A label without a number goes before a numbered one, and an equal number goes before
  // the listed one.
  if (listed.lastNumber) return !added.lastNumber || *added.lastNumber <= *listed.lastNumber;
  if (added.lastNumber) return false;
  // Neither label ends in a number here; ports decide when either description is missing.
  if (!added.description.empty() && !listed.description.empty())
    return added.description <= listed.description;
  return added.port <= listed.port;
}

}  // namespace

wxString OpenPortMarker() { return wxString(wxUniChar(0x25B6)) + " "; }

wxString ClosedPortMarker() { return " "; }

wxString GetPortDisplayName(const wxString& marker, const wxString& port,
                            const wxString& description) {
  if (port.StartsWith(kReplayPrefix))
    return marker + port.Mid(kReplayPrefix.length()) + " [" + kReplayTag + "]";
  if (!description.empty()) return marker + description + " [" + port + "]";
  return marker + port;
}

wxString PortFromLabel(const wxString& label) {
  const wxString body = PortLabelBody(label);
  const wxString bracket = PortLabelBracket(body);
  if (bracket == kReplayTag) {
    const size_t tagLength = kReplayTag.length() + 2;  // with its brackets
    // For "/tmp/a.log [replay]" the 8 characters of the tag are cut and the blank left over is
    // trimmed, giving "log:/tmp/a.log".
    return TrimmedBothEnds(kReplayPrefix +
                           body.Left(body.length() > tagLength ? body.length() - tagLength : 0));
  }
  return TrimmedBothEnds(bracket.empty() ? body : bracket);
}

wxString DescriptionFromLabel(const wxString& label) {
  const wxString body = PortLabelBody(label);
  const int open = body.Find('[', true);
  // The text before a replay tag is the file's path, not a description.
  if (open == wxNOT_FOUND || PortLabelBracket(body) == kReplayTag) return wxString();
  return TrimmedBothEnds(body.Left(static_cast<size_t>(open)));
}

size_t PortMenuPosition(const wxString& label, const std::vector<wxString>& existing,
                        const std::function<int(const wxString& port)>& connectionType) {
  const PortSortKey added = PortSortKeyOf(label, connectionType);
  // The first match is taken, so the existing labels must already be in this order.
  for (size_t i = 0; i < existing.size(); ++i) {
    if (PortSortsBefore(added, PortSortKeyOf(existing[i], connectionType))) return i;
  }
  return existing.size();
}
