// The modeless logging dialog (layout object "Logging"), reached by the main
// window as LoggingDialog. Its "Log to File" page records the selected port
// to a log file through the library's writer of the port's connection (the
// page's settings are the main window's, checked before they are kept) and
// hands a finished native log on to lost-sample filling or conversion; its
// "Log to Flash" page starts and stops the nodes' on-board logging through
// the main window's senders and lists the selected port's nodes with their
// flash state, flash timer and logged sensors.
//
// The main window creates it hidden on first use and owns it; closing only
// hides it. GUI thread only: the main window's calls and the follow-ups the
// dialog posts all run there. Controls are looked up by layout name at each
// use (LoggingLayout.h); a missing one is reported at level 4 and its
// operation dropped.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "dll/LogSettings.h"
#include "wx/LoggingDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/logging/FlashLoggingStates.h"
#include "wx/logging/LoggingFileRules.h"
#include "wx/logging/LoggingFrame.h"

class VelmoraStudio;
class wxAuiToolBar;
class wxBookCtrlEvent;
class wxCheckedListCtrl;
class wxInfoBarGeneric;
class wxListEvent;

class LoggingWindow : public wxDialog, public LoggingDialog {
public:
  explicit LoggingWindow(std::unique_ptr<LoggingFrame> frame);
  explicit LoggingWindow(VelmoraStudio* window) : LoggingWindow(MainWindowLoggingFrame(window)) {}
  ~LoggingWindow() override;

  // Both pages.
  void SerialUpdate(const wxString& port, bool open, bool statusChange) override;
  void NodeUpdate(const wxString& port, int node, bool removed) override;
  void ShowTab(unsigned page) override;
  void LoadLoggingSettings() override;
  void InitToolbarAndBitmaps() override;

  // Logging to file.
  bool IsFileLogging(const wxString& port) override;
  bool IsFileTimerActive(const wxString& port) override;
  bool StartStopFileLogging(const wxString& port, bool start, int32_t reason) override;
  // Checks the page's settings and keeps them; false (with the reasons in
  // the info bar) when they do not pass.
  bool StoreLoggingSettings();

  // Logging to flash.
  void FlashLoggingUpdate(const wxString& port, uint32_t node, bool success, bool logging,
                          bool stateReply) override;
  void UpdateFlashNode(const wxString& port, uint32_t node) override;
  bool IsFlashLogging(const wxString& port, uint32_t node) override;
  void UpdateFlashTimer(const wxString& port, uint32_t node, int64_t seconds) override;
  // The checked rows' nodes, gateways first.
  std::vector<uint32_t> GetCheckedNodes();

  wxInfoBarGeneric* GetInfoBar() const { return infoBar_; }
  wxCheckedListCtrl* GetFlashNodeList() const { return flashNodeList_; }
  wxAuiToolBar* GetPageToolbar() const { return toolbar_; }

private:
  enum class FileReason : int32_t { User = 0, PortClosed = 1, TimerFinished = 2, StoreOnly = 3 };
  struct FileTimer {
    bool use = false;
    int32_t seconds = 0;
  };

  void Post(int level, const wxString& text);
  wxString NodeName(const wxString& port, uint32_t node, bool shortForm);
  bool IsConnected(const wxString& port) const;
  bool DefaultMode() const;
  void ShowInfoMessage(const wxString& text, int flags);
  void DismissInfoBar();
  void InitializeTooltips();

  // File page.
  bool ReadFileForm(FileLoggingForm& form);
  void UpdateButtons(bool forceDisabled);
  void UpdateGUIItems();
  bool AskToStart(const wxString& port, bool transmitting);
  void HandOn(const wxString& port, const wxString& file);
  void OnButtonFileStartStop(wxCommandEvent& event);
  void OnButtonSelectFile(wxCommandEvent& event);
  void OnButtonConvertSettings(wxCommandEvent& event);
  void OnCheckUseFileTimer(wxCommandEvent& event);
  void OnCheckStartFlashLogging(wxCommandEvent& event);
  void OnCheckUseInterval(wxCommandEvent& event);
  void OnCheckConvertFill(wxCommandEvent& event);
  void OnToolbar(wxCommandEvent& event);

  // Flash page.
  void CreateFlashNodeList(wxWindow* panel);
  // Starts or stops the flash logging of a port's checked nodes (the list's
  // for the selected port, the remembered check marks for another).
  void StartFlashLogging(const wxString& port, bool withTimer);
  void StopFlashLogging(const wxString& port);
  std::vector<uint32_t> CheckedNodesOf(const wxString& port);
  void OnButtonFlashStart(wxCommandEvent& event);
  void OnButtonFlashStop(wxCommandEvent& event);
  void OnCheckUseFlashTimer(wxCommandEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void UpdateEnabledSensors(const wxString& port, uint32_t node);
  void UpdateFlashState(const wxString& port, uint32_t node);
  void UpdateFlashStartStopButtons();
  // Node -1 relists the selected port's nodes; rememberChecks keeps the
  // rows' check marks for the next listing.
  void UpdateNodeID(int node, bool rememberChecks = true);
  void RemoveNodeID(uint32_t node);
  void FitListColumns();
  long FindNodeRow(uint32_t node) const;

  std::unique_ptr<LoggingFrame> frame_;
  wxAuiToolBar* toolbar_ = nullptr;
  bool constructing_ = true;
  wxInfoBarGeneric* infoBar_ = nullptr;
  wxCheckedListCtrl* flashNodeList_ = nullptr;
  // The port whose nodes the list shows.
  wxString listPort_;
  FlashLoggingStates flash_;
  // Per port while it records to file: the writer's settings and the timer
  // choice taken at the start.
  std::map<wxString, velmora::LogWriterSettings> activeSettings_;
  std::map<wxString, FileTimer> fileTimers_;
  // The native log a port's last recording wrote, handed on after its stop.
  std::map<wxString, wxString> nativeLogFiles_;
};
