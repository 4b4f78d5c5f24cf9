// Associates the program's two document types (".vmlog" logs, ".fwu"
// firmware packages) with the program the XDG way: one desktop entry per
// type whose quoted Exec line passes "--file" or "--fwu" and the document,
// and one shared-MIME package naming both types, under the user's data
// folder. Window-free.
#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

// Runs a program given as an argument vector (never through a shell).
using CommandRunner = std::function<void(const std::vector<wxString>& argv)>;

// $XDG_DATA_HOME, or $HOME/.local/share when that is unset or empty.
wxString XdgDataHome();

// The Exec value of a desktop entry: the program quoted by the desktop-entry
// rules, then the argument and the %f placeholder.
wxString DesktopExecLine(const wxString& program, const wxString& argument);

// Writes what differs from the wanted entries (an entry whose Exec line is
// already the wanted one stays untouched) and then refreshes the MIME and
// desktop databases through the runner. Returns whether anything was written.
bool RegisterFileTypesXdg(const wxString& dataHome, const wxString& program,
                          const CommandRunner& run);

// Runs the command synchronously without the event loop, discarding its
// failure: a missing database tool only leaves the association for later.
void RunCommandQuietly(const std::vector<wxString>& argv);
