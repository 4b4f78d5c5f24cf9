/*
 * Runs a loop that takes the pending request, renders and then naps for the rest of the interval.
 * RequestUpdate only sets flags, so several requests within one interval end in one render.
 */
#include "wx/controls/BitmapThread.h"

#include "wx/controls/MathPlot.h"

#include <wx/utils.h>

#include <chrono>

BitmapThread::BitmapThread(mpWindow* window) : wxThread(wxTHREAD_JOINABLE), window_(window) {}

BitmapThread::~BitmapThread() = default;

void BitmapThread::RequestUpdate(bool resize) {
  std::lock_guard lock(lock_);
  resizePending_ |= resize;
  renderRequested_ = true;
}

wxThread::ExitCode BitmapThread::Entry() {
  while (!TestDestroy()) {
    long n = window_->GetRenderInterval();
    bool render = false;
    bool resize = false;
    {
      // The lock is dropped before rendering, so a caller need not wait and its new request stays
      // for the next round.
      std::lock_guard lock(lock_);
      render = renderRequested_;
      renderRequested_ = false;
      if (render) {
        resize = resizePending_;
        resizePending_ = false;
      }
    }
    if (render) {
      const auto start = std::chrono::steady_clock::now();
      if (resize) window_->UpdateSizeAndView();
      window_->RenderBitmap();
      // With an interval of 50 and a render of 18 ms, 32 remain: six naps.
      n -= static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
    }
    // Short naps, so that a stop request waits at most about 5 ms.
    for (long i = n / 5; i > 0 && !TestDestroy(); --i) wxMilliSleep(5);
  }
  return nullptr;
}
