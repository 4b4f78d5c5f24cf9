// The default-mode sensor dialog as the program makes it: the main window's
// registry builds it from the staged layout in default mode, the simulated
// gateway on the external pipe supplies the nodes, their configurations and
// takes the requests the dialog sends. Sets the gateway cannot carry (the
// triple-axis records, whose 4-byte axis header does not pass over the wire
// yet) are handed to the dialog directly, as the main window hands them on.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/LayoutLookup.h"
#include "wx/NodeInfo.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/SensorConfigNoviceShell.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/SensorChannelRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace velmora::sensor_config_novice_dialog_test {

using sensor_config_novice_shell::Line;
using sensor_config_novice_shell::Lines;
namespace layout = sensor_config_novice_layout;

VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

std::shared_ptr<GenericSensorConfig> Triples(std::vector<uint8_t> sensors) {
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  for (uint8_t sensor : sensors)
    block->axisConfigs.push_back(std::make_shared<TripleAxisConfig>(sensor, 1, 0));
  return block;
}

std::shared_ptr<GlobalSamplingConfig> Sampling(uint16_t freq) {
  auto record = std::make_shared<GlobalSamplingConfig>();
  record->freq = freq;
  record->globalEnable = true;
  record->transmitEnable = true;
  return record;
}

// The set of the gateway's node: global sampling, radio, the legacy
// accelerometer and compass, and status (which has a sampling channel).
VelmoraConfig NodeSet() {
  return Set({Sampling(100), std::make_shared<RadioConfig>(), std::make_shared<AccelConfig>(),
              std::make_shared<CompassConfig>(), std::make_shared<StatusConfig>()});
}

// The dialog's own suite: the tree, the node buttons and the sets the
// dialog sends, on the shared shell.
class SensorConfigNoviceShell : public sensor_config_novice_shell::SensorConfigNoviceShell {
protected:
  SensorConfigNoviceShell()
      : sensor_config_novice_shell::SensorConfigNoviceShell(L"/dev/novice-gateway") {}

  // Opens the gateway with node 5 answering `config` and lets its set
  // reach the dialog.
  void OpenGateway(const VelmoraConfig& config) {
    ASSERT_NO_FATAL_FAILURE(OpenNode(config));
    ASSERT_NO_FATAL_FAILURE(LetAnswersLand());
    ASSERT_TRUE(dialog->Store().Current(port).count(5));
  }

  wxString SelectedLabel() const {
    const wxTreeItemId item = Tree()->GetSelection();
    return item.IsOk() ? Tree()->GetItemText(item) : wxString("(none)");
  }
  // The tree below the root as lines: a child indented, "*" bold, "+" an
  // expanded group.
  Lines Outline() const {
    Lines lines;
    wxTreeCtrl* tree = Tree();
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) return lines;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
         item = tree->GetNextChild(root, cookie)) {
      lines.push_back(std::string(tree->IsBold(item) ? "*" : "") +
                      (tree->ItemHasChildren(item) && tree->IsExpanded(item) ? "+" : "") +
                      tree->GetItemText(item).utf8_string());
      wxTreeItemIdValue inner;
      for (wxTreeItemId child = tree->GetFirstChild(item, inner); child.IsOk();
           child = tree->GetNextChild(item, inner)) {
        lines.push_back("  " + std::string(tree->IsBold(child) ? "*" : "") +
                        tree->GetItemText(child).utf8_string());
      }
    }
    return lines;
  }
  bool NodeButtonsEnabled() const {
    return Control<wxButton>(layout::kApply)->IsEnabled() &&
           Control<wxButton>(layout::kRequest)->IsEnabled() &&
           Control<wxButton>(layout::kRestore)->IsEnabled();
  }
  bool NodeButtonsDisabled() const {
    return !Control<wxButton>(layout::kApply)->IsEnabled() &&
           !Control<wxButton>(layout::kRequest)->IsEnabled() &&
           !Control<wxButton>(layout::kRestore)->IsEnabled();
  }
  // The requests sent to the port since event `from`, as (node, message);
  // with `only`, those that are that request's message exactly. The
  // library's own validation also asks the node, on its own timers, for the
  // types it has not sent: a test names the request its step sends so that
  // one of those landing meanwhile is not counted as the dialog's. The whole
  // message tells them apart: the request entries of types asked for every
  // sensor are empty, the types asked for are in its type field.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> RequestsSince(
      size_t from, const std::optional<VelmoraConfig>& only = std::nullopt) {
    test::DrainIoThread(AsyncThread::Listen);
    const std::vector<uint8_t> wanted = only ? only->GetBytes() : std::vector<uint8_t>{};
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> requests;
    const auto events = recorder->All();
    for (size_t i = from; i < events.size(); ++i) {
      const auto& e = events[i];
      if (e.kind != test::RecordingListener::Kind::SendConfig || !e.config ||
          !e.config->GetIsRequest())
        continue;
      std::vector<uint8_t> message = e.config->GetBytes();
      if (!only || message == wanted) requests.emplace_back(e.node, std::move(message));
    }
    return requests;
  }
  // Every set the library was asked to send since `from`: node, whether a
  // request, its types and the size of its request entries.
  std::vector<std::string> SentSince(size_t from) {
    test::DrainIoThread(AsyncThread::Listen);
    std::vector<std::string> sent;
    const auto events = recorder->All();
    for (size_t i = from; i < events.size(); ++i) {
      const auto& e = events[i];
      if (e.kind != test::RecordingListener::Kind::SendConfig || !e.config) continue;
      sent.push_back(std::to_string(e.node) + (e.config->GetIsRequest() ? " request " : " set ") +
                     wxString(e.config->GetDBF().ToString()).utf8_string() + " " +
                     std::to_string(e.config->GetRequestData().size()));
    }
    return sent;
  }
};

