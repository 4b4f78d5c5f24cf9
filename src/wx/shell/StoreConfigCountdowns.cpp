/*
 * Keeps the countdowns in a plain vector searched linearly by port and node. Start and RaiseTo set
 * the time, Cancel drops entries, and Step moves expired ones to the caller's list.
 */
#include "wx/shell/StoreConfigCountdowns.h"

#include <algorithm>

void StoreConfigCountdowns::Start(const wxString& port, uint32_t node, uint32_t seconds,
                                  uint32_t flags) {
  for (auto& entry : entries_) {
    if (entry.port == port && entry.node == node) {
      entry.secondsLeft = seconds;
      // Added, not replaced, so a restart with 0 keeps the record of an earlier settings change.
      entry.flags |= flags;
      return;
    }
  }
  entries_.push_back({port, node, seconds, flags});
}

bool StoreConfigCountdowns::Cancel(const wxString& port, int64_t node) {
  bool changed = false;
  std::erase_if(entries_, [&](const StoreConfigCountdown& entry) {
    // The 64-bit `node` lets -1 mean any node without colliding with a real number.
    const bool match = (port.empty() || entry.port == port) && (node == -1 || entry.node == node);
    if (match && entry.flags != 0) changed = true;
    return match;
  });
  return changed;
}

void StoreConfigCountdowns::RaiseTo(const wxString& port, uint32_t node, uint32_t seconds) {
  for (auto& entry : entries_) {
    if (entry.port == port && entry.node == node && entry.secondsLeft < seconds)
      entry.secondsLeft = seconds;
  }
}

uint32_t StoreConfigCountdowns::Step(std::vector<StoreConfigCountdown>& due) {
  uint32_t longest = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Tested before counting down, so an entry started with 2 falls due on the third step.
    if (it->secondsLeft == 0) {
      due.push_back(*it);
      it = entries_.erase(it);
      continue;
    }
    longest = std::max(longest, --it->secondsLeft);
    ++it;
  }
  return longest;
}
