/*
 * Keeps end times rather than remaining seconds, so a late or skipped step still finds the right
 * time left from the clock. The start, stop and cancel methods edit two maps, and Step reads the
 * clock once for both and reports what has run out. Finished file timers stay in their map until
 * StopFileLog forgets them, while finished flash timers leave it within the step. The free
 * functions translate between a timer setting, the Record menu's labels and typed times.
 */
#include "wx/LoggingCountdowns.h"

#include <wx/arrstr.h>

#include <ctime>
#include <iterator>
#include <limits>
#include <utility>

LoggingCountdowns::LoggingCountdowns(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

void LoggingCountdowns::StartFileLog(const wxString& port, int64_t seconds) {
  fileEnds_[port] = clock_() + seconds;
}

bool LoggingCountdowns::StopFileLog(const wxString& port, bool forget) {
  const auto it = fileEnds_.find(port);
  if (it == fileEnds_.end()) return false;
  if (forget) fileEnds_.erase(it);
  return true;
}

LoggingCountdowns::FlashStart LoggingCountdowns::StartFlashLog(const wxString& port, uint32_t node,
                                                               int64_t seconds) {
  FlashStart start;
  if (node == kBroadcast) {
    // The erase returns the next iterator, so the walk goes on safely while entries disappear.
    // Timers of other ports stay.
    for (auto it = flashEnds_.begin(); it != flashEnds_.end();) {
      if (it->first.port != port) {
        ++it;
        continue;
      }
      start.replaced.push_back(it->first);
      it = flashEnds_.erase(it);
    }
  } else {
    // Has to be asked before the assignment below creates the entry. For a broadcast the flag
    // stays false, and an earlier broadcast shows up in the replaced list instead.
    start.restarted = flashEnds_.count({node, port}) != 0;
  }
  flashEnds_[{node, port}] = clock_() + seconds;
  return start;
}

std::vector<FlashTimerKey> LoggingCountdowns::CancelFlashLog(const wxString& port, int64_t node) {
  std::vector<FlashTimerKey> removed;
  for (auto it = flashEnds_.begin(); it != flashEnds_.end();) {
    // The node is compared as a 64-bit number, so -1 cannot match a real unsigned node number.
    if ((node == -1 || it->first.node == node) && (port.empty() || it->first.port == port)) {
      removed.push_back(it->first);
      it = flashEnds_.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

std::vector<FlashTimerKey> LoggingCountdowns::FlashTimers() const {
  std::vector<FlashTimerKey> keys;
  for (const auto& [key, end] : flashEnds_) keys.push_back(key);
  return keys;
}

CountdownStep LoggingCountdowns::Step(StoreConfigCountdowns& store, const wxString& currentPort) {
  CountdownStep step;
  step.storeSeconds = store.Step(step.storeDue);
  const int64_t now = clock_();
  for (const auto& [port, end] : fileEnds_) {
    // With an end time of 110, a step at 109 leaves 1 and goes on, and a step at 110 leaves 0 and
    // reports the port.
    const auto left = static_cast<int32_t>(end - now);
    if (port == currentPort) step.countdown = left;
    if (left < 1) step.fileExpired.push_back(port);
  }
  for (auto it = flashEnds_.begin(); it != flashEnds_.end();) {
    const int64_t left = it->second - now;
    step.flash.push_back({it->first, left});
    it = left < 1 ? flashEnds_.erase(it) : std::next(it);
  }
  return step;
}

RecordTimerItem RecordTimerChoice(bool useTimer, int32_t timerSeconds) {
  if (!useTimer) return {3, {}};
  if (timerSeconds == 30) return {4, {}};
  if (timerSeconds == 60) return {5, {}};
  if (timerSeconds == 300) return {6, {}};
  // For 3725 seconds this gives 1 hour, 62 - 60 = 2 minutes and 5 seconds: "Custom (01:02:05)".
  const long hours = timerSeconds / 3600;
  return {7, wxString::Format("Custom (%02ld:%02ld:%02ld)", hours, timerSeconds / 60 - hours * 60,
                              long(timerSeconds % 60))};
}

std::optional<int32_t> ReadRecordingTime(const wxString& text) {
  // The '\0' turns off wxSplit's escape character, so a backslash stays in its field and fails the
  // number check.
  const wxArrayString fields = wxSplit(wxString(text).Trim().Trim(false), ':', '\0');
  if (fields.empty() || fields.size() > 3) return std::nullopt;
  int64_t total = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const wxString& field = fields[i];
    unsigned long value = 0;
    if (field.empty() || field.length() > 6 || !field.IsNumber() || !field.ToULong(&value))
      return std::nullopt;
    if (i > 0 && value >= 60) return std::nullopt;
    // "1:02:05" runs through 1, 62 and 3725.
    total = total * 60 + static_cast<int64_t>(value);
  }
  if (total <= 0 || total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(total);
}

RecordMenuAction RecordMenuChoice(const wxString& label) {
  using Kind = RecordMenuAction::Kind;
  if (label == "Log to File...") return {Kind::ShowFilePage, false, 0};
  if (label == "Log to Flash...") return {Kind::ShowFlashPage, false, 0};
  if (label == "No timer") return {Kind::SetTimer, false, 0};
  if (label == "30 sec") return {Kind::SetTimer, true, 30};
  if (label == "1 min") return {Kind::SetTimer, true, 60};
  if (label == "5 min") return {Kind::SetTimer, true, 300};
  const wxString duration = label.AfterFirst('(');
  long hours = 0, minutes = 0, seconds = 0;
  const bool read = duration.Mid(0, 2).ToLong(&hours) && duration.Mid(3, 2).ToLong(&minutes) &&
                    duration.Mid(6, 2).ToLong(&seconds);
  return {Kind::SetTimer, true, read ? int32_t(hours * 3600 + minutes * 60 + seconds) : 30};
}
