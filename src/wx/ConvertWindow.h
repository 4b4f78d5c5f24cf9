// The modeless export dialog (layout object "Export"), reached by the main
// window as ConvertDialog: the user lists log files, picks the export type,
// what happens to an existing file and a compression, and starts; each start
// becomes queued conversion jobs (or one merge job first) that the library
// runs on its worker threads, at most as many at once as the computer has
// processors. The job list shows each job's progress and status until it is
// cleared; stop, open-folder and a double click act on its rows.
//
// The rules live in convert/ (ConvertRules: form, sources, preview, start
// checks; ConvertQueue: the jobs; ConvertLibraryCalls: the library's starts
// and stops); this window reads its controls into them and shows what they
// give back. A one-shot 200 ms timer drives the queue while it holds jobs;
// the library's progress reaches OnProgressUpdate through the main window.
//
// The main window creates it on first use and owns it; closing only hides
// it. GUI thread only. Controls are looked up by layout name at each use
// (ConvertLayout.h); a missing one is reported at level 4 and its operation
// dropped.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

#include "wx/ConvertDialog.h"
#include "wx/convert/ConvertFrame.h"
#include "wx/convert/ConvertQueueRules.h"
#include "wx/convert/ConvertRules.h"
#include "wx/convert/FileSystemProbe.h"

class ControlLookup;
class VelmoraStudio;
class wxChoice;
class wxInfoBarGeneric;
class wxListEvent;
struct ConvertForm;

class ConvertWindow : public wxDialog, public ConvertDialog {
public:
  explicit ConvertWindow(std::unique_ptr<ConvertFrame> frame);
  explicit ConvertWindow(VelmoraStudio* window);
  ~ConvertWindow() override;

  void OnProgressUpdate(const wxString& port, int type, int value, const wxString& text) override;
  void StartConvert(const wxString& file, bool notifyFillLoss) override;
  void AddSourceFile(const wxString& path) override;
  bool IsConvertActive() override { return queue_.Busy(); }
  std::vector<wxString> GetSourceFiles() override { return sources_.Files(); }
  void UpdateConvertGUIItems() override;

  const ConvertQueue& GetQueue() const { return queue_; }
  wxInfoBarGeneric* GetInfoBar() const { return infoBar_; }

private:
  ControlLookup Lookup();
  void Post(int level, const wxString& text);
  void PostLines(const std::vector<ConvertStatusLine>& lines);
  bool Expert() const;
  void InitializeTooltips();
  void FillTypeChoice(wxChoice* fileType);
  bool ReadForm(ConvertForm& form);
  void SaveSettings();
  void FillSourceBoxText();
  void OnFilenameChanged(bool updateGui, bool fromExistBehaviour);
  void ShowInfoMessage(const wxString& text, int flags);
  void DismissInfoBar();

  // The queue and its list.
  void ProcessConvertQueue();
  void InsertConvertListItem(const ConvertItem& item);
  void UpdateConvertColumn(const ConvertItem& item);
  void FitListColumns();
  std::vector<int> GetConvertListSelection();
  long FindRow(int id);

  void OnShow(wxShowEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnButtonSource(wxCommandEvent& event);
  void OnButtonConvertStart(wxCommandEvent& event);
  void OnButtonConvertStop(wxCommandEvent& event);
  void OnButtonConvertClear(wxCommandEvent& event);
  void OnButtonOpenFolder(wxCommandEvent& event);
  void OnButtonFileTypeOptions(wxCommandEvent& event);
  void OnSettingChanged(wxCommandEvent& event);
  void OnConvertListSelected(wxListEvent& event);
  void OnConvertListActivated(wxListEvent& event);
  void OnConvertListColBeginDrag(wxListEvent& event);
  void OnTimer(wxTimerEvent& event);

  std::unique_ptr<ConvertFrame> frame_;
  const FileSystemProbe probe_ = FileSystemProbe::Real();
  const unsigned processors_;
  bool constructing_ = true;
  bool firstShow_ = true;
  wxInfoBarGeneric* infoBar_ = nullptr;
  ConvertSources sources_;
  ConvertQueue queue_;
  wxTimer timer_;
};