VelmoraConfig RequestOf(std::vector<std::pair<ConfigType, int32_t>> entries) {
  VelmoraConfig request;
  request.SetIsRequest(true);
  for (const auto& [type, sensor] : entries)
    request.AddConfig(type, sensor, AxisConfigDescriptorType::Configuration);
  return request;
}

TEST_F(SensorConfigNoviceShell, TheLayoutGivesSixteenPagesTheListTheBarAndTheImages) {
  StartStaged();
  Settle();
  wxSimplebook* book = Book();
  ASSERT_NE(book, nullptr);
  ASSERT_EQ(book->GetPageCount(), 16u);
  EXPECT_EQ(book->GetPage(0)->GetName(), "panel");
  for (size_t i = 0; i < layout::kPages.size(); ++i) {
    EXPECT_EQ(book->GetPage(i + 1)->GetName(), wxString(std::string(layout::kPages[i].name)));
  }
  // Page controls live on their pages.
  auto* image = Control<wxStaticBitmap>(layout::kAnalogImage);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetParent(), book->GetPage(7));
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsConv)->GetParent(), book->GetPage(13));
  EXPECT_EQ(image->GetBitmap().GetSize(), wxSize(400, 105));
  for (const XrcControl* button :
       {&layout::kRequest, &layout::kRestore, &layout::kRestoreAll, &layout::kStoreAll}) {
    auto* bitmapButton = Control<wxBitmapButton>(*button);
    ASSERT_NE(bitmapButton, nullptr);
    EXPECT_TRUE(bitmapButton->GetBitmap().IsOk()) << button->name;
    EXPECT_TRUE(bitmapButton->GetBitmapDisabled().IsOk()) << button->name;
  }
  EXPECT_TRUE(Control<wxButton>(layout::kRequestAll)->GetBitmap().IsOk());

  // The node list on its panel; the bar at the bottom by default.
  ASSERT_NE(dialog->GetNodeList(), nullptr);
  EXPECT_EQ(dialog->GetNodeList()->GetParent(), Control<wxPanel>(layout::kNodeListPanel));
  wxSizer* top = dialog->GetSizer();
  EXPECT_EQ(top->GetItem(top->GetItemCount() - 1)->GetWindow(), dialog->GetInfoBar());
  EXPECT_FALSE(dialog->IsConstructing());
  EXPECT_EQ(MissingControlRows(), Lines{});

  // The setting read when the dialog is made puts the bar at the top.
  window->GetSettings().infobarOnTop = true;
  window->GetSensorConfigDialog().reset();
  dialog = dynamic_cast<SensorConfigNoviceDialog*>(window->GetSensorConfigDialog().get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetSizer()->GetItem(size_t{0})->GetWindow(), dialog->GetInfoBar());
  EXPECT_EQ(MissingControlRows(), Lines{});

  // The auto-store message and the number form of the channel page.
  dialog->SetStoreConfigMessage("Storing settings permanently in 3s...");
  EXPECT_EQ(Control<wxStaticText>(layout::kAutostoreMessage)->GetLabel(),
            "Storing settings permanently in 3s...");
  EXPECT_EQ(SensorConfigNoviceDialog::NumberToText(2.0), "2");
  EXPECT_EQ(SensorConfigNoviceDialog::NumberToText(1.25), "1.25");
  EXPECT_EQ(SensorConfigNoviceDialog::NumberToText(0.0), "0");

  // The first show fits the dialog to its best size once; a later show
  // keeps the size the user gave it.
  dialog->SetSize(wxSize(300, 200));
  dialog->Show();
  Settle();
  const wxSize fitted = dialog->GetSize();
  EXPECT_NE(fitted, wxSize(300, 200));
  EXPECT_GE(fitted.x, dialog->GetBestSize().x);
  dialog->Hide();
  dialog->SetSize(fitted + wxSize(40, 30));
  dialog->Show();
  Settle();
  EXPECT_EQ(dialog->GetSize(), fitted + wxSize(40, 30));
  ScreenshotDialog("sensor-config-novice-empty");

  // "Don't show again." turns the storing hint off and hides the bar.
  window->GetSettings().showSaveSettingsInfoMessage = true;
  dialog->ShowInfoMessage("Settings are stored on the node.", wxICON_INFORMATION);
  ASSERT_TRUE(dialog->GetInfoBar()->IsShown());
  wxCommandEvent dontShow(wxEVT_BUTTON, SensorConfigDialog::kDontShowAgainId);
  dialog->OnInfoBarDontShowAgain(dontShow);
  EXPECT_FALSE(window->GetSettings().showSaveSettingsInfoMessage);
  EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
}

