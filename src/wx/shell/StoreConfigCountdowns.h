// The countdowns after which a node is asked to store a changed
// configuration permanently: at most one entry per port and node, kept in
// the order of creation. The main window owns them and uses them on the GUI
// thread only. Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

struct StoreConfigCountdown {
  wxString port;
  uint32_t node = 0;
  uint32_t secondsLeft = 0;
  // Nonzero when the configuration that started it changed settings.
  uint32_t flags = 0;
  bool operator==(const StoreConfigCountdown&) const = default;
};

class StoreConfigCountdowns {
public:
  // Restarts the entry of port and node with `seconds`, keeping its flags and
  // adding `flags`; appends a new entry when there is none.
  void Start(const wxString& port, uint32_t node, uint32_t seconds, uint32_t flags);
  // Removes the entries of `port` (any port when empty) and `node` (any node
  // when -1); true when a removed entry carried flags.
  bool Cancel(const wxString& port, int64_t node);
  // Gives the entry of port and node `seconds` when fewer are left.
  void RaiseTo(const wxString& port, uint32_t node, uint32_t seconds);
  // One countdown step: a running entry loses a second; an entry at 0 is
  // removed and appended to `due` (its store request is made). Returns the
  // longest time still left, 0 when none runs.
  uint32_t Step(std::vector<StoreConfigCountdown>& due);
  const std::vector<StoreConfigCountdown>& Entries() const { return entries_; }

private:
  std::vector<StoreConfigCountdown> entries_;
};
