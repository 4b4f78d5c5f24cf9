// Every window the menus open, in both user modes, with a node on a
// pseudo-terminal: each opens within the smallest screen the program is made
// for (1280 x 800), scrolling its contents where they are taller.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/toplevel.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "support/ConnectionKit.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtyNodePort.h"

namespace velmora::dialogs_on_a_small_screen_test {

using gui_shell_fixture::GuiShell;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

class DialogsOnASmallScreen : public GuiShell {
protected:
  void TearDown() override {
    Prompter::SetTextScript({});
    Prompter::SetModalScript({});
    Prompter::SetScript({});
    Prompter::SetPathScript({});
    GuiShell::TearDown();
  }
  // The toolkit's events too: a dialog hears of its first show once GTK
  // mapped it, and fits itself in the call that show posts.
  static void Settle() {
    for (int round = 0; round < 10; ++round) {
      wxTheApp->Yield(true);
      RunQueuedCalls();
    }
  }
  void OpenEveryWindow(int mode, bool map, size_t atLeast);
  test::IoThreadsGuard threads;
  gui_shell_fixture::PtyNodePort nodes;
};

// Opens every window of the menus in this mode (exit aside, and the map
// when `map` is off) and checks each one shown.
void DialogsOnASmallScreen::OpenEveryWindow(int mode, bool map, size_t atLeast) {
  const auto resources = gui_shell_fixture::StagedResources();
  MakeResources(&resources, nullptr);
  // Modal questions the menu items ask are answered "no".
  Prompter::SetScript([](const wxString&, const wxString&, long) { return wxNO; });
  Prompter::SetPathScript([](const wxString&, const wxString&, const wxString&) { return ""; });
  Prompter::SetTextScript([](const wxString&, const wxString&, const wxString&) { return ""; });
  // A modal window (the project manager) opens modeless, to be measured
  // like the others, and is closed.
  Prompter::SetModalScript([](wxDialog& dialog) {
    dialog.Show();
    return 0;
  });
  ASSERT_TRUE(Start({L"-n", L"-m", std::to_wstring(mode)}));
  VelmoraStudio* window = Window();
  auto node = gui_shell_fixture::NodeSpec(5, true);
  node.config = VelmoraConfig();
  node.config.AddConfig(std::make_shared<RadioConfig>());
  node.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  node.config.AddConfig(std::make_shared<AccelConfig>());
  nodes.Open(*window, {node});
  Settle();

  std::vector<wxMenuItem*> items;
  std::function<void(wxMenu*)> collect = [&](wxMenu* menu) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (item->GetSubMenu()) {
        collect(item->GetSubMenu());
      } else if (!item->IsSeparator() && !item->IsCheckable()) {
        items.push_back(item);
      }
    }
  };
  wxMenuBar* bar = window->GetMenuBar();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) collect(bar->GetMenu(i));
  std::set<wxWindow*> seen;
  size_t measured = 0;
  for (wxMenuItem* item : items) {
    const int id = item->GetId();
    if (id == wxXmlResource::GetXRCID("menu_file_exit")) continue;
    if (!map && id == wxXmlResource::GetXRCID("menu_view_map")) continue;
    const std::string label = item->GetItemLabelText().utf8_string();
    wxCommandEvent event(wxEVT_MENU, id);
    window->ProcessWindowEvent(event);
    Settle();
    for (wxWindow* top : wxTopLevelWindows) {
      if (top == window || !top->IsShown() || seen.count(top)) continue;
      seen.insert(top);
      ++measured;
      const wxSize size = top->GetSize();
      EXPECT_LE(size.x, kScreenWidth) << label;
      EXPECT_LE(size.y, kScreenHeight) << label;
      // Every spin control shows its whole text and both buttons.
      std::function<void(wxWindow*)> spins = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
          auto* spin = dynamic_cast<wxSpinCtrl*>(child);
          if (spin && spin->IsShownOnScreen()) {
            EXPECT_GE(spin->GetSize().x, spin->GetBestSize().x) << label << " " << spin->GetName();
          }
          spins(child);
        }
      };
      spins(top);
      top->Hide();
      Settle();
    }
  }
  EXPECT_GE(measured, atLeast);
  Screenshot("dialogs-" + std::to_string(mode));
  CloseWindow();
}

TEST_F(DialogsOnASmallScreen, EveryWindowOfTheDefaultModeFits) { OpenEveryWindow(0, true, 11); }

// The map's web view registers its page scheme once a process: the expert
// round leaves it to the default one.
TEST_F(DialogsOnASmallScreen, EveryWindowOfTheExpertModeFits) { OpenEveryWindow(2, false, 14); }

}  // namespace velmora::dialogs_on_a_small_screen_test