TEST_F(SensorConfigNoviceShell, WithoutTheBookTheDialogStaysInert) {
  StartWith(gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "ConfigNovice.xrc",
      "name=\"sensor_settings_novice_sensors\"", "name=\"sensor_settings_novice_book\""));
  Settle();
  EXPECT_EQ(MissingControlRows(), (Lines{"4 SensorConfig: Constructor resource unavailable"}));
  EXPECT_TRUE(dialog->IsConstructing());
  EXPECT_EQ(dialog->GetNodeList(), nullptr);
  EXPECT_EQ(dialog->GetInfoBar(), nullptr);
  // Inert: refreshes and changes look nothing up and report nothing.
  dialog->SimulateNodeListClick(999);
  dialog->SimulateTreeSelect(999);
  wxCommandEvent change(wxEVT_CHECKBOX);
  dialog->OnSettingChanged(change);
  Settle();
  EXPECT_EQ(MissingControlRows(), (Lines{"4 SensorConfig: Constructor resource unavailable"}));
}

TEST_F(SensorConfigNoviceShell, TheGatewayNodesTreeFillsTheChannelPageAndRequests) {
  StartStaged();
  OpenGateway(NodeSet());
  uint32_t selected = 0;
  ASSERT_TRUE(dialog->GetSelectedNode(selected));
  EXPECT_EQ(selected, 5u);
  // The node's answer built the tree of the new node: Sensors expanded,
  // nothing selected before, so the first item is; a tree refresh shows its
  // page with the buttons on.
  EXPECT_EQ(Outline(), (Lines{"Global", "+Sensors", "  Accelerometer", "  Compass", "Status",
                              "Sampling Channels"}));
  EXPECT_EQ(SelectedLabel(), "Global");
  dialog->SimulateTreeSelect(998);
  EXPECT_EQ(Book()->GetSelection(), 1);
  EXPECT_TRUE(NodeButtonsEnabled());
  EXPECT_EQ(dialog->PageIndexForLabel("Global"), 1);
  // Selecting the node fills the page: the global page under its title,
  // buttons on.
  ASSERT_TRUE(dialog->SelectNode(5));
  Settle();
  EXPECT_EQ(SelectedLabel(), "Global");
  EXPECT_EQ(Book()->GetSelection(), 1);
  EXPECT_TRUE(NodeButtonsEnabled());
  EXPECT_TRUE(Control<wxStaticText>(layout::kTitle)->IsShown());
  EXPECT_EQ(Control<wxStaticText>(layout::kTitle)->GetLabel(), "Global Settings");

  // The channel page: the status channel, filled on selection, read only.
  ASSERT_TRUE(dialog->SelectInTree("Sampling Channels"));
  Settle();
  EXPECT_EQ(Book()->GetSelection(), 13);
  auto* title = Control<wxStaticText>(layout::kTitle);
  EXPECT_TRUE(title->IsShown());
  EXPECT_EQ(title->GetLabel(), "Sampling Channels");
  EXPECT_TRUE(NodeButtonsDisabled());
  const VelmoraConfig current = dialog->Store().Current(port)[5];
  ASSERT_EQ(current.GetChannelMap().size(), 1u);
  const uint32_t statusChannel = current.GetChannelMap().begin()->first;
  // Status carries three different factors: three lines in every column.
  const std::vector<double> statusFactors =
      current.GetChannelMap().begin()->second.conversionFactors;
  ASSERT_EQ(statusFactors.size(), 3u);
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsChannel)->GetLabel(),
            wxString::Format("%u\n\n", statusChannel));
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsSensor)->GetLabel(), "Status\n\n");
  EXPECT_EQ(
      Control<wxStaticText>(layout::kChannelsConv)->GetLabel(),
      wxString::FromUTF8(NumberToText(statusFactors.at(0)) + "\n" + NumberToText(statusFactors[1]) +
                         "\n" + NumberToText(statusFactors[2])));
  ScreenshotDialog("sensor-config-novice-channels");

  // A second click on the shown node changes nothing; 997 refills the page.
  Control<wxStaticText>(layout::kChannelsSensor)->SetLabel("stale");
  dialog->SimulateNodeListClick(0);
  Settle();
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsSensor)->GetLabel(), "stale");
  dialog->SimulateNodeListClick(997);
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsSensor)->GetLabel(), "Status\n\n");

  // A custom channel on the status channel's number replaces its layout on
  // the page; channel 255 is listed; both live in the library and in the
  // node's settings record, which forget them together.
  Channel custom(16, 2, ConfigType::Custom);
  custom.conversionFactors = {0.5, 0.25};
  dialog->AddCustomChannel(5, static_cast<int32_t>(statusChannel), custom);
  dialog->AddCustomChannel(5, 255, custom);
  dialog->AddCustomChannel(5, 300, custom);
  const DeviceInfo device = window->GetDeviceInfo(port, 5);
  ASSERT_NE(device.serialNr, 0u);
  NodeInfo& info = window->GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  EXPECT_EQ(info.customChannel.size(), 2u);
  EXPECT_EQ(CustomChannelGet(device.serialNr).size(), 2u);
  EXPECT_EQ(dialog->GetCustomChannels(5).count(255), 1u);
  dialog->SimulateNodeListClick(997);
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsChannel)->GetLabel(),
            wxString::Format("%u\n\n\n255\n", statusChannel));
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsSensor)->GetLabel(), "Custom\n\n\nCustom\n");
  EXPECT_EQ(Control<wxStaticText>(layout::kChannelsConv)->GetLabel(), "0.5\n0.25\n\n0.5\n0.25");
  dialog->RemoveCustomChannel(5, 255);
  EXPECT_EQ(info.customChannel.count(255), 0u);
  EXPECT_EQ(CustomChannelGet(device.serialNr).count(255), 0u);
  dialog->RemoveCustomChannel(5, -1);
  EXPECT_TRUE(info.customChannel.empty());
  EXPECT_TRUE(CustomChannelGet(device.serialNr).empty());

  // Request on "Global": its two entries, to the selected node only.
  ASSERT_TRUE(dialog->SelectInTree("Global"));
  Settle();
  EXPECT_FALSE(dialog->IsConfigSelected(ConfigType::TripleAxisConfig));
  EXPECT_TRUE(dialog->IsConfigSelected(ConfigType::RadioConfig));
  size_t before = EventCount();
  wxCommandEvent click(wxEVT_BUTTON);
  dialog->OnButtonGet(click);
  // The node's answer is taken in before the next selection.
  ASSERT_TRUE(gateway->WaitIdle());
  const VelmoraConfig globalRequest =
      RequestOf({{ConfigType::GlobalSamplingConfig, -1}, {ConfigType::RadioConfig, -1}});
  auto requests = RequestsSince(before, globalRequest);
  Settle();
  ASSERT_EQ(requests.size(), 1u) << testing::PrintToString(SentSince(before));
  EXPECT_EQ(requests[0].first, 5u);
  ASSERT_TRUE(dialog->SelectInTree("Accelerometer"));
  Settle();
  EXPECT_TRUE(dialog->IsConfigSelected(ConfigType::TripleAxisConfig));

  // Request all: every type from 0 to 22 to every node; the button's own
  // event (integer 0) broadcasts, a node's number asks that node.
  std::vector<std::pair<ConfigType, int32_t>> all;
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) all.emplace_back(static_cast<ConfigType>(t), -1);
  const VelmoraConfig allRequest = RequestOf(all);
  before = EventCount();
  dialog->OnButtonGetAll(click);
  wxCommandEvent forNode(wxEVT_BUTTON);
  forNode.SetInt(5);
  dialog->OnButtonGetAll(forNode);
  // The validation's own request for the types the node's set lacks, as its
  // timer sends it when it lands in this window (on a loaded machine): not
  // the dialog's.
  std::vector<std::pair<ConfigType, int32_t>> missing;
  for (const auto& [type, sensor] : all)
    if (!dialog->Store().Current(port)[5].HasConfig(type)) missing.emplace_back(type, sensor);
  ASSERT_FALSE(missing.empty());
  ASSERT_TRUE(SendConfiguration(port, RequestOf(missing), 5));
  requests = RequestsSince(before, allRequest);
  ASSERT_EQ(requests.size(), 2u) << testing::PrintToString(SentSince(before));
  EXPECT_EQ(requests[0].first, 0xffffu);
  EXPECT_EQ(requests[1].first, 5u);
  // A port that is not started is asked nothing.
  window->GetSettings().portStates[wxString(port)] = 0;
  before = EventCount();
  dialog->OnButtonGetAll(click);
  EXPECT_TRUE(RequestsSince(before, allRequest).empty());
  window->GetSettings().portStates[wxString(port)] = SensorConfigFrame::kPortStarted;
  ASSERT_TRUE(gateway->WaitIdle());
  EXPECT_EQ(MissingControlRows(), Lines{});
  CloseGateway();
}

