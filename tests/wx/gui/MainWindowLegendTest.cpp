/*
 * Drives the legend of a running main window and reads back what its cells show. The fixture's two
 * helpers turn cells and image indices into checkable values. The test checks the fixed icons,
 * then installs a node source, adds rows, rebuilds the images and sets readings. The source has to
 * be in place before the rows are added, because names and colours come from its callbacks, and
 * the image list has to be fetched again after the rebuild.
 */
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include <map>
#include <optional>

#include "data/DeviceInfo.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::main_window_legend_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;
using namespace legend_rules;

class MainWindowLegend : public GuiShell {
protected:
  // Whether the image shows anything (the drawn icon, not a placeholder).
  static bool Painted(wxImageList* images, int index) {
    // One pixel that is not transparent is enough. An image with neither mask nor alpha therefore
    // counts as painted, and an empty one does not.
    const wxImage image = images->GetBitmap(index).ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        if (!image.IsTransparent(x, y)) return true;
    return false;
  }
  // The column constants are logical, so GetColumnPosition translates them to the list's current
  // position first. The mask limits the query to the image index.
  static int CellImage(LegendListCtrl* legend, long row, int column) {
    wxListItem item;
    item.SetId(row);
    item.SetColumn(legend->GetColumnPosition(column));
    item.SetMask(wxLIST_MASK_IMAGE);
    EXPECT_TRUE(legend->GetItem(item));
    return item.GetImage();
  }
};

TEST_F(MainWindowLegend, ShowsSwatchesNamesAndIconsOfTheNodesItIsGiven) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n", L"-m", L"2"}));
  VelmoraStudio* window = Window();
  LegendListCtrl* legend = window->GetLegend();
  ASSERT_NE(legend, nullptr);
  EXPECT_EQ(legend->GetParent()->GetName(), "panel_legend");
  EXPECT_EQ(legend->GetColumnCount(), kColumnCount);
  EXPECT_EQ(legend->GetItemCount(), 0);
  wxImageList* images = legend->GetImageList(wxIMAGE_LIST_SMALL);
  ASSERT_NE(images, nullptr);
  // Every fixed icon came from the resources.
  for (int icon = 1; icon < kFirstSwatchImage; ++icon)
    EXPECT_TRUE(Painted(images, icon)) << IconNames()[static_cast<size_t>(icon)];

  // nodeColour captures this map by reference, so it must outlive the legend's use of the source.
  // Its at() throws for a node other than 12 or 34.
  const std::map<uint32_t, wxColour> colours = {{12, wxColour(230, 40, 40)},
                                                {34, wxColour(40, 200, 80)}};
  LegendNodeSource source;
  source.nodeName = [](uint32_t node) { return wxString::Format("Node %u", node); };
  source.nodeColour = [&](uint32_t node) { return colours.at(node); };
  source.deviceInfo = [](uint32_t node) -> std::optional<DeviceInfo> {
    DeviceInfo info;
    info.connection = DeviceConnection::Routed;
    info.hardwareID = static_cast<ServiceHardwareTypeID>(11);
    info.serialNr = DeviceInfo::ToSerialNr(info.hardwareID, node);
    return info;
  };
  source.userMode = [window] { return window->GetUserMode(); };
  legend->SetNodeSource(source);
  // Node 34 goes in first, yet the checks below expect node 12 in row 0, so row order must not
  // follow insertion order.
  for (const uint32_t node : {34u, 12u}) legend->UpdateNodeItem(node, false);
  legend->LoadImages();  // node colours became known; a new image list
  images = legend->GetImageList(wxIMAGE_LIST_SMALL);
  legend->SetConnection(12, true, -50, false);
  legend->SetConnection(34, true, -40, false);
  legend->SetBattery(12, 90, false);
  legend->SetBattery(34, 10, true);
  legend->SetFlash(34, 1);
  legend->SetGNSS(12, 1);
  legend->SetLoss(12, 1.5);

  // Stops here on a wrong count, since the checks below address rows 0 and 1 directly.
  ASSERT_EQ(legend->GetItemCount(), 2);
  EXPECT_EQ(legend->GetItemText(0, 0), "Node 12");
  EXPECT_EQ(legend->GetItemText(1, 0), "Node 34");
  for (long row = 0; row < 2; ++row) {
    const int swatch = CellImage(legend, row, kColumnNodeID);
    EXPECT_GE(swatch, kFirstSwatchImage);
    const wxImage image = images->GetBitmap(swatch).ConvertToImage();
    // The colour is sampled a third across and halfway down, away from the edges: pixel (10, 16)
    // of a 32-pixel swatch.
    const int side = image.GetWidth();
    const wxColour expected = colours.at(row == 0 ? 12u : 34u);
    const wxColour got(image.GetRed(side / 3, side / 2), image.GetGreen(side / 3, side / 2),
                       image.GetBlue(side / 3, side / 2));
    EXPECT_EQ(got.GetAsString(), expected.GetAsString()) << row;
  }
  // Works for cells with a fixed icon, whose image index is also the index into IconNames. Swatch
  // images start at kFirstSwatchImage.
  const auto iconOf = [&](long row, int column) {
    return std::string(IconNames()[static_cast<size_t>(CellImage(legend, row, column))]);
  };
  // The readings set above choose the icons: -50 gives high and -40 full, while a level of 10 with
  // the flag set gives the charging variant of caution.
  EXPECT_EQ(iconOf(0, kColumnConnection), "network-wireless-high");
  EXPECT_EQ(iconOf(1, kColumnConnection), "network-wireless-full");
  EXPECT_EQ(iconOf(0, kColumnBattery), "battery-100-2");
  EXPECT_EQ(iconOf(1, kColumnBattery), "battery-charging-caution");
  EXPECT_EQ(iconOf(1, kColumnFlash), "media-record");
  EXPECT_EQ(iconOf(0, kColumnGNSS), "gps-fix");
  EXPECT_EQ(legend->GetItemText(0, legend->GetColumnPosition(kColumnConnection)), "-50.00");
  EXPECT_EQ(legend->GetItemText(0, legend->GetColumnPosition(kColumnLoss)), "1.50%");
  legend->Update();  // lays out the new rows before the picture
  Screenshot("legend");
  CloseWindow();
}

}  // namespace velmora::main_window_legend_test
