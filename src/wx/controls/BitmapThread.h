// A plot window's render thread: draws the window's layers into its
// off-screen bitmap at most once per render interval, when asked. Only made
// where the default graphics renderer may draw into bitmaps off the GUI
// thread (mpWindow::CanUseThread).
#pragma once

#include <wx/thread.h>

#include <mutex>

class mpWindow;

class BitmapThread : public wxThread {
public:
  explicit BitmapThread(mpWindow* window);
  ~BitmapThread() override;

  // Asks for a render; with resize the view is re-fitted to the window's new
  // size first.
  void RequestUpdate(bool resize);

protected:
  ExitCode Entry() override;

private:
  mpWindow* window_;
  bool resizePending_ = false;
  bool renderRequested_ = false;
  std::mutex lock_;
};