TEST_F(SensorConfigNoviceShell, RebuildsKeepTheSelectionAndTheCollapsedGroups) {
  StartStaged();
  OpenGateway(Set({Sampling(100), std::make_shared<RadioConfig>()}));
  // "Global" alone: no "Sensors", page 1.
  EXPECT_EQ(Outline(), (Lines{"Global"}));
  EXPECT_EQ(SelectedLabel(), "Global");
  dialog->SimulateTreeSelect(998);
  EXPECT_EQ(Book()->GetSelection(), 1);

  // Motion records handed on directly: the tree grows, Sensors expanded.
  auto motion =
      std::make_shared<VelmoraConfig>(Set({Triples({0, 2}), std::make_shared<StatusConfig>()}));
  dialog->ConfigUpdate(port, 5, motion);
  dialog->SimulateNodeListClick(999);
  Settle();
  EXPECT_EQ(Outline(), (Lines{"Global", "+Sensors", "  Accelerometer", "  Compass", "Status",
                              "Sampling Channels"}));
  // Compass selected: a rebuild keeps it and its page.
  ASSERT_TRUE(dialog->SelectInTree("Compass"));
  Settle();
  dialog->SimulateNodeListClick(999);
  Settle();
  EXPECT_EQ(SelectedLabel(), "Compass");
  // The compass page, filled from the triple-axis compass, under its title.
  EXPECT_EQ(Book()->GetSelection(), 3);
  EXPECT_EQ(Control<wxStaticText>(layout::kTitle)->GetLabel(), "Compass Settings");
  // Sensors collapsed (the toolkit moves the selection onto the group): a
  // rebuild keeps the group collapsed and selected.
  const wxTreeItemId sensors = Tree()->GetItemParent(Tree()->GetSelection());
  Tree()->Collapse(sensors);
  Settle();
  ASSERT_EQ(SelectedLabel(), "Sensors");
  dialog->SimulateNodeListClick(999);
  Settle();
  EXPECT_EQ(SelectedLabel(), "Sensors");
  EXPECT_EQ(Outline(), (Lines{"Global", "Sensors", "  Accelerometer", "  Compass", "Status",
                              "Sampling Channels"}));
  EXPECT_EQ(Book()->GetSelection(), 0);
  ASSERT_TRUE(dialog->SelectInTree("Compass"));
  Settle();

  // A configuration for the selected type refreshes the page through a
  // rebuild; one for another type leaves the tree.
  dialog->ConfigUpdate(port, 5, std::make_shared<VelmoraConfig>(Set({Triples({7})})));
  Settle();
  EXPECT_EQ(SelectedLabel(), "Compass");

  // A replay port: pages show, but nothing can be sent or edited.
  const wxString replay = "log:walk.vmlog";
  window->SelectPort(PortInfo{replay, "", 6, 0}, true);
  Settle();
  dialog->Store().Current(replay)[5] = NodeSet();
  dialog->UpdateNodeID(5, false);
  dialog->SimulateNodeListClick(999);
  Settle();
  EXPECT_EQ(SelectedLabel(), "Global");
  EXPECT_EQ(Book()->GetSelection(), 1);
  EXPECT_TRUE(NodeButtonsDisabled());
  EXPECT_FALSE(Book()->IsEnabled());
  EXPECT_EQ(MissingControlRows(), Lines{});
  CloseGateway();
}

