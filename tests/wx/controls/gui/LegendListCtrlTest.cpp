#include "wx/controls/LegendListCtrl.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "wx/VelmoraStudioConfig.h"

namespace velmora::legend_list_ctrl_test {

using namespace legend_rules;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A legend in a shown frame, with nodes whose names, colours and device
// infos come from plain tables, and a clock the test sets.
class Legend : public testing::Test {
protected:
  void SetUp() override {
    settings_.SetDefaults();
    settings_.legendShowCol = -1;
    settings_.legendSortCol = 0;
    settings_.legendSortASC = true;
    settings_.legendBitmapSize = 16;
    settings_.plotBackgroundWhite = false;
    frame_ = new wxFrame(nullptr, wxID_ANY, "legend", wxDefaultPosition, wxSize(700, 500));
    legend_ = new LegendListCtrl(settings_, frame_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(legend_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    LegendNodeSource source;
    source.nodeName = [](uint32_t node) { return wxString::Format("N%u", node); };
    source.nodeColour = [this](uint32_t node) {
      const auto found = colours_.find(node);
      return found == colours_.end() ? wxColour(255, 255, 0) : found->second;
    };
    source.deviceInfo = [this](uint32_t node) -> std::optional<DeviceInfo> {
      const auto found = devices_.find(node);
      if (found == devices_.end()) return std::nullopt;
      return found->second;
    };
    source.userMode = [this] { return userMode_; };
    source.logFileType = [] { return 1; };
    source.detailedStatus = [this] { ++detailedStatusCalls_; };
    legend_->SetNodeSource(source);
    legend_->SetClock([this] { return now_; });
    frame_->Show();
    legend_->InitColumns();
  }
  void TearDown() override { delete frame_; }

  // A radio node of a hardware type whose device info is known.
  void AddNode(uint32_t node, uint32_t hardware = 11,
               DeviceConnection link = DeviceConnection::Routed) {
    DeviceInfo info;
    info.connection = link;
    info.hardwareID = static_cast<ServiceHardwareTypeID>(hardware);
    info.serialNr = DeviceInfo::ToSerialNr(info.hardwareID, node);
    devices_[node] = info;
    legend_->UpdateNodeItem(node, false);
  }
  int CellImage(long row, int column) const {
    wxListItem item;
    item.SetId(row);
    item.SetColumn(legend_->GetColumnPosition(column));
    item.SetMask(wxLIST_MASK_IMAGE);
    EXPECT_TRUE(legend_->GetItem(item));
    return item.GetImage();
  }
  std::string CellIcon(uint32_t node, int column) const {
    const long row = legend_->FindNodeItem(node);
    EXPECT_GE(row, 0) << node;
    const int image = CellImage(row, column);
    return image > 0 && image < kFirstSwatchImage ? IconNames()[static_cast<size_t>(image)] : "";
  }
  wxString CellText(uint32_t node, int column) const {
    return legend_->GetItemText(legend_->FindNodeItem(node), legend_->GetColumnPosition(column));
  }
  std::vector<wxString> Names() const {
    std::vector<wxString> names;
    for (long row = 0; row < legend_->GetItemCount(); ++row)
      names.push_back(legend_->GetItemText(row, 0));
    return names;
  }
  void ClickHeader(int position) {
    wxListEvent event(wxEVT_LIST_COL_CLICK, legend_->GetId());
    event.SetEventObject(legend_);
    event.m_col = position;
    legend_->GetEventHandler()->ProcessEvent(event);
  }
  // The colour in the middle of the swatch the node's row shows.
  wxColour SwatchColour(uint32_t node) const {
    const int image = CellImage(legend_->FindNodeItem(node), kColumnNodeID);
    const wxImage swatch =
        legend_->GetImageList(wxIMAGE_LIST_SMALL)->GetBitmap(image).ConvertToImage();
    const int side = swatch.GetWidth();
    return wxColour(swatch.GetRed(side / 3, side / 2), swatch.GetGreen(side / 3, side / 2),
                    swatch.GetBlue(side / 3, side / 2));
  }

  VelmoraStudioConfig settings_;
  wxFrame* frame_ = nullptr;
  LegendListCtrl* legend_ = nullptr;
  std::map<uint32_t, DeviceInfo> devices_;
  std::map<uint32_t, wxColour> colours_;
  int userMode_ = 2;
  int64_t now_ = 1000;
  int detailedStatusCalls_ = 0;
};

TEST_F(Legend, RowsShowNameSwatchAndTheLinkStateOfTheirNode) {
  EXPECT_EQ(legend_->GetColumnCount(), kColumnCount);
  EXPECT_EQ(legend_->GetImageList(wxIMAGE_LIST_SMALL)->GetImageCount(), kFirstSwatchImage);
  colours_[7] = wxColour(255, 0, 0);
  AddNode(7);
  AddNode(8, 6);
  EXPECT_EQ(Names(), (std::vector<wxString>{"N7", "N8"}));
  EXPECT_EQ(SwatchColour(7), wxColour(255, 0, 0));

  legend_->SetConnection(7, true, -45, false);
  legend_->SetConnection(8, true, -50, false);
  EXPECT_EQ(CellIcon(7, kColumnConnection), "network-wireless-high");
  EXPECT_EQ(CellIcon(8, kColumnConnection), "network-wireless-none");
  EXPECT_EQ(CellText(7, kColumnConnection), "-45.00");
  legend_->SetConnection(7, true, -44.9, false);
  EXPECT_EQ(CellIcon(7, kColumnConnection), "network-wireless-full");
  // No reading: the icon stays; timed out: disconnected; "---" for experts.
  legend_->SetConnection(7, false, 0, false);
  EXPECT_EQ(CellIcon(7, kColumnConnection), "network-wireless-full");
  EXPECT_EQ(CellText(7, kColumnConnection), "---");
  legend_->SetConnection(7, false, 0, true);
  EXPECT_EQ(CellIcon(7, kColumnConnection), "network-wireless-disconnected");
  // Novices see no signal text.
  userMode_ = 0;
  legend_->SetConnection(8, true, -20, false);
  EXPECT_EQ(CellText(8, kColumnConnection), "-50.00");

  // A node replayed from a log file, and one on USB.
  AddNode(9, 11, DeviceConnection::LogFile);
  AddNode(10, 11, DeviceConnection::Serial);
  legend_->SetConnection(9, false, 0, false);
  legend_->SetConnection(10, true, -30, false);
  EXPECT_EQ(CellIcon(9, kColumnConnection), "text-x-hex");
  EXPECT_EQ(CellIcon(10, kColumnConnection), "usb");
}

TEST_F(Legend, BatteryFlashAndFixCells) {
  AddNode(3);
  const struct {
    double level;
    bool charging;
    const char* icon;
    const char* text;
  } cases[] = {
      {80, false, "battery-100-2", "80%"},
      {80, true, "battery-charging", "80%"},
      {4.9, false, "battery-low-3-v2", "5%"},
      {kNaN, false, "", ""},
  };
  for (const auto& c : cases) {
    legend_->SetBattery(3, c.level, c.charging);
    EXPECT_EQ(CellIcon(3, kColumnBattery), c.icon) << c.level;
    EXPECT_EQ(CellText(3, kColumnBattery), c.text) << c.level;
  }
  legend_->SetFlash(3, 1);
  EXPECT_EQ(CellIcon(3, kColumnFlash), "media-record");
  legend_->SetFlash(3, 0);
  EXPECT_EQ(CellIcon(3, kColumnFlash), "");
  legend_->SetLoss(3, 12.345);
  EXPECT_EQ(CellText(3, kColumnLoss), "12.35%");
  legend_->SetGNSS(3, 1);
  EXPECT_EQ(CellIcon(3, kColumnGNSS), "gps-fix");
}

TEST_F(Legend, StaleFixIsClearedAtTheNextLinkUpdate) {
  AddNode(4);
  legend_->SetGNSS(4, 0);
  EXPECT_EQ(CellIcon(4, kColumnGNSS), "gps-no-fix");
  now_ += 5;
  legend_->SetConnection(4, true, -50, false);
  EXPECT_EQ(CellIcon(4, kColumnGNSS), "gps-no-fix");  // 5 s: still fresh
  now_ += 1;
  legend_->SetConnection(4, true, -50, false);
  EXPECT_EQ(CellIcon(4, kColumnGNSS), "");
  EXPECT_EQ(legend_->GetRowRecord(legend_->FindNodeItem(4))->values[kColumnGNSS], -1);
}

TEST_F(Legend, TheTwentyFirstNodeLeavesEveryRowItsOwnValuesAndSwatch) {
  settings_.legendSortCol = kColumnBattery;
  for (uint32_t node = 1; node <= 20; ++node) {
    colours_[node] = wxColour(static_cast<unsigned char>(node * 10), 0, 255);
    AddNode(node);
    legend_->SetBattery(node, node, false);
  }
  ClickHeader(legend_->GetColumnPosition(kColumnBattery));  // sort by battery
  ClickHeader(legend_->GetColumnPosition(kColumnBattery));  // descending
  colours_[21] = wxColour(0, 255, 0);
  AddNode(21);
  legend_->SetBattery(21, 50, false);
  EXPECT_EQ(legend_->GetItemCount(), 21);
  EXPECT_EQ(legend_->GetItemText(0, 0), "N21");
  for (uint32_t node = 1; node <= 21; ++node) {
    const double level = node == 21 ? 50 : node;
    EXPECT_EQ(CellText(node, kColumnBattery), wxString::Format("%.0f%%", level)) << node;
    EXPECT_EQ(legend_->GetItemText(legend_->FindNodeItem(node), 0), wxString::Format("N%u", node));
    EXPECT_EQ(SwatchColour(node), colours_[node]) << node;
  }
  // Descending by battery: 50, 20, 19, ... 1.
  for (long row = 1; row < 21; ++row)
    EXPECT_EQ(legend_->GetItemText(row, 0), wxString::Format("N%ld", 21 - row)) << row;
}

TEST_F(Legend, HeaderClicksSortAndHidingTheSortColumnSortsByNode) {
  for (const uint32_t node : {5u, 2u, 9u}) AddNode(node);
  legend_->SetLoss(5, 1);
  legend_->SetLoss(2, 3);
  legend_->SetLoss(9, 1);
  EXPECT_EQ(Names(), (std::vector<wxString>{"N2", "N5", "N9"}));
  ClickHeader(legend_->GetColumnPosition(kColumnLoss));
  EXPECT_EQ(Names(), (std::vector<wxString>{"N5", "N9", "N2"}));  // ties by node ID
  EXPECT_EQ(legend_->GetSortIndicator(), legend_->GetColumnPosition(kColumnLoss));
  ClickHeader(legend_->GetColumnPosition(kColumnLoss));
  EXPECT_EQ(Names(), (std::vector<wxString>{"N2", "N9", "N5"}));
  EXPECT_FALSE(settings_.legendSortASC);
  EXPECT_EQ(settings_.legendSortCol, kColumnLoss);

  legend_->PickColumnMenuItem(kColumnLoss);  // hide it
  EXPECT_FALSE(legend_->IsColumnShown(kColumnLoss));
  EXPECT_EQ(legend_->GetColumnCount(), kColumnCount - 1);
  EXPECT_EQ(settings_.legendShowCol & (1 << kColumnLoss), 0);
  EXPECT_EQ(Names(), (std::vector<wxString>{"N2", "N5", "N9"}));
  EXPECT_EQ(settings_.legendSortCol, kColumnNodeID);
  EXPECT_TRUE(settings_.legendSortASC);
  EXPECT_EQ(legend_->GetSortIndicator(), 0);

  // The node column cannot be hidden.
  legend_->PickColumnMenuItem(kColumnNodeID);
  EXPECT_TRUE(legend_->IsColumnShown(kColumnNodeID));
  EXPECT_FALSE(legend_->GetColumnMenu()->FindItemByPosition(0)->IsEnabled());
}

TEST_F(Legend, ShownColumnIsFilledFromTheStoredValues) {
  legend_->PickColumnMenuItem(kColumnBattery);
  ASSERT_FALSE(legend_->IsColumnShown(kColumnBattery));
  AddNode(1);
  AddNode(2);
  legend_->SetBattery(1, 64, false);  // stored while hidden
  legend_->PickColumnMenuItem(kColumnBattery);
  ASSERT_TRUE(legend_->IsColumnShown(kColumnBattery));
  EXPECT_EQ(legend_->GetColumnCount(), kColumnCount);
  EXPECT_EQ(CellText(1, kColumnBattery), "64%");
  EXPECT_EQ(CellText(2, kColumnBattery), "0%");  // never reported
  EXPECT_EQ(CellText(1, kColumnLoss), "");
}

TEST_F(Legend, UnknownDeviceIsRetriedAndResetFreesTheRecords) {
  legend_->UpdateNodeItem(6, false);  // no device info yet
  EXPECT_EQ(legend_->GetRowRecord(0)->nodeID, 0);
  AddNode(6);
  EXPECT_EQ(legend_->GetRowRecord(0)->nodeID, 6);
  EXPECT_EQ(legend_->GetItemCount(), 1);

  legend_->Reset();
  EXPECT_EQ(legend_->GetItemCount(), 0);
  EXPECT_EQ(legend_->FindNodeItem(6), -1);
  AddNode(8);
  EXPECT_EQ(CellImage(0, kColumnNodeID), kFirstSwatchImage);  // the freed record again

  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, legend_->GetId());
  activated.SetEventObject(legend_);
  legend_->GetEventHandler()->ProcessEvent(activated);
  EXPECT_EQ(detailedStatusCalls_, 1);
}

// Values arrive every second and mostly leave their cells as they were; a
// cell written again repaints the list, and the repaint walks the whole
// main window. A panel beside the list is refreshed after each call: the
// toolkit paints both in one pass, so when the panel's paint has come, so
// has any of the list's.
TEST_F(Legend, AValueThatLeavesItsCellsAsTheyWereDoesNotRepaintTheList) {
  userMode_ = 2;  // the connection column shows its value as text
  AddNode(3);
  auto* beside = new wxWindow(frame_, wxID_ANY, wxDefaultPosition, wxSize(24, 24));
  frame_->GetSizer()->Add(beside);
  frame_->Layout();
  // The rows are drawn by the list's tallest child; the header is the other.
  wxWindow* rows = nullptr;
  for (wxWindow* child : legend_->GetChildren())
    if (!rows || child->GetSize().y > rows->GetSize().y) rows = child;
  ASSERT_NE(rows, nullptr);
  ASSERT_GT(rows->GetSize().y, frame_->GetClientSize().y / 2);
  int rowPaints = 0, besidePaints = 0;
  rows->Bind(wxEVT_PAINT, [&rowPaints](wxPaintEvent& event) {
    ++rowPaints;
    event.Skip();
  });
  beside->Bind(wxEVT_PAINT, [&besidePaints](wxPaintEvent& event) {
    ++besidePaints;
    event.Skip();
  });
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  const auto dispatchUntil = [&loop](const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) loop.DispatchTimeout(20000);
    return done();
  };
  ASSERT_TRUE(dispatchUntil([&] { return rowPaints > 0 && besidePaints > 0; }));

