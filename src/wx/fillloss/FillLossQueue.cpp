/*
 * Keeps the waiting jobs in items_ and advances only the front one; a stop request can also drop a
 * job further back. RequestStop just notes file paths, and the next OnTick carries them out before
 * it looks at the front job's state. When a tick sets start, the caller has to answer through
 * Started, or the job stays pending and the next tick asks again. Started and HandleMessage can
 * mark a job done, but it leaves the queue only in a later tick.
 */
#include "wx/fillloss/FillLossQueue.h"

#include <algorithm>

#include "wx/fillloss/FillLossRules.h"

void FillLossItem::AddMessage(const wxString& text, bool setStatus) {
  pendingMessages.push_back(text);
  if (setStatus) statusText = text;
}

bool FillLossQueue::Add(const wxString& file, const wxString& port, bool exportAfter) {
  if (std::any_of(items_.begin(), items_.end(),
                  [&](const FillLossItem& item) { return SameFillLossFile(item.logFile, file); }))
    return false;
  items_.emplace_back(file, port, exportAfter);
  // batch_ does not shrink when a job leaves, so a label such as (2/3) keeps its total until an
  // idle tick clears the batch.
  batch_.push_back(file);
  return true;
}

bool FillLossQueue::Active(const wxString& port) const {
  if (port.empty()) return !items_.empty();
  return std::any_of(items_.begin(), items_.end(),
                     [&](const FillLossItem& item) { return item.portName == port; });
}

wxString FillLossQueue::SourceLabel() const {
  if (items_.empty()) return wxString();
  const wxString& file = items_.front().logFile;
  return FillLossFileName(file) + FillLossPositionSuffix(file, batch_);
}

std::optional<wxString> FillLossQueue::StopQuestion() const {
  if (items_.size() < 2) return std::nullopt;
  return wxString::Format("Cancel all queued files (Yes)\nor only %s (No)?",
                          FillLossFileName(items_.front().logFile));
}

void FillLossQueue::RequestStop(StopChoice choice) {
  if (items_.empty()) return;
  // A new choice replaces one that no tick has taken up yet, so with several jobs None withdraws
  // an earlier stop.
  abortRequests_.clear();
  // With a single job left every choice, None included, becomes First.
  if (items_.size() == 1) choice = StopChoice::First;
  switch (choice) {
    case StopChoice::All:
      // Paths are kept rather than positions, since jobs may have left or moved up before the tick
      // looks them up.
      for (const FillLossItem& item : items_) abortRequests_.push_back(item.logFile);
      break;
    case StopChoice::First: abortRequests_.push_back(items_.front().logFile); break;
    case StopChoice::None: break;
  }
}

FillLossQueue::Tick FillLossQueue::OnTick() {
  Tick tick;
  if (items_.empty()) {
    batch_.clear();
    abortRequests_.clear();
    tick.idle = true;
    return tick;
  }
  // The exchange empties the member, so a request is carried out once; one whose job has already
  // left is skipped below.
  const std::vector<wxString> requests = std::exchange(abortRequests_, {});
  for (const wxString& request : requests) {
    const auto item = std::find_if(items_.begin(), items_.end(), [&](const FillLossItem& queued) {
      return SameFillLossFile(queued.logFile, request);
    });
    if (item == items_.end()) continue;
    // The front job is never erased here, which keeps items_.front() valid after the loop. With
    // All over A, B and C, A turns to aborting while B and C are dropped.
    if (item != items_.begin()) {
      // A waiting job never reached the library.
      items_.erase(item);
      continue;
    }
    tick.status.push_back({3, wxString::Format("Aborting filling sample loss of '%s'...",
                                               FillLossFileName(item->logFile))});
    tick.stops.push_back(item->logFile);
    item->jobState = FillLossItem::kAborting;
    item->abortTicks = kFillLossAbortTicks;
    item->AddMessage("Aborting...", true);
    tick.guiUpdate = true;
  }
  FillLossItem& first = items_.front();
  switch (first.jobState) {
    case FillLossItem::kPending:
      tick.clearBar = true;
      tick.start = true;
      break;
    case FillLossItem::kFilling: break;
    case FillLossItem::kAborting:
      // An abort taken up in this same tick is counted at once: 25 becomes 24 now, and the job is
      // given up 24 ticks later. A "Finished" or "Aborted" message ends the wait earlier.
      if (--first.abortTicks <= 0) {
        first.AddMessage("Aborted.", true);
        first.jobState = FillLossItem::kDone;
        tick.guiUpdate = true;
      }
      break;
    default:
      // The path is copied into the tick before pop_front destroys the job that first refers to.
      // The next job starts no sooner than the following tick.
      tick.stops.push_back(first.logFile);
      tick.forget.push_back(first.logFile);
      if (first.exportAfter) tick.exports.push_back(first.logFile);
      items_.pop_front();
      tick.guiUpdate = true;
      break;
  }
  return tick;
}

std::vector<FillLossStatusLine> FillLossQueue::Started(bool started) {
  if (items_.empty()) return {};
  FillLossItem& first = items_.front();
  const wxString name = FillLossFileName(first.logFile);
  if (!started) {
    // A failed start never passes through kFilling; the next tick removes the job and the queue
    // moves on.
    first.jobState = FillLossItem::kDone;
    return {{0, "Problem filling sample loss."}};
  }
  first.AddMessage(wxString::Format("Filling %s...", name), true);
  first.jobState = FillLossItem::kFilling;
  return {{3, wxString::Format("Filling sample loss of '%s'...", name)}};
}

bool FillLossQueue::Accepts(const wxString& source) const {
  return !items_.empty() && items_.front().logFile == source;
}

FillLossQueue::Handled FillLossQueue::HandleMessage(const wxString& text, bool setStatus) {
  Handled handled;
  if (items_.empty()) return handled;
  FillLossItem& first = items_.front();
  const wxString name = FillLossFileName(first.logFile);
  first.AddMessage(text, setStatus);
  if (text.StartsWith("Error"))
    handled.status.push_back({1, wxString::Format("Fill loss in '%s': %s", name, text)});
  // Only these two prefixes end the job. An "Error" text adds a status line but leaves the state
  // as it is.
  if (text.StartsWith("Finished") || text.StartsWith("Aborted")) {
    handled.status.push_back(
        {3, wxString::Format("Filling sample loss of '%s' %s", name, text.Lower())});
    first.jobState = FillLossItem::kDone;
    handled.guiUpdate = true;
  }
  return handled;
}
