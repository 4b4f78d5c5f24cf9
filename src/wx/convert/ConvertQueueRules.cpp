/*
 * Moves each job through its states, using plain values only. ScheduleStarts picks the due jobs,
 * Begin turns the library's answer into a running state or an end, and OnProgress ends a job or
 * marks it Merged, which a later ScheduleStarts picks up for conversion. Ended jobs stay in items_
 * until TimerTick drops them, while rows_ keeps a record under the same id until
 * ClearFinishedRows.
 */
#include "wx/convert/ConvertQueueRules.h"

#include <wx/filename.h>

#include <algorithm>

namespace {

using State = ConvertJobState;

wxString FullName(const wxString& path) { return wxFileName(path).GetFullName(); }

// A refusal's status line, with what the library said when it said anything.
wxString WithReason(const wxString& line, const wxString& reason) {
  return reason.empty() ? line : line + " " + reason;
}

}  // namespace

// An empty path matches only another empty one. SameAs normalizes both names, so "a/../b.log" and
// "b.log" count as the same file.
bool SameConvertFile(const wxString& a, const wxString& b) {
  if (a == b) return true;
  if (a.empty() || b.empty()) return false;
  return wxFileName(a).SameAs(wxFileName(b));
}

int ConvertQueue::Append(ConvertItem item) {
  item.id = nextItemId_++;
  // The record copies its fields here because the item is moved from in the next statement.
  rows_.emplace(item.id,
                ConvertListEntry{item.id, item.source, item.destination, item.plannedDestination});
  items_.push_back(std::make_shared<ConvertItem>(std::move(item)));
  return items_.back()->id;
}

const ConvertItem* ConvertQueue::Find(int id) const {
  for (const auto& item : items_) {
    if (item && item->id == id) return item.get();
  }
  return nullptr;
}

ConvertItem* ConvertQueue::FindMutable(int id) {
  // Sharing Find's search is well defined: the jobs are created as non-const objects, and Find
  // only adds the const.
  return const_cast<ConvertItem*>(static_cast<const ConvertQueue*>(this)->Find(id));
}

bool ConvertQueue::Pending(const wxString& source, velmora::LogFileType type) const {
  return std::any_of(items_.begin(), items_.end(), [&](const auto& item) {
    return item && item->Pending() && item->WriterType() == type &&
           SameConvertFile(item->source, source);
  });
}

ConvertQueue::Schedule ConvertQueue::ScheduleStarts(unsigned processors) {
  Schedule schedule;
  // A processor count of 0 is taken as 1, or nothing would ever start. With 2 processors and the
  // states Converting, Queued, Queued, the first job counts as one, the second is started as the
  // other, and the loop ends before the third.
  const unsigned limit = std::max(processors, 1u);
  unsigned active = 0;
  for (size_t i = 0; i < items_.size() && active < limit; ++i) {
    ConvertItem* item = items_[i].get();
    if (!item) continue;
    const State state = item->state;
    if (state == State::Merging || state == State::Converting) {
      ++active;
      continue;
    }
    if (state != State::Queued && state != State::Merged) continue;
    // A merged job holds a processor while it waits, as it did merging.
    if (state == State::Merged) ++active;
    // Only an earlier job on the same source with a different output type blocks this one; equal
    // types do not. The earlier job's state is not asked, so even a Done one blocks until
    // TimerTick has removed it.
    const bool waits = std::any_of(
        items_.begin(), items_.begin() + static_cast<long>(i), [&](const auto& earlier) {
          return earlier && SameConvertFile(earlier->source, item->source) &&
                 earlier->WriterType() != item->WriterType();
        });
    if (waits) continue;
    if (state == State::Queued) ++active;
    schedule.changed = true;
    if (state == State::Queued && item->merge) {
      schedule.starts.push_back(
          {item->id, true, item->source, {}, item->mergeFiles, item->mergeSettings});
      continue;
    }
    // The conversion reads the file the merge wrote, under the name the library gave. OnProgress
    // finds jobs by source, so this also lets the conversion's reports reach the job.
    if (state == State::Merged) item->source = item->destination;
    // A merge into the native type has its result in the merged file.
    const bool convert = !(item->merge && item->WriterType() == velmora::LogFileType::VMLog);
    if (convert) {
      schedule.starts.push_back({item->id, false, item->source, item->settings, {}, {}});
    } else {
      // Usually the merge's last report is already the status and is kept; only the initial text
      // is replaced.
      if (item->status == "Queued") item->status = "Nothing Converted";
      item->state = State::Done;
    }
  }
  return schedule;
}

