// The firmware dialog's component list: the package's components beside the
// device's, with a box for each one the user may send.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "wx/DipScaling.h"
#include "wx/FirmwareWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/firmware/FirmwareComponents.h"
#include "wx/firmware/FirmwareControlRules.h"
#include "wx/firmware/FirmwareLayout.h"

namespace {

// The list's columns after the check column, in order, with the table field
// each shows.
struct FirmwareComponentColumn {
  const char* heading;
  FirmwareComponentRow::Field field;
};
constexpr FirmwareComponentColumn kFirmwareComponentColumns[] = {
    {"Index", FirmwareComponentRow::kIndex},
    {"Device Name", FirmwareComponentRow::kDeviceName},
    {"File Name", FirmwareComponentRow::kFileName},
    {"Device Version", FirmwareComponentRow::kDeviceVersion},
    {"File Version", FirmwareComponentRow::kFileVersion},
    {"Device PCA", FirmwareComponentRow::kDevicePca},
    {"File PCA", FirmwareComponentRow::kFilePca},
    {"Data Name", FirmwareComponentRow::kDataName},
};
// The check column takes position 0, so the table's entries start at 1 and its eighth entry, Data
// Name, sits at 8. Moving or adding an entry before it means changing this number too.
constexpr int kFirmwareDataNameColumn = 8;

// Reads back the component index that FillComponentList stored as the row's item data. The cast
// through the signed wxIntPtr mirrors the one made when storing, so a negative index comes back
// negative instead of as a huge number.
long FirmwareRowIndex(const wxCheckedListCtrl& list, long row) {
  return static_cast<long>(static_cast<wxIntPtr>(list.GetItemData(row)));
}

}  // namespace

// Builds the list inside the panel that the layout provides. If the panel or its sizer is missing,
// componentList_ is not set here, which is why the other methods test it before use.
void FirmwareWindow::CreateList() {
  auto* panel = FindLayoutControl<wxPanel>(this, firmware_layout::kComponentsPanel);
  if (!panel || !panel->GetSizer()) {
    Report("CreateList");
    return;
  }
  componentList_ = new wxCheckedListCtrl(panel, wxID_ANY, wxDefaultPosition,
                                         ScaleSizeFromDIP(this, wxSize(-1, 100)), 0,
                                         wxDefaultValidator, "listCtrl");
  componentList_->DisableHeaderCheck();
  componentList_->Bind(wxEVT_LIST_COL_BEGIN_DRAG, &FirmwareWindow::OnListColumnDrag, this);
  // The list reports a box the user checked or unchecked as these two.
  componentList_->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &FirmwareWindow::OnListItemChecked, this);
  componentList_->Bind(wxEVT_LIST_END_LABEL_EDIT, &FirmwareWindow::OnListItemChecked, this);
  panel->GetSizer()->Add(componentList_, 1, wxEXPAND);
  panel->Layout();
  componentList_->InsertCheckColumn(wxString(), -1);
  // Column 0 is the check column inserted just above, so the table's first entry goes to column 1.
  long column = 1;
  for (const FirmwareComponentColumn& c : kFirmwareComponentColumns)
    componentList_->InsertColumn(column++, c.heading, 1);
  AutoSizeColumns();
}

// Rebuilds the rows from the device's component table text, then lays the choices kept in
// device.components over the parsed rows, so a refill takes its check marks from that record and
// not from the old list.
void FirmwareWindow::FillComponentList(FirmwareDevice& device) {
  if (!componentList_) return;
  wxCheckedListCtrl& list = *componentList_;
  list.DeleteAllItems();
  FirmwareComponentTable table =
      ParseFirmwareComponents(device.infoTexts[FirmwareDevice::kComponentTable]);
  ApplyFirmwareComponentChoices(table, device.components);
  for (const FirmwareComponentRow& row : table.rows) {
    const long at = list.InsertItem(list.GetItemCount(), wxString());
    if (at < 0) continue;
    // Sorting moves rows, so a row's position says nothing about its component. The index travels
    // with the row as item data, and FirmwareRowIndex recovers it.
    list.SetItemPtrData(at, static_cast<wxUIntPtr>(static_cast<wxIntPtr>(row.index)));
    long column = 1;
    for (const FirmwareComponentColumn& c : kFirmwareComponentColumns) {
      const wxString& field = row.fields[c.field];
      const bool pca =
          c.field == FirmwareComponentRow::kDevicePca || c.field == FirmwareComponentRow::kFilePca;
      list.SetItem(at, static_cast<int>(column++), pca ? FirmwarePcaText(field) : field);
    }
    // A row without an index of its own cannot be matched to a component, so it is shown but
    // disabled.
    list.EnableItem(at, row.hasIndex);
    list.Check(at, row.checked);
  }
  // A malformed line leaves what was filled as it is.
  if (!table.complete) return;
  // Width 0 hides the column when no row has a data name. Width 1 is a mere placeholder that marks
  // it as visible, so that AutoSizeColumns below does not skip it and gives it its real width.
  list.SetColumnWidth(kFirmwareDataNameColumn, table.anyDataName ? 1 : 0);
  list.SortItems(CompareItemData, 1);
  AutoSizeColumns();
}

// Pairs each listed row's component index with its box and leaves the choice of targets to
// FirmwareSelectedTargets. Without a list the rows are empty, but the call is still made with the
// device's components.
std::vector<uint32_t> FirmwareWindow::GetSelectedTargets(const FirmwareDevice& device) const {
  std::vector<FirmwareListedComponent> rows;
  if (componentList_) {
    for (long row = 0; row < componentList_->GetItemCount(); ++row)
      rows.push_back({FirmwareRowIndex(*componentList_, row), componentList_->IsChecked(row)});
  }
  return FirmwareSelectedTargets(rows, device.components);
}

// Sets each visible column to the wider of its content and its heading. The control is asked to
// size itself both ways and the results are read back: content 80 and heading 120 give 120.
// Nothing is done while the dialog is hidden, and the lock keeps the trial widths from being
// painted.
void FirmwareWindow::AutoSizeColumns() {
  if (!componentList_ || !IsShown()) return;
  wxWindowUpdateLocker frozen(componentList_);
  for (int column = 0; column < componentList_->GetColumnCount(); ++column) {
    // A hidden column stays hidden.
    if (componentList_->GetColumnWidth(column) == 0) continue;
    componentList_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int content = componentList_->GetColumnWidth(column);
    componentList_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int heading = componentList_->GetColumnWidth(column);
    componentList_->SetColumnWidth(column, std::max(content, heading));
  }
}

void FirmwareWindow::OnListColumnDrag(wxListEvent& event) { event.Veto(); }

// Files the user's choice in the selected device's record, from which FillComponentList restores
// it, then validates again because the set of components to send has changed. The begin event
// means checked and the end event means unchecked.
void FirmwareWindow::OnListItemChecked(wxListEvent& event) {
  if (!componentList_) return;
  FirmwareDevice& device = GetDevice(0);
  const long index = FirmwareRowIndex(*componentList_, event.GetIndex());
  device.components[static_cast<int>(index)].checked =
      event.GetEventType() == wxEVT_LIST_BEGIN_LABEL_EDIT;
  ValidateFile(GetDevice(0));
}
