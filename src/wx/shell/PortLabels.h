// The port items of the Connect dropdown: their labels (a state marker and a
// body naming the port), the port and description read back from a label,
// and where a new label goes so that the items stay sorted.
//
// Port names are device paths or "log:" and a replayed file's path; they are
// compared exactly and kept as they are. Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <vector>

// The marker of an open port ("▶ ") and of any other (" ").
wxString OpenPortMarker();
wxString ClosedPortMarker();

// marker + "path [replay]" for "log:path"; marker + "description [port]"
// with a description; marker + port otherwise.
wxString GetPortDisplayName(const wxString& marker, const wxString& port,
                            const wxString& description);
// The port a label stands for ("log:" and the path for a replay label; the
// bracketed port; the whole text after the marker when it has no brackets).
wxString PortFromLabel(const wxString& label);
// The description part of a label; empty for replay labels and bare ports.
wxString DescriptionFromLabel(const wxString& label);

// Where `label` goes among the existing port item labels (in menu order):
// the index of the first item it sorts before, or their count. Items group
// by connection type (the lookup gives it per port: 0 serial, 1 Ethernet,
// 2 external, 3 Bluetooth LE, 4 any other port, replays among them), then by
// the description's first word; with equal first words an item whose
// description does not end in a number comes first, numbered ones follow in
// ascending order. A " (Bluetooth)" or " (Bluetooth LE)" ending is ignored.
size_t PortMenuPosition(const wxString& label, const std::vector<wxString>& existing,
                        const std::function<int(const wxString& port)>& connectionType);