std::vector<ConvertStatusLine> ConvertQueue::Begin(const ConvertJobStart& start,
                                                   const ConvertStartAnswer& answer) {
  ConvertItem* item = FindMutable(start.id);
  if (!item) return {};
  using Kind = ConvertStartAnswer::Kind;
  const wxString what = start.merge ? "merge" : "conversion";
  if (answer.kind == Kind::StillActive) {
    item->status = "Aborted. File " + what + " is still active!";
    item->state = State::Done;
    return {
        {0, start.merge ? "File merging is still active!" : "File conversion is still active!"}};
  }
  if (answer.kind == Kind::Refused) {
    item->status = "Aborted. File " + what + " could not be started!";
    item->state = State::Done;
    return {{0, WithReason("File " + what + " could not be started!", answer.reason)}};
  }
  item->state = start.merge ? State::Merging : State::Converting;
  item->destination = answer.output;
  // The row has its own copy of the name, which must be updated too because it outlives the job.
  // An empty answer keeps the earlier name. For a merge job the merged file stands here first,
  // then the converted one.
  if (const auto row = rows_.find(item->id); row != rows_.end() && !answer.output.empty())
    row->second.destination = answer.output;
  if (start.merge)
    return {{3, wxString::Format("Merging files to '%s'...", FullName(item->destination))}};
  return {{3, wxString::Format("Exporting '%s' to '%s'...", FullName(item->source),
                               FullName(item->destination))}};
}

ConvertQueue::Progress ConvertQueue::OnProgress(const wxString& port, int type, int value,
                                                const wxString& text) {
  Progress result;
  // The comparison is exact, and the first match in queue order takes the report. A job on the
  // same source with another type cannot be running yet, since ScheduleStarts holds it back until
  // the earlier one has left.
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const auto& item) { return item && item->source == port; });
  if (found == items_.end()) return result;
  ConvertItem& item = **found;
  result.found = true;
  result.id = item.id;
  item.progress = value;
  // A fatal error stays; the report of skipped bytes does not.
  const bool fatalShown =
      item.status.StartsWith("Error") && !item.status.StartsWith("Error reading file");
  // Only the shown status is protected: after a fatal error a "Finished" report leaves the error
  // visible but still ends the job below.
  if (!fatalShown) item.status = text;
  if (text.StartsWith("Error"))
    result.lines.push_back(
        {1, wxString::Format("Exporting '%s': %s", FullName(item.source), text)});
  if (!text.StartsWith("Finished") && !text.StartsWith("Aborted")) return result;
  result.ended = true;
  if (type == 6) {
    result.lines.push_back(
        {3, wxString::Format("Merging files to '%s' %s", item.destination, text.Lower())});
    // Only a finished merge has a file to convert: one that ended by itself
    // left a partial file, and its job ends with the merge's last word.
    if (text.StartsWith("Aborted")) {
      item.state = State::Done;
    } else if (item.state != State::Done) {
      // A job stopped meanwhile is already Done, and a late "Finished" must not bring it back for
      // conversion.
      item.state = State::Merged;
    }
    return result;
  }
  result.lines.push_back({3, wxString::Format("Exporting '%s' to '%s' %s", FullName(item.source),
                                              item.destination, text.Lower())});
  item.state = State::Done;
  // Passed on with a conversion's final report only, whether it finished or was aborted; a merge
  // returns before this.
  result.notifyFillLoss = item.notifyFillLoss;
  return result;
}

