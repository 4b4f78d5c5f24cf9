// The legend beside the live plots: one row per node of the selected port
// with its plot colour and name and the state of its link, battery, sample
// loss, flash logging and GNSS fix. The owner drives it through the state
// setters; what the legend needs to know of a node (name, colour, device
// info) and of the window (user mode, log type, detailed status) it asks
// through the node source the owner hands in. GUI thread only.
#pragma once

#include <wx/colour.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "data/DeviceInfo.h"
#include "wx/lists/LegendRules.h"

class VelmoraStudioConfig;

// What the legend asks its owner; an unset function answers empty (no name,
// black, no device info, novice mode, log type 0, no detailed status).
struct LegendNodeSource {
  std::function<wxString(uint32_t node)> nodeName;
  std::function<wxColour(uint32_t node)> nodeColour;
  std::function<std::optional<velmora::DeviceInfo>(uint32_t node)> deviceInfo;
  std::function<int()> userMode;
  std::function<int()> logFileType;
  std::function<void()> detailedStatus;
};

class LegendListCtrl : public wxListCtrl {
public:
  // The settings record holds the shown columns, the sort and the image size;
  // the legend changes it in memory, its owner stores it.
  LegendListCtrl(VelmoraStudioConfig& settings, wxWindow* parent);
  ~LegendListCtrl() override;

  void SetNodeSource(LegendNodeSource source) { source_ = std::move(source); }
  // Wall-clock seconds for the GNSS expiry (the system clock unless set).
  void SetClock(std::function<int64_t()> now) { now_ = std::move(now); }

  void InitColumns();
  void LoadImages();
  void Reset();
  void UpdateNodeItem(uint32_t node, bool refresh);
  void SetConnection(uint32_t node, bool hasValue, double value, bool timedOut);
  void SetBattery(uint32_t node, double level, bool charging);
  void SetLoss(uint32_t node, double percent);
  void SetFlash(uint32_t node, uint8_t on);
  void SetGNSS(uint32_t node, int state);

  // Row of the node, or -1.
  long FindNodeItem(uint32_t node) const;
  // The record a row shows (null for a row without one).
  const legend_rules::LegendItemData* GetRowRecord(long row) const;
  // Position of a logical column among the shown ones.
  int GetColumnPosition(int column) const;
  bool IsColumnShown(int column) const { return shown_[static_cast<size_t>(column)]; }
  const legend_rules::LegendSortData& GetSortData() const { return sortData_; }
  wxMenu* GetColumnMenu() const { return menu_.get(); }
  // The column chooser's item for a logical column, picked as the user
  // would (nothing when the item is disabled).
  void PickColumnMenuItem(int column);

private:
  legend_rules::LegendItemData& Record(uint32_t node);
  wxSize ImageSize() const;
  void EnsureImageSlots();
  wxBitmap CreateNodeBitmap(uint32_t node) const;
  std::optional<velmora::DeviceInfo> DeviceOf(uint32_t node) const;
  wxString NodeText(const legend_rules::LegendItemData& record) const;
  wxString CellText(int column, const legend_rules::LegendItemData& record) const;
  void SetCellIcon(long row, int column, int icon);
  // Writes a cell's text only where it differs; true when written.
  bool SetCellText(long row, int column, const wxString& text);
  void ShowArrow();
  void SortRows();
  void OnItemActivated(wxListEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnColumnRightClick(wxListEvent& event);
  void OnColumnMenu(wxCommandEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);

  VelmoraStudioConfig& settings_;
  LegendNodeSource source_;
  std::function<int64_t()> now_;
  legend_rules::LegendRecords records_;
  std::array<bool, legend_rules::kColumnCount> shown_{};
  legend_rules::LegendSortData sortData_;
  std::shared_ptr<wxMenu> menu_;
  std::array<int, legend_rules::kColumnCount> menuIds_{};
  std::unique_ptr<wxImageList> images_;
};
