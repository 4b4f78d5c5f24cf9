// The connection manager: the one place that opens and closes the library's
// node connections. Its list shows every port with saved settings and every
// port of the last scan (present ones with a green dot, connected ones
// marked); its buttons add, remove, connect, disconnect and show ports, its
// advanced pane edits a port's settings. It turns the library's status
// reports into port states and status lines, reopens at start-up the ports
// saved as opened, and keeps the computer awake while a port is not closed.
//
// The main window shows a port only once it opened: Add lists the port here
// alone, and Connect makes the port the main window's when the library
// reports it open, so a port that fails to open leaves the shown port, its
// plots and its legend as they were.
//
// The layout object "Serial" (connection_dialog_layout) gives the window.
// The port tables are the main window's settings (connections, portStates,
// the sort and scan settings); the main window owns the dialog (created
// hidden on first use, closed only by hiding) and saves those settings.
// GUI thread only: library reports arrive through the main window's event
// bridge. The operations the main window calls are virtual so its tests can
// put a recording dialog in this one's place.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "dll/ConnectionSettings.h"
#include "wx/PortInfo.h"
#include "wx/PortSwitch.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/connection/AvailablePorts.h"
#include "wx/connection/ConnectionFrame.h"
#include "wx/connection/ConnectionRules.h"
#include "wx/connection/KeepAwake.h"

class VelmoraStudio;
class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxCollapsiblePaneEvent;

class ConnectionDialog : public wxDialog, public PortSwitch {
public:
  // Loads the layout with the frame's window as parent; the list gets its
  // columns from LoadConnections. keepAwake and sources replace the system's
  // inhibitor and the library's port lists.
  explicit ConnectionDialog(std::unique_ptr<ConnectionFrame> frame,
                            std::unique_ptr<KeepAwake> keepAwake = KeepAwake::System(),
                            AvailablePorts::Sources sources = AvailablePorts::LibrarySources());
  explicit ConnectionDialog(VelmoraStudio* window,
                            std::unique_ptr<KeepAwake> keepAwake = KeepAwake::System(),
                            AvailablePorts::Sources sources = AvailablePorts::LibrarySources())
      : ConnectionDialog(MainWindowConnectionFrame(window), std::move(keepAwake),
                         std::move(sources)) {}
  // Releases a keep-awake request still held.
  ~ConnectionDialog() override;

  // Shows and raises the window.
  virtual void RaiseDialog();
  // Fills the list from the saved settings, makes the last selected port the
  // main window's again and reopens the ports saved as opened; scans are
  // ignored until then.
  virtual void LoadConnections();
  // Opens a port: names its settings' link, refuses a serial path that
  // exists but is no device ("Error connecting to %s."), refuses while the
  // port is connecting or disconnecting ("Already %s %s"), else asks the
  // library; accepted, the port is connecting, and the main window forgets
  // its nodes when it is the port it shows.
  virtual void StartConnection(const wxString& port);
  // Closes a port: the library removes the connection, the port is
  // disconnecting until the library reports it closed.
  virtual void StopConnection(const wxString& port);
  // The Connect tool on a node's port.
  void StartPort(const wxString& port) override { StartConnection(port); }
  void StopPort(const wxString& port) override { StopConnection(port); }
  // The "Available Connections" report after a scan that may warn about a
  // missing driver.
  virtual void ShowAvailableConnections(wxCommandEvent& event);
  // Scans the ports, marks the present ones and hands them to the Connect
  // dropdown; nothing (an empty list) before LoadConnections.
  virtual std::vector<PortInfo> RefreshAvailablePorts(bool warnMissingDriver);
  // The library's status report on a port, on the GUI thread.
  virtual void StatusUpdate(const wxString& port, bool opened, const wxString& message);
  // The description of a serial or BLE port of the port table; empty else.
  virtual wxString GetPortDescription(const wxString& port);
  // The port table's entry; a default PortInfo for an unknown port.
  virtual PortInfo GetPortInfo(const wxString& port) const;

  wxString GetPortMacAddress(const wxString& port) const;
  // The port's saved settings, created with a new port's defaults.
  velmora::ConnectionSettings& GetConnectionSettings(const wxString& port);
  // The Port text of the selected row; empty when none is selected.
  wxString GetListSelection() const;
  wxListCtrl* GetList() const { return list_; }
  bool IsKeepAwakeHeld() const { return keepAwakeHeld_; }

private:
  void FillConnectionList();
  void ReopenConnections();
  long UpdateListItem(const wxString& port, bool available, bool resort);
  long FindRow(const wxString& port) const;
  // Finds every port's row again (after rows moved).
  void IndexRows();
  void UpdateConnectedColumn(const wxString& port);
  void ClearAvailable();
  void UpdateSortKeys();
  void SortRows(bool byUser, int column);
  void FitListColumns();
  void UpdateImageList();
  void UpdateButtons();
  bool StoreSerialSettings(const wxString& port);
  void UpdateKeepAwake();
  void InitializeTooltips();
  void Post(int level, const wxString& text);
  wxString DisplayName(const wxString& port);

  void OnDPIChanged(wxDPIChangedEvent& event);
  void OnButtonAdd(wxCommandEvent& event);
  void OnButtonRemove(wxCommandEvent& event);
  void OnButtonConnect(wxCommandEvent& event);
  void OnButtonShow(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnListSelected(wxListEvent& event);
  void OnListDeselected(wxListEvent& event);
  void OnListActivated(wxListEvent& event);
  void OnColumnClicked(wxListEvent& event);
  void OnCollapsiblePaneChanged(wxCollapsiblePaneEvent& event);

  std::unique_ptr<ConnectionFrame> frame_;
  std::unique_ptr<KeepAwake> keepAwake_;
  AvailablePorts::Sources sources_;
  bool startUpPending_ = true;
  bool keepAwakeHeld_ = false;
  // The port Connect asked for, shown in the main window once it opens.
  wxString showWhenOpened_;
  // What the opened advanced pane added to the window's height.
  int advancedGrowth_ = 0;
  std::map<wxString, PortInfo> ports_;
  connection_rules::SortKeys sortKeys_;
  wxListCtrl* list_ = nullptr;
  // The list's row of each port; made anew whenever rows move (a sort, a
  // removal).
  std::map<wxString, long> rows_;
  wxImageList* images_ = nullptr;  // owned by the list
};
