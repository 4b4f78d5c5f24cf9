/*
 * Carries the queue's decisions to the library and the library's answers back. RunConvertTimer
 * lets the queue take its tick, then ProcessConvertQueue fetches the due starts, makes each
 * through StartInLibrary and collects the status lines.
 */
#include "wx/convert/ConvertLibraryCalls.h"

#include <exception>
#include <string>

#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"

// A merge is looked up by the file it writes, a conversion by the file it reads. The output name
// is passed on only with Started.
ConvertStartAnswer StartInLibrary(const ConvertJobStart& start) {
  using Kind = ConvertStartAnswer::Kind;
  try {
    std::wstring output;
    if (start.merge) {
      if (velmora::MergeFilesIsActive(start.mergeSettings.fileSettings.logfile))
        return {Kind::StillActive, {}, {}};
      std::vector<std::wstring> files;
      files.reserve(start.files.size());
      for (const wxString& file : start.files) files.push_back(file.ToStdWstring());
      if (!velmora::MergeFilesStart(start.mergeSettings, files, output))
        return {Kind::Refused, {}, {}};
    } else {
      const std::wstring source = start.source.ToStdWstring();
      if (velmora::ConvertFileIsActive(source)) return {Kind::StillActive, {}, {}};
      if (!velmora::ConvertFileStart(source, start.settings, output))
        return {Kind::Refused, {}, {}};
    }
    return {Kind::Started, wxString(output), {}};
  } catch (const std::exception& e) {
    VM_LOG(0, L"Export start of " << start.source.ToStdWstring() << L" refused: " << e.what());
    return {Kind::Refused, {}, wxString::FromUTF8(e.what())};
  }
}

ConvertQueueRun ProcessConvertQueue(ConvertQueue& queue, unsigned processors) {
  ConvertQueueRun run;
  const ConvertQueue::Schedule schedule = queue.ScheduleStarts(processors);
  run.changed = schedule.changed;
  for (const ConvertJobStart& start : schedule.starts) {
    // Begin takes the job out of its waiting state; without it the next schedule would start the
    // same job again.
    for (ConvertStatusLine& line : queue.Begin(start, StartInLibrary(start)))
      run.lines.push_back(std::move(line));
  }
  return run;
}

void StopInLibrary(const std::vector<ConvertJobStop>& stops) {
  for (const ConvertJobStop& stop : stops) {
    if (stop.merge) {
      velmora::MergeFilesStop(stop.file.ToStdWstring());
    } else {
      velmora::ConvertFileStop(stop.file.ToStdWstring());
    }
  }
}

ConvertTimerRun RunConvertTimer(ConvertQueue& queue, unsigned processors) {
  ConvertTimerRun run;
  // The tick comes first because an ended job still in the queue holds back later jobs on its
  // source with another output type.
  ConvertQueue::Tick tick = queue.TimerTick();
  run.refreshed = std::move(tick.refreshed);
  ConvertQueueRun started = ProcessConvertQueue(queue, processors);
  run.lines = std::move(started.lines);
  run.guiUpdate = tick.guiUpdate || started.changed;
  return run;
}
