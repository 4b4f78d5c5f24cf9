// What the conversion queue asks of the library, made through its facade:
// each due start (after checking that no conversion of the file, or merge to
// it, still runs), each stop, and the timer's round of both. A start that
// throws is a start refused, with the exception's message.
//
// Window-free (wxBase only); on the GUI thread. The window forwards its
// timer, start and stop buttons here and shows what comes back.
#pragma once

#include <vector>

#include "wx/convert/ConvertQueueRules.h"

// One start, as the library answers it.
ConvertStartAnswer StartInLibrary(const ConvertJobStart& start);

// Starts what may start; `changed`: some job was started or ended.
struct ConvertQueueRun {
  std::vector<ConvertStatusLine> lines;
  bool changed = false;
};
ConvertQueueRun ProcessConvertQueue(ConvertQueue& queue, unsigned processors);

void StopInLibrary(const std::vector<ConvertJobStop>& stops);

// A timer tick: the walk that refreshes rows and lets ended jobs go, then
// the starts. guiUpdate: the window updates its controls. The window
// restarts its 200 ms one-shot timer while the queue is busy.
struct ConvertTimerRun {
  std::vector<int> refreshed;
  std::vector<ConvertStatusLine> lines;
  bool guiUpdate = false;
};
ConvertTimerRun RunConvertTimer(ConvertQueue& queue, unsigned processors);
