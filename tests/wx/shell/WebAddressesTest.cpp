#include "wx/GuiTables.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <span>
#include <string>
#include <vector>

#include "wx/controls/PlotTicks.h"
#include "wx/shell/WebAddresses.h"

namespace velmora::gui_tables_test {

using Labels = std::vector<std::wstring>;

TEST(GuiTables, LabelTablesRowByRow) {
  const struct {
    const char* name;
    std::span<const wchar_t* const> table;
    Labels labels;
  } cases[] = {
      {"TriggerOutputTypeLabels", TriggerOutputTypeLabels, {L"Pulse", L"Level", L"Toggle"}},
      {"TriggerInputTypeLabels", TriggerInputTypeLabels, {L"Edge", L"Level"}},
      {"OutputVoltageRangeLabels",
       OutputVoltageRangeLabels,
       {L"0.0 - 3.3", L"0.0 - 5.0", L"0.0 - 6.6", L"0.0 - 10.0", L"-10.0 - 10.0"}},
      {"OutputVoltageRangeLabels50Ohm",
       OutputVoltageRangeLabels50Ohm,
       {L"0.0 - 3.3", L"0.0 - 5.0", L"-5.0 - 5.0"}},
      {"IOModeLabels",
       IOModeLabels,
       {L"Disabled", L"Analog", L"Trigger", L"Sync", L"Capabilities"}},
      {"TrackerViewNames", TrackerViewNames, {L"Normal", L"Model", L"AlongSide", L"Arm", L"Body"}},
      {"LegendColumnNames",
       LegendColumnNames,
       {L"NodeID", L"Connection", L"Battery", L"Loss", L"Flash", L"GNSS"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Labels(c.table.begin(), c.table.end()), c.labels) << c.name;
  EXPECT_EQ(LegendColumnWidths, (std::array<int, 6>{15, 12, 12, 10, 8, 8}));
  EXPECT_EQ(std::wstring(ModeNotSupportedText), L"This mode is not supported.");
  EXPECT_EQ(std::wstring(CustomLayoutName), L"Custom Layout");
}

TEST(GuiTables, TrackerViewNameOutsideTheModesIsUnknown) {
  const struct {
    int mode;
    const wchar_t* name;
  } cases[] = {{0, L"Normal"},   {2, L"AlongSide"},  {4, L"Body"},           {5, L"Unknown"},
               {-1, L"Unknown"}, {1000, L"Unknown"}, {INT32_MIN, L"Unknown"}};
  for (const auto& c : cases) EXPECT_EQ(std::wstring(TrackerViewName(c.mode)), c.name) << c.mode;
}

TEST(GuiTables, LockSymbolIsOneCharacter) {
  ASSERT_EQ(std::wcslen(LockSymbol), 1u);
  EXPECT_EQ(static_cast<uint32_t>(LockSymbol[0]), 0x1F512u);
  // What the plot scales draw is this same character.
  EXPECT_EQ(PlotLockSymbol().length(), 1u);
  EXPECT_EQ(PlotLockSymbol(), wxString(LockSymbol));
}

TEST(GuiTables, WebAddressesFromTheHost) {
  const WebAddresses addresses = WebAddresses::ForHost("updates.example.test");
  EXPECT_EQ(addresses.WebSiteHostName, "updates.example.test");
  EXPECT_EQ(addresses.WebSiteAddress, "https://updates.example.test/");
  EXPECT_EQ(addresses.DownloadPageAddress, "https://updates.example.test/downloads/");
  EXPECT_EQ(addresses.UpdateCheckAddress, "https://updates.example.test/checkforupdate2");

  const WebAddresses none = WebAddresses::ForHost("");
  for (const std::string* address : {&none.WebSiteHostName, &none.WebSiteAddress,
                                     &none.DownloadPageAddress, &none.UpdateCheckAddress})
    EXPECT_EQ(*address, "");
}

}  // namespace velmora::gui_tables_test