TEST_F(SensorConfigNoviceShell, CloseDiscardsTheEditsOfEveryPort) {
  StartStaged();
  const wxString first = "/dev/first";
  const wxString second = "/dev/second";
  window->SelectPort(PortInfo{first, "", 7, 0}, true);
  Settle();
  for (const auto& [edited, node] : {std::pair{first, 5u}, std::pair{second, 7u}}) {
    dialog->Store().Received(edited)[node] = Set({Sampling(100)});
    dialog->Store().Current(edited)[node] = dialog->Store().Received(edited)[node].GetDeepCopy();
    auto& sampling = const_cast<GlobalSamplingConfig&>(
        dialog->Store().Current(edited)[node].GetGlobalSamplingConfig());
    sampling.freq = 400;
    dialog->GetModifiedTypes()[edited][node].insert(ConfigType::GlobalSamplingConfig);
    dialog->GetModifiedLabels()[edited][node].insert("Global");
  }
  // A node without a received set, and an entry without types, stay out.
  dialog->Store().Current(first)[9] = Set({Sampling(300)});
  dialog->GetModifiedTypes()[first][9].insert(ConfigType::GlobalSamplingConfig);
  dialog->Store().Current(second)[8] = Set({Sampling(300)});
  dialog->GetModifiedTypes()[second][8];
  dialog->Show();
  dialog->AddSensorsToTree(dialog->Store().Current(first)[5], 5);
  EXPECT_EQ(Outline(), (Lines{"*Global"}));

  wxCommandEvent close(wxEVT_BUTTON);
  dialog->OnButtonClose(close);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_TRUE(dialog->GetModifiedTypes().empty());
  EXPECT_TRUE(dialog->GetModifiedLabels().empty());
  for (const auto& [edited, node] : {std::pair{first, 5u}, std::pair{second, 7u}}) {
    SCOPED_TRACE(edited.utf8_string());
    VelmoraConfig& current = dialog->Store().Current(edited)[node];
    const VelmoraConfig& received = dialog->Store().Received(edited)[node];
    EXPECT_EQ(current.GetGlobalSamplingConfig().freq, 100);
    // The reset set is the node's own: editing it leaves the received one.
    const_cast<GlobalSamplingConfig&>(current.GetGlobalSamplingConfig()).freq = 800;
    EXPECT_EQ(received.GetGlobalSamplingConfig().freq, 100);
  }
  EXPECT_FALSE(dialog->Store().Current(first)[9].HasConfigs());
  EXPECT_EQ(dialog->Store().Current(second)[8].GetGlobalSamplingConfig().freq, 300);
  // Nothing is bold any more.
  dialog->AddSensorsToTree(dialog->Store().Current(first)[5], 5);
  EXPECT_EQ(Outline(), (Lines{"Global"}));
}

