// The four analysis check boxes as the analysis reads them: at every sample,
// on the analysis thread, while the GUI thread may change them. Each is an
// atomic copy of its setting ("replay/showRollbacks", "replay/showDuplicates",
// "replay/showGaps", "replay/enableAnalysisPlots"), written by the GUI
// thread when a box changes and read whole by the thread; relaxed order is
// enough, as no other data travels with a flag.
//
// Window-free (wxBase only).
#pragma once

#include <atomic>

struct AnalysisFlags {
  std::atomic<bool> showRollbacks{true};
  std::atomic<bool> showDuplicates{true};
  std::atomic<bool> showGaps{true};
  std::atomic<bool> enablePlots{false};

  void Set(bool rollbacks, bool duplicates, bool gaps, bool plots) {
    showRollbacks.store(rollbacks, std::memory_order_relaxed);
    showDuplicates.store(duplicates, std::memory_order_relaxed);
    showGaps.store(gaps, std::memory_order_relaxed);
    enablePlots.store(plots, std::memory_order_relaxed);
  }
};
