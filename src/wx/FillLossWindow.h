// The modeless lost-sample filling dialog: repairs recorded native logs from
// the nodes' own flash logs, one file at a time. The user picks the files,
// the connection through which the nodes are reached and the fill's
// options, or the logging dialog offers a file just recorded (the popup
// asks). The queue (fillloss/FillLossQueue) runs the jobs on a one-shot
// timer; the library fills on its own threads and reports through the main
// window, whose progress reports of types 1 to 3 land in OnProgressUpdate:
// the pieces bar shows the active file per node, the status line and the
// details list its messages. A filled file is handed to the conversion
// dialog when the export option is on.
//
// The layout objects "FillLoss" and "FillLossPopup" (fill_loss_layout) give
// the windows; the main window owns the dialog, made at start-up before the
// saved connections reopen; closing only hides it and the queue runs on.
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

#include "wx/ControlLookup.h"
#include "wx/FillLossDialog.h"
#include "wx/fillloss/FillLossFrame.h"
#include "wx/fillloss/FillLossQueue.h"

class FillLossPopup;
class VelmoraStudio;
class wxCollapsiblePaneEvent;
class wxPiecesBar;

class FillLossWindow : public wxDialog, public FillLossDialog {
public:
  explicit FillLossWindow(std::unique_ptr<FillLossFrame> frame);
  explicit FillLossWindow(VelmoraStudio* window);
  ~FillLossWindow() override;

  // From the main window and the other dialogs.
  void OnSerialUpdate(const wxString& port, bool open, bool statusChange) override;
  void OnProgressUpdate(const wxString& port, uint32_t node, int type, int value,
                        const wxString& text) override;
  bool IsFillLossActive(const wxString& port) override;
  void CreateFillLossItem(const wxString& file, const wxString& port, bool convert) override;
  void UpdateFillLossText(const wxString& text) override;

  // Queues a file for filling through the port.
  void AddFillLossItem(const wxString& file, const wxString& port);
  // Hands a file to the conversion dialog (posted).
  void StartExport(const wxString& file);

  const FillLossQueue& Queue() const { return queue_; }
  // Null when the layout lacked a control the constructor needs.
  wxPiecesBar* PiecesBar() const { return piecesBar_; }
  FillLossPopup* Popup() const { return popup_; }
  const std::vector<wxString>& SourceFiles() const { return sourceFiles_; }
  bool TimerRunning() const { return queueTimer_.IsRunning(); }

private:
  ControlLookup Lookup();
  void Post(int level, const wxString& text);
  void FillSourceBoxText();
  bool ValidateAndSave();
  void UpdateFillLossGUIItems();
  void AddStatusListMessage(const wxString& text);
  void FitListColumns();
  void InitializeTooltips();
  void UpdateLibrarySettings();
  wxString PortEntry(const wxString& port);
  bool FillSampleLoss();
  // Raises the conversion dialog when the settings say so and queues the
  // file there, once the current handler is done.
  void PostExport(const wxString& file);
  void HandleFillLossMessage(const wxString& text, bool setStatus);
  void PostStatus(const std::vector<FillLossStatusLine>& lines);

  void OnClose(wxCloseEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnButtonSource(wxCommandEvent& event);
  void OnButtonFillLossStart(wxCommandEvent& event);
  void OnButtonFillLossStop(wxCommandEvent& event);
  void OnButtonStatusClear(wxCommandEvent& event);
  void OnButtonStatusCopy(wxCommandEvent& event);
  void OnButtonConvertSettings(wxCommandEvent& event);
  void OnChangeBackup(wxCommandEvent& event);
  void OnChangeSlots(wxCommandEvent& event);
  void OnChangeFlashDiff(wxCommandEvent& event);
  void OnCollapsiblePaneChanged(wxCollapsiblePaneEvent& event);
  void OnTimer(wxTimerEvent& event);

  std::unique_ptr<FillLossFrame> frame_;
  wxTimer queueTimer_;
  wxPiecesBar* piecesBar_ = nullptr;  // the progress panel's child
  FillLossPopup* popup_ = nullptr;    // a child window of this dialog
  std::vector<wxString> sourceFiles_;
  FillLossQueue queue_;
};