TEST_F(SensorConfigNoviceShell, ARateBoxIsFilledWithoutChangeEvents) {
  StartStaged();
  // A page's rate box: its change handler would rebuild records on a fill.
  auto* box = new wxComboBox(dialog, wxID_ANY);
  int changes = 0;
  box->Bind(wxEVT_TEXT, [&changes](wxCommandEvent&) { ++changes; });
  box->Bind(wxEVT_COMBOBOX, [&changes](wxCommandEvent&) { ++changes; });
  box->SetBackgroundColour(wxColour(255, 0, 0));

  SensorConfigNoviceDialog::FillSensorRateBox(box, 500, 1000, 333);
  std::vector<std::string> items;
  for (unsigned i = 0; i < box->GetCount(); ++i) items.push_back(box->GetString(i).ToStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"500", "333", "250", "125", "100", "50", "25", "20",
                                             "10", "5", "4"}));
  EXPECT_EQ(box->GetSelection(), 1);
  EXPECT_EQ(box->GetValue(), "333");
  EXPECT_EQ(changes, 0);
  EXPECT_NE(box->GetBackgroundColour(), wxColour(255, 0, 0));

  // A refill replaces the offers; the box still reports a user's edit.
  SensorConfigNoviceDialog::FillSensorRateBox(box, 0, 100, 100);
  EXPECT_EQ(box->GetCount(), 9u);
  EXPECT_EQ(box->GetValue(), "100");
  EXPECT_EQ(changes, 0);
  box->ChangeValue("50");
  box->SetValue("25");
  EXPECT_GT(changes, 0);
  box->Destroy();
}

