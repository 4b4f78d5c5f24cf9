// The modeless flash download dialog: for the main window's selected port
// it lists the nodes, asks the chosen node for the state of its flash
// storage and for its files, shows the memory use and the file list, formats
// the storage after asking, and downloads the selected files by a
// destination pattern into local native logs, with their progress in the
// list, their states in the status list and, when asked for, their export
// once finished. Downloads belong to the library: they go on while the
// dialog is hidden.
//
// The layout object "Download" (download_layout) gives the window; the main
// window owns it (made on first use) and reaches it through DownloadDialog;
// closing only hides it. Everything it needs of the main window goes through
// its DownloadFrame. The rules live in download/DownloadRules.h and
// download/DownloadQueue.h. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "wx/DownloadDialog.h"
#include "wx/download/DownloadRules.h"

class ControlLookup;
class DownloadFrame;
class VelmoraStudio;
class wxInfoBarGeneric;
class wxListCtrl;
class wxListEvent;

class DownloadWindow : public wxDialog, public DownloadDialog {
public:
  explicit DownloadWindow(std::unique_ptr<DownloadFrame> frame);
  explicit DownloadWindow(VelmoraStudio* window);
  ~DownloadWindow() override;

  // From the main window.
  void OnSerialUpdate(const wxString& port, bool open, bool statusChange) override;
  void OnNodeUpdate(const wxString& port, int node, bool removed) override;
  void OnCommandUpdate(const wxString& port, uint32_t node,
                       std::shared_ptr<velmora::VelmoraCommands> commands) override;
  void OnProgressUpdate(const wxString& port, uint32_t node, int value,
                        const wxString& text) override;
  void UpdateTimeouts() override;

  // The chosen node; 0xffff when none is chosen.
  uint32_t GetDestID();
  const std::vector<uint32_t>& GetNodeIDs() const { return nodeIds_; }
  // Names in the first column of the selected rows, in list order.
  std::vector<wxString> GetDownloadListSelection();
  // What is known of a node's flash (a record for "no node" when nothing).
  download_rules::NodeFlashInfo FlashInfo(const wxString& port, uint32_t node) const;

private:
  ControlLookup Lookup();
  download_rules::NodeFlashInfo& Record(const wxString& port, uint32_t node);
  std::vector<std::wstring> Active(const wxString& port, uint32_t node) const;
  wxString NodeName(uint32_t node, const wxString& port);
  void ShowInfoMessage(const wxString& text, int flags);
  void InitializeTooltips();

  void OnShow(wxShowEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnButtonRefresh(wxCommandEvent& event);
  void OnButtonFormat(wxCommandEvent& event);
  void OnButtonConvertSettings(wxCommandEvent& event);
  void OnButtonDownloadStart(wxCommandEvent& event);
  void OnButtonDownloadStop(wxCommandEvent& event);
  void OnButtonDownloadDest(wxCommandEvent& event);
  void OnCheckConvert(wxCommandEvent& event);
  void OnListSelection(wxListEvent& event);
  void OnColumnClicked(wxListEvent& event);
  void OnNodeSelect(wxCommandEvent& event);
  void NodeSelected();

  void OnStatusUpdate(const wxString& port, uint32_t node,
                      const velmora::FlashStatusResponse& response);
  void OnListExUpdate(const wxString& port, uint32_t node,
                      const velmora::FlashListExResponse& response);
  void OnFlashFormatUpdate(const wxString& port, uint32_t node, bool success, const wxString& text);
  void FormatFlash(uint32_t code);
  void ExportAfterDownload(const wxString& local);

  void UpdateDownloadGUIItems();
  void UpdateFlashInfo(const download_rules::NodeFlashInfo& record);
  void FillFileList(const download_rules::NodeFlashInfo& record);
  void SortList();
  void SortRows(int column, bool byUser);
  void UpdateNodeID(int node);
  void RemoveNodeID(int node);

  std::unique_ptr<DownloadFrame> frame_;
  wxInfoBarGeneric* infoBar_ = nullptr;
  bool constructing_ = true;
  bool refreshPending_ = false;
  download_rules::FlashNodes nodes_;
  // The rows shown: each row's index (its item data) by name, and by index
  // its sort keys and name; the places of the last sort by index.
  std::map<wxString, long> rowIds_;
  std::vector<download_rules::FileListRow> rowKeys_;
  std::vector<wxString> rowNames_;
  std::vector<long> places_;
  // The widest text of columns 0 to 2 among the rows shown.
  std::array<int, 3> contentWidths_{};
  std::vector<uint32_t> nodeIds_;
};