ConvertQueue::Tick ConvertQueue::TimerTick() {
  Tick tick;
  bool removed = false;
  for (size_t i = 0; i < items_.size();) {
    const auto& item = items_[i];
    if (!item) {
      items_.erase(items_.begin() + static_cast<long>(i));
      removed = true;
      continue;
    }
    tick.refreshed.push_back(item->id);
    if (item->state == State::Done) {
      // Erasing moves the next job to index i, so i is not advanced. The reference item no longer
      // names this job afterwards, hence the immediate continue.
      items_.erase(items_.begin() + static_cast<long>(i));
      removed = true;
      continue;
    }
    // Without a stop, nothing behind the first queued job needs a visit. A stop can end jobs
    // further back: with Done, Queued, Done the walk normally removes only the first, but after a
    // stop it removes the third as well.
    if (item->state == State::Queued && !stopRequested_) break;
    ++i;
  }
  tick.guiUpdate = removed || guiUpdateRequested_;
  stopRequested_ = false;
  guiUpdateRequested_ = false;
  return tick;
}

std::vector<ConvertJobStop> ConvertQueue::Stop(const std::vector<int>& selected) {
  std::vector<ConvertJobStop> stops;
  for (const int id : selected) {
    ConvertItem* item = FindMutable(id);
    if (!item) continue;
    switch (item->state) {
      // A merged job waits for its conversion, with nothing running in the
      // library: it is cancelled like a queued one.
      case State::Queued:
      case State::Merged: item->status = "Canceled"; break;
      case State::Merging:
      case State::Converting:
        // The state tells which library call has to stop the file, so it is read before being
        // overwritten with Done below.
        stops.push_back({item->state == State::Merging, item->source});
        item->status = "Aborting...";
        break;
      // This continues the loop over the ids, not just the switch, so an ended job keeps its
      // status and requests no full walk.
      case State::Done: continue;
    }
    item->state = State::Done;
    stopRequested_ = true;
  }
  return stops;
}

std::vector<int> ConvertQueue::ClearFinishedRows() {
  std::vector<int> cleared;
  for (auto row = rows_.begin(); row != rows_.end();) {
    // The test is whether the job is still in the queue, not its state: a job that is Done but not
    // yet dropped by TimerTick keeps its row.
    if (Find(row->first)) {
      ++row;
      continue;
    }
    cleared.push_back(row->first);
    row = rows_.erase(row);
  }
  return cleared;
}

std::vector<ConvertListEntry> ConvertQueue::Entries(const std::vector<int>& selected) const {
  std::vector<ConvertListEntry> entries;
  for (const int id : selected) {
    if (const auto row = rows_.find(id); row != rows_.end()) entries.push_back(row->second);
  }
  return entries;
}

bool ConvertQueue::StopEnabled(const std::vector<int>& selected) const {
  return std::any_of(selected.begin(), selected.end(), [&](int id) {
    const ConvertItem* item = Find(id);
    return item && item->Pending();
  });
}

wxString ConvertProgressText(int progress) {
  // -1 means no report yet and gives an empty text, while 0 gives "0%".
  return progress == -1 ? wxString() : wxString::Format("%d%%", progress);
}

std::array<wxString, 5> ConvertRowTexts(const ConvertItem& item) {
  const wxString& destination =
      item.destination.empty() ? item.plannedDestination : item.destination;
  // The order has to match convert_layout::kListColumns.
  return {wxString::Format("%d", item.id), FullName(item.source), FullName(destination),
          ConvertProgressText(item.progress), item.status};
}

ConvertActivation ActivateConvertRow(const ConvertListEntry& entry, const ConvertItem* job,
                                     bool destinationExists) {
  // The file's existence is not enough, as an output still being written exists too. While the job
  // is in the queue, its state picks the reason instead.
  if (destinationExists && !job) return {true, entry.destination, {}};
  wxString reason = "The file does not exist.";
  if (job && job->state == State::Queued) {
    reason = "The file has not yet been converted.";
  } else if (job && (job->state == State::Merging || job->state == State::Merged)) {
    reason = "The file is being merged.";
  } else if (job && job->state == State::Converting) {
    reason = "The file is being converted.";
  }
  return {false, {}, "Unable to open the file:\n" + reason};
}

ConvertFolderAction OpenConvertFolder(const ConvertListEntry& entry, bool destinationExists) {
  if (destinationExists) return {true, entry.destination};
  // Before the library has named the output, the planned name still gives the folder: "/out/a.csv"
  // leads to "/out".
  const wxString& file = entry.destination.empty() ? entry.plannedDestination : entry.destination;
  return {false, wxFileName(file).GetPath()};
}