TEST_F(SensorConfigNoviceShell, AnAnalogGroupTakesAFreeChannelOrTellsThereIsNone) {
  StartStaged();
  OpenGateway(NodeSet());
  std::vector<wxString> prompts;
  Prompter::SetScript([&prompts](const wxString& message, const wxString& caption, long) {
    prompts.push_back(caption + ": " + message);
    return wxOK;
  });
  ADC2Config target;
  // The node has no analog records yet.
  EXPECT_EQ(dialog->AllocateADC2Channel(target, true, true, false, 1, 16), -1);

  std::vector<ADCGroupDescriptor> groups(255);
  for (unsigned i = 0; i < groups.size(); ++i) {
    groups[i].samplingChannel = static_cast<uint8_t>(i + 1);
    groups[i].enableSampling = false;
  }
  auto analog = std::make_shared<ADC2Config>();
  analog->groups = groups;
  dialog->Store().Received(port)[5].AddConfig(analog);
  dialog->Store().Current(port)[5] = dialog->Store().Received(port)[5].GetDeepCopy();
  EXPECT_EQ(dialog->AllocateADC2Channel(target, true, true, false, 1, 16), -1);
  EXPECT_EQ(prompts,
            (std::vector<wxString>{"Message: No more sampling channel positions available!"}));
  EXPECT_TRUE(target.groups.empty());

  // Without a selected node: -1, and no question.
  dialog->GetNodeList()->DeleteAllItems();
  EXPECT_EQ(dialog->AllocateADC2Channel(target, true, true, false, 1, 16), -1);
  EXPECT_EQ(prompts.size(), 1u);
  CloseGateway();
}

}  // namespace velmora::sensor_config_novice_dialog_test