  const struct {
    const char* what;
    std::function<void()> call;
    bool repaints;
  } steps[] = {
      {"a new battery level", [this] { legend_->SetBattery(3, 80, false); }, true},
      {"the same level", [this] { legend_->SetBattery(3, 80, false); }, false},
      {"a level shown as the same text", [this] { legend_->SetBattery(3, 80.2, false); }, false},
      {"charging: a new icon", [this] { legend_->SetBattery(3, 80.2, true); }, true},
      {"a new loss", [this] { legend_->SetLoss(3, 1.5); }, true},
      {"the same loss", [this] { legend_->SetLoss(3, 1.5); }, false},
      {"a new link value", [this] { legend_->SetConnection(3, true, -50, false); }, true},
      {"the same link value", [this] { legend_->SetConnection(3, true, -50, false); }, false},
  };
  for (const auto& step : steps) {
    const int rowsBefore = rowPaints;
    const int besideBefore = besidePaints;
    step.call();
    beside->Refresh();
    ASSERT_TRUE(dispatchUntil([&] { return besidePaints > besideBefore; })) << step.what;
    EXPECT_EQ(rowPaints > rowsBefore, step.repaints) << step.what;
  }
  EXPECT_EQ(CellText(3, kColumnBattery), "80%");
  EXPECT_EQ(CellText(3, kColumnLoss), "1.50%");
}

}  // namespace velmora::legend_list_ctrl_test
