// The sensor configuration dialog's base on the display: a test dialog laid
// out in code (a panel with the node list's placeholder, the info bar's
// placeholder in the top sizer, a tree) records every slot call; the main
// window of the program is its frame, with three frame services that reach
// into the window's plots and countdowns recorded. End to end, a simulated
// gateway on the external pipe supplies the nodes and receives what the
// dialog sends.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/command/ServiceCommands.h"
#include "data/config/CompassConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/CalibrationSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TextLine.h"
#include "wx/IOConfigDialog.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/sensor/SensorConfigStore.h"
#include "wx/shell/StoreConfigCountdowns.h"

namespace velmora::sensor_config_dialog_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;

using test::Line;

std::string Text(const wxString& text) { return text.utf8_string(); }

// The main window's services, with three that reach into the window's
// plots and countdowns noted instead.
struct RecordingFrame : SensorConfigMainFrame {
  RecordingFrame(VelmoraStudio* window, wxEvtHandler* poster, Lines& journal)
      : SensorConfigMainFrame(window, poster), journal_(journal) {}
  void StartStoreConfigTimer(const wxString& port, uint32_t node, int seconds,
                             bool announce) override {
    journal_.push_back(Line("StoreCountdown ", Text(port), " ", node, " ", seconds, announce));
  }
  size_t RemoveFFTNode(uint32_t node) override {
    journal_.push_back(Line("RemoveFFTNode ", node));
    return 0;
  }
  void UpdatePlotBufferSize() override { journal_.push_back("UpdatePlotBufferSize"); }

private:
  Lines& journal_;
};

// A dialog laid out in code whose slots write what they get into a journal.
class TestSensorDialog : public SensorConfigDialog {
public:
  explicit TestSensorDialog(VelmoraStudio* window)
      : SensorConfigDialog(window, std::make_unique<RecordingFrame>(window, this, journal)) {
    Create(window, wxID_ANY, "Sensor Settings", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxXmlResource::GetXRCID("test_node_list_panel"));
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    listPlaceholder = new wxStaticText(panel, wxID_ANY, wxString());
    panelSizer->Add(listPlaceholder);
    panel->SetSizer(panelSizer);
    infoPlaceholder = new wxStaticText(this, wxID_ANY, "info bar here");
    tree = new wxTreeCtrl(this, wxXmlResource::GetXRCID("test_tree"), wxDefaultPosition,
                          wxSize(200, 150));
    const wxTreeItemId root = tree->AddRoot("Compass");
    const wxTreeItemId sensors = tree->AppendItem(root, "Sensors");
    tree->AppendItem(tree->AppendItem(sensors, "Motion"), "Compass");
    tree->AppendItem(root, "Global");
    top->Add(infoPlaceholder, 0, wxEXPAND);
    top->Add(panel, 1, wxEXPAND);
    top->Add(tree, 1, wxEXPAND);
    SetSizer(top);
    CreateInfoBar(infoPlaceholder);
    CreateNodeList(panel, listPlaceholder);
    // As the dialogs bind it: a row becoming the focused one shows its node.
    Bind(wxEVT_LIST_ITEM_FOCUSED, &TestSensorDialog::OnNodeListClicked, this, nodeList_->GetId());
    Fit();
  }

  bool SelectInTree(const wxString& label) override {
    journal.push_back(Line("SelectInTree ", Text(label)));
    return SensorConfigDialog::SelectInTree(tree, label);
  }
  void OnTreeSelect(wxTreeEvent& event) override {
    journal.push_back(Line("OnTreeSelect ", event.GetInt()));
  }
  void OnNodeListClicked(wxListEvent& event) override {
    uint32_t node = 0;
    GetSelectedNode(node);
    Store().ShownNode(Frame().GetSelectedPort()) = node;
    journal.push_back(Line("OnNodeListClicked ", event.GetInt(), " ", node));
  }
  void OnButtonGetAll(wxCommandEvent& event) override {
    const uint32_t node = event.GetInt() > 0 ? static_cast<uint32_t>(event.GetInt()) : 0xffff;
    journal.push_back(Line("OnButtonGetAll ", node));
    VelmoraConfig request;
    request.SetIsRequest(true);
    for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
      request.AddConfig(static_cast<ConfigType>(t), -1, AxisConfigDescriptorType::Configuration);
    }
    SendConfig(Frame().GetSelectedPort(), request, node);
  }
  void AddSensorsToTree(const VelmoraConfig& config, uint32_t node) override {
    journal.push_back(Line("AddSensorsToTree ", node, " ", config.HasConfigs()));
  }
  bool IsConfigSelected(ConfigType type) override {
    journal.push_back(Line("IsConfigSelected ", static_cast<int>(type)));
    return type == selectedType;
  }
  void ApplyCalibration(ConfigType type, uint32_t sensorID, const wxString& port, uint32_t node,
                        const CalibrationResults& results) override {
    journal.push_back(Line("ApplyCalibration ", static_cast<int>(type), " ", sensorID, " ",
                           Text(port), " ", node, " ", results.scaleX));
  }
  void SetStoreConfigMessage(const wxString& text) override {
    journal.push_back(Line("SetStoreConfigMessage ", Text(text)));
  }
  void SerialUpdate(const wxString& port, bool open, bool refresh, bool statusChange) override {
    SensorConfigDialog::SerialUpdate(port, open, refresh, statusChange);
    journal.push_back(Line("SerialUpdate ", Text(port), " ", open, refresh));
  }
  void ConfigUpdate(const wxString& port, uint32_t node,
                    std::shared_ptr<VelmoraConfig> config) override {
    if (!config) return;
    SensorConfigDialog::ConfigUpdate(port, node, config);
  }
  void OnCommandUpdate(const wxString&, uint32_t, std::shared_ptr<ServiceResponse>) override {}
  void StoreConfigUpdate(const wxString&, uint32_t, bool) override {}
  void AddCustomChannel(uint32_t node, int32_t channel, const Channel&,
                        const wxString& port) override {
    journal.push_back(Line("AddCustomChannel ", node, " ", channel, " ", Text(port)));
  }
  void RemoveCustomChannel(uint32_t node, int32_t channel, const wxString& port) override {
    journal.push_back(Line("RemoveCustomChannel ", node, " ", channel, " ", Text(port)));
  }

  // The journal since the last call, with queued calls run first.
  Lines Taken() {
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) {
      wxTheApp->ProcessPendingEvents();
    }
    Lines taken;
    taken.swap(journal);
    return taken;
  }
  void MarkKept() { keepMessage_ = true; }
  wxString InfoBarText() const {
    for (wxWindow* child : infoBar_->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
    }
    return wxString();
  }

  Lines journal;
  wxTreeCtrl* tree = nullptr;
  wxStaticText* listPlaceholder = nullptr;
  wxStaticText* infoPlaceholder = nullptr;
  ConfigType selectedType = ConfigType::None;
};

VelmoraConfig Set(std::vector<std::shared_ptr<AbstractConfig>> records) {
  VelmoraConfig set;
  for (auto& record : records) set.AddConfig(std::move(record));
  return set;
}

std::shared_ptr<VelmoraConfig> Shared(VelmoraConfig set) {
  return std::make_shared<VelmoraConfig>(std::move(set));
}

std::shared_ptr<GlobalSamplingConfig> Sampling(uint16_t freq, bool transmit = true) {
  auto record = std::make_shared<GlobalSamplingConfig>();
  record->freq = freq;
  record->transmitEnable = transmit;
  return record;
}

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class SensorConfigDialogShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousCreator =
        VelmoraStudio::SetDialogCreator<SensorConfigDialog>([this](VelmoraStudio* window) {
          auto made = std::make_shared<TestSensorDialog>(window);
          dialog = made.get();
          return made;
        });
    previousObserver = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back(Line(level, " ", Text(text)));
    });
    const auto resources = gui_shell_fixture::StagedResources();
    MakeResources(&resources, nullptr);
    ASSERT_TRUE(Start({L"-n", L"-m", L"0"}));
    ASSERT_NE(dialog, nullptr);
    window = Window();
  }
  void TearDown() override {
    VelmoraStudio::SetStatusObserver(previousObserver);
    GuiShell::TearDown();
    // The registry's own creator comes back: a later suite in this process
    // gets the dialog its user mode makes.
    VelmoraStudio::SetDialogCreator<SensorConfigDialog>(std::move(previousCreator));
  }

  // Opens the pipe port with the gateway's nodes, makes it the window's
  // selected and started port and waits until the window knows the nodes.
  // `gateways`: those of the nodes that are gateways themselves.
  void OpenGateway(const std::vector<uint32_t>& nodes, const std::vector<uint32_t>& gateways = {}) {
    for (uint32_t node : nodes) {
      test::SimulatedNodeSpec spec(node);
      if (std::find(gateways.begin(), gateways.end(), node) != gateways.end()) {
        spec.hardware = ServiceHardwareTypeID::AdvancedVelmoraGateway;
      }
      // The node number is its ID.
      spec.serialNr = (uint64_t{static_cast<uint32_t>(spec.hardware)} << 19) | node;
      gateway->AddNode(spec);
    }
    ConnectionAddListener(recorder, L"");
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
    ASSERT_TRUE(test::AttachGateway(port, *gateway, *recorder, nodes));
    ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      size_t identities = 0;
      for (const auto& e : events) {
        identities += e.kind == test::RecordingListener::Kind::Service && e.response &&
                      (e.response->GetType() == 2 || e.response->GetType() == 3);
      }
      return identities >= 2 * nodes.size();
    }));
    test::DrainIoThread(AsyncThread::Listen);
    window->GetSettings().portStates[wxString(port)] = SensorConfigFrame::kPortStarted;
    window->SelectPort(PortInfo{port, "", 7, 0}, true);
    AnswersIn();
    ASSERT_EQ(window->GetNodeIDs(port).size(), nodes.size());
  }
  static void Settle() {
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }
  // Settles until the nodes have answered what the windows asked of them: the
  // queued calls send (a link write is synchronous), the gateway answers, the
  // listen thread hands the answers on and the queued calls take them in. A
  // test that feeds its own sets after this cannot have a node's late answer
  // land among them.
  void AnswersIn() {
    for (int round = 0; round < 2; ++round) {
      Settle();
      ASSERT_TRUE(gateway->WaitIdle());
      test::DrainIoThread(AsyncThread::Listen);
    }
    Settle();
  }
  // The dialog as the screen shows it, once the screen shows the info bar
  // (mapping and painting take the toolkit's own events): its colour, which
  // may be translucent, over the dialog's.
  void ScreenshotDialog(const std::string& name) {
    wxInfoBarGeneric* bar = dialog->GetInfoBar();
    const wxPoint probe = bar->GetPosition() + wxPoint(bar->GetSize().x / 2, 2);
    const wxColour top = bar->GetBackgroundColour();
    const wxColour under = dialog->GetBackgroundColour();
    const auto blend = [&](unsigned char over, unsigned char below) {
      return (over * top.Alpha() + below * (255 - top.Alpha())) / 255;
    };
    const auto barShown = [&](const wxImage& image) {
      return std::abs(image.GetRed(probe.x, probe.y) - blend(top.Red(), under.Red())) <= 2 &&
             std::abs(image.GetGreen(probe.x, probe.y) - blend(top.Green(), under.Green())) <= 2 &&
             std::abs(image.GetBlue(probe.x, probe.y) - blend(top.Blue(), under.Blue())) <= 2;
    };
    wxImage shown;
    for (int round = 0; round < 50 && !(shown.IsOk() && barShown(shown)); ++round) {
      RunQueuedCalls();
      wxYield();
      dialog->Update();
      const wxSize size = dialog->GetClientSize();
      wxBitmap shot(size);
      {
        wxClientDC screen(dialog);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
      }
      shown = shot.ConvertToImage();
    }
    EXPECT_TRUE(barShown(shown));
    const wxString path = gui_shell_fixture::ScreenshotFolder() + "/screenshot-" + name + ".png";
    EXPECT_TRUE(shown.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  }

  void TearDownConnection() { ConnectionRemoveListener(recorder, L""); }

  TestSensorDialog* dialog = nullptr;
  VelmoraStudio* window = nullptr;
  Lines statuses;
  VelmoraStudio::StatusObserver previousObserver;
  VelmoraStudio::DialogCreator<SensorConfigDialog> previousCreator;
  const std::wstring port = L"/dev/sensor-gateway";
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> recorder = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(SensorConfigDialogShell, TheNodeListAndTheInfoBarTakeTheirPlaces) {
  wxCheckedListCtrl* list = dialog->GetNodeList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetName(), "listCtrl");
  EXPECT_EQ(list->GetParent()->GetId(), wxXmlResource::GetXRCID("test_node_list_panel"));
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetCheckColumn(), 0);
  wxListItem heading;
  heading.SetMask(wxLIST_MASK_TEXT);
  ASSERT_TRUE(list->GetColumn(1, heading));
  EXPECT_EQ(heading.GetText(), "NodeID");
  EXPECT_EQ(list->GetColumnWidth(1), 13 * dialog->GetCharWidth());
  int imageWidth = 0;
  int imageHeight = 0;
  list->GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, imageWidth, imageHeight);
  EXPECT_EQ(list->GetColumnWidth(0), 2 * imageWidth);
  // The list sits in the placeholder's sizer, expanding; the bar holds the
  // placeholder's place in the top sizer.
  wxSizerItem* listItem = dialog->listPlaceholder->GetContainingSizer()->GetItem(list);
  ASSERT_NE(listItem, nullptr);
  EXPECT_EQ(listItem->GetProportion(), 1);
  EXPECT_TRUE(listItem->GetFlag() & wxEXPAND);
  ASSERT_NE(dialog->GetInfoBar(), nullptr);
  EXPECT_EQ(dialog->GetSizer()->GetItem(size_t{0})->GetWindow(), dialog->GetInfoBar());
  EXPECT_FALSE(dialog->GetInfoBar()->IsShown());

  // Controls by layout name; a missing one is reported where asked.
  dialog->HideControl("test_tree", true);
  EXPECT_FALSE(dialog->tree->IsShown());
  dialog->HideControl("test_tree", false);
  EXPECT_TRUE(dialog->tree->IsShown());
  dialog->HideControl("test_missing", true);
  dialog->SetTooltip("test_tree", "Sensors of the node");
  EXPECT_EQ(dialog->tree->GetToolTipText(), "Sensors of the node");
  dialog->SetTooltip("test_missing", "nothing");
  EXPECT_FALSE(static_cast<SensorConfigDialog*>(dialog)->SelectInTree(nullptr, "Compass"));
  Settle();
  EXPECT_EQ(statuses, (Lines{"4 SensorConfig: SetTooltip test_missing is nullptr!",
                             "4 SensorConfig: SelectInTree resource unavailable"}));
}

TEST_F(SensorConfigDialogShell, TheInfoBarShowsHidesAndKeepsMessages) {
  dialog->Show();
  wxInfoBarGeneric* bar = dialog->GetInfoBar();
  dialog->ShowInfoMessage("\n", wxICON_INFORMATION);
  EXPECT_FALSE(bar->IsShown());
  dialog->ShowInfoMessage("Stored.\n\n", wxICON_WARNING);
  EXPECT_TRUE(bar->IsShown());
  EXPECT_EQ(dialog->InfoBarText(), "Stored.\n");

  // A kept message stays through an automatic hide and goes with "Hide".
  dialog->MarkKept();
  wxCommandEvent automatic(wxEVT_BUTTON, 0);
  dialog->OnInfoBarHide(automatic);
  EXPECT_TRUE(bar->IsShown());
  wxCommandEvent hide(wxEVT_BUTTON, wxID_CLOSE);
  hide.SetEventObject(bar);
  bar->FindWindow(wxID_CLOSE)->GetEventHandler()->ProcessEvent(hide);
  EXPECT_FALSE(bar->IsShown());
  // Not kept any more: an automatic hide takes the next message.
  dialog->ShowInfoMessage("Check the rate.", wxICON_ERROR);
  EXPECT_TRUE(bar->IsShown());
  dialog->OnInfoBarHide(automatic);
  EXPECT_FALSE(bar->IsShown());

  dialog->ShowInfoMessage("Sensor settings of two nodes", wxICON_INFORMATION);
  ScreenshotDialog("sensor-config-base");
  dialog->CloseDialog();
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_FALSE(bar->IsShown());
}

TEST_F(SensorConfigDialogShell, TheGatewaysNodesAreListedCheckedAndAskedForEverything) {
  OpenGateway({1, 5, 7}, {1});
  dialog->Taken();
  const auto broadcasts = [](const test::RecordingListener::Events& events) {
    return std::count_if(events.begin(), events.end(), [](const auto& e) {
      return e.kind == test::RecordingListener::Kind::SendConfig && e.node == 0xffff && e.config &&
             e.config->GetIsRequest();
    });
  };
  test::DrainIoThread(AsyncThread::Listen);
  const auto broadcastsBefore = broadcasts(recorder->All());
  const auto before = gateway->Snapshot();

  dialog->UpdateNodeID(-1, true);
  wxCheckedListCtrl* list = dialog->GetNodeList();
  ASSERT_EQ(list->GetItemCount(), 3);
  // The gateway is pinned first in the list and served last.
  const std::vector<uint32_t> order = {1, 5, 7};
  for (long item = 0; item < 3; ++item) {
    EXPECT_EQ(list->GetItemID(item), order[static_cast<size_t>(item)]);
    EXPECT_TRUE(list->IsChecked(item));
    EXPECT_EQ(list->GetItemText(item, 1),
              window->GetNodeName(order[static_cast<size_t>(item)], port, true));
  }
  uint32_t selected = 0;
  ASSERT_TRUE(dialog->GetSelectedNode(selected));
  EXPECT_EQ(selected, 7u);
  EXPECT_EQ(dialog->GetCheckedNodes(), (std::vector<uint32_t>{5, 7, 1}));

  // The request for everything goes once, to every node, after the call.
  const Lines got = dialog->Taken();
  EXPECT_EQ(std::count(got.begin(), got.end(), "OnButtonGetAll 65535"), 1);

  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    return broadcasts(events) > broadcastsBefore;
  }));
  ASSERT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State& state) {
    const auto count = [](const auto& map, uint32_t node) {
      const auto it = map.find(node);
      return it == map.end() ? 0u : it->second;
    };
    return count(state.configRequests, 1) > count(before.configRequests, 1) &&
           count(state.configRequests, 5) > count(before.configRequests, 5) &&
           count(state.configRequests, 7) > count(before.configRequests, 7);
  }));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(broadcasts(recorder->All()), broadcastsBefore + 1);
  EXPECT_FALSE(Contains(statuses, "3 Broadcasting the configuration to all nodes."));

  // The nodes' answers reach the dialog through the main window first.
  ASSERT_TRUE(gateway->WaitIdle());
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
  dialog->Taken();
  // Selecting a node checks it alone and refreshes it once.
  ASSERT_TRUE(dialog->SelectNode(5));
  EXPECT_EQ(dialog->Taken(), (Lines{"OnNodeListClicked 999 5"}));
  EXPECT_EQ(dialog->GetCheckedNodes(), (std::vector<uint32_t>{5}));
  EXPECT_FALSE(dialog->SelectNode(9));
  dialog->Show();
  dialog->ShowInfoMessage("Node 5 of three selected.\n", wxICON_INFORMATION);
  ScreenshotDialog("sensor-config-nodes");
  dialog->Taken();

  // The marks survive a relist; a removed node leaves the list.
  dialog->UpdateNodeID(-1, false);
  EXPECT_EQ(dialog->GetCheckedNodes(), (std::vector<uint32_t>{5}));
  dialog->NodeUpdate(port, 7, true);
  EXPECT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemID(0), 1u);
  EXPECT_EQ(list->GetItemID(1), 5u);
  TearDownConnection();
}

TEST_F(SensorConfigDialogShell, ReceivedConfigurationsRefreshWhatDependsOnThem) {
  OpenGateway({5});
  const wxString selected = port;
  dialog->UpdateNodeID(-1, false);
  dialog->Show();
  AnswersIn();
  // The sets below are the test's own: the node answers no later request
  // for its set (the library asks again on timers of its own, and a late
  // answer would land among them).
  ASSERT_TRUE(test::QuietSets(port, *gateway, *recorder));
  Settle();
  dialog->Taken();

  // A first set: both sets made; no type selected, so the tree is built.
  dialog->Store().Received(selected).erase(5);
  dialog->ConfigUpdate(selected, 5, Shared(Set({Sampling(200)})));
  Lines got = dialog->Taken();
  EXPECT_TRUE(Contains(got, "AddSensorsToTree 5 1"));
  EXPECT_TRUE(Contains(got, "RemoveFFTNode 5"));
  EXPECT_FALSE(Contains(got, "UpdatePlotBufferSize"));
  EXPECT_EQ(dialog->Store().Current(selected).count(5), 1u);

  // The same set with its type selected: the open page is refilled.
  dialog->selectedType = ConfigType::GlobalSamplingConfig;
  dialog->ConfigUpdate(selected, 5, Shared(Set({Sampling(200)})));
  got = dialog->Taken();
  EXPECT_TRUE(Contains(got, "OnTreeSelect 999"));
  EXPECT_FALSE(Contains(got, "AddSensorsToTree 5 1"));
  EXPECT_FALSE(Contains(got, "UpdatePlotBufferSize"));

  // Only the rate changed: the plot buffers follow.
  dialog->ConfigUpdate(selected, 5, Shared(Set({Sampling(100)})));
  got = dialog->Taken();
  EXPECT_TRUE(Contains(got, "UpdatePlotBufferSize"));
  EXPECT_EQ(dialog->GetMaxSamplingRate(selected), 100u);

  // Transmission off in a node's first set is reported, for a live port only.
  statuses.clear();
  dialog->ConfigUpdate(selected, 6, Shared(Set({Sampling(100, false)})));
  dialog->ConfigUpdate("log:walk.vmlog", 3, Shared(Set({Sampling(100, false)})));
  Settle();
  EXPECT_EQ(statuses, (Lines{"1 Transmitting data is disabled for " +
                             Text(window->GetNodeName(6, port, false)) + "."}));
  dialog->RemoveNodeID(6);

  // A gyroscope channel lands on the port the set came from.
  auto gyroscope = std::make_shared<TripleAxisConfig>(
      L"TripleAxisConfig --headerRevision=1 --descriptorType=0 --sensorID=1");
  gyroscope->samplingChannel = 12;
  auto settings = std::make_shared<GyroSpecificSettings>();
  settings->gSensorMode = 4;
  gyroscope->specificSensorSettings = settings;
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::TripleAxisConfig);
  block->axisConfigs.push_back(gyroscope);
  dialog->ConfigUpdate("/dev/other", 5, Shared(Set({block})));
  got = dialog->Taken();
  EXPECT_TRUE(Contains(got, "AddCustomChannel 5 12 /dev/other"));
  EXPECT_FALSE(Contains(got, "RemoveFFTNode 5"));
  // A refresh of that port lists the selected port's nodes only.
  dialog->ConfigUpdate("/dev/other", 9, Shared(Set({Sampling(100)})));
  dialog->SerialUpdate("/dev/other", true, true, true);
  AnswersIn();
  ASSERT_EQ(dialog->GetNodeList()->GetItemCount(), 1);
  EXPECT_EQ(dialog->GetNodeList()->GetItemID(0), 5u);
  EXPECT_EQ(dialog->Store().Received(selected).count(9), 0u);
  dialog->Taken();

  // A record that cannot be taken in ends the merge; what follows it runs.
  auto unreadable = std::make_shared<RadioConfig>();
  unreadable->radioConfigVersion = 2;
  dialog->ConfigUpdate(selected, 5, Shared(Set({Sampling(50), unreadable})));
  got = dialog->Taken();
  EXPECT_TRUE(Contains(got, "RemoveFFTNode 5"));
  EXPECT_TRUE(Contains(got, "UpdatePlotBufferSize"));
  EXPECT_EQ(dialog->GetMaxSamplingRate(selected), 100u);

  // Node 0 is merged nowhere, but the steps after the merge run.
  dialog->ConfigUpdate(selected, 0, Shared(Set({Sampling(100)})));
  got = dialog->Taken();
  EXPECT_TRUE(Contains(got, "RemoveFFTNode 0"));
  EXPECT_EQ(dialog->Store().Current(selected).count(0), 0u);

  // Closing the port forgets it; its nodes come back with the library's
  // copies of their sets.
  dialog->SerialUpdate(selected, false, false, true);
  EXPECT_TRUE(dialog->Store().Received(selected).empty());
  EXPECT_TRUE(dialog->Store().Current(selected).empty());
  // The window relists the port without its nodes (which asks the live
  // nodes for everything again) and the node comes back.
  window->ClearPortNodes(port, false);
  Settle();
  dialog->SerialUpdate(selected, true, false, true);
  window->UpdateNodeList(port, 5, false, false);
  Settle();
  ASSERT_EQ(dialog->Store().Received(selected).count(5), 1u);
  EXPECT_TRUE(dialog->Store().Received(selected)[5].HasConfig(ConfigType::RadioConfig));
  EXPECT_EQ(dialog->GetNodeList()->GetItemCount(), 1);
  TearDownConnection();
}

// The I/O configuration dialog's part of a received set.
struct RecordingIOConfig : IOConfigDialog {
  void SerialUpdate(const wxString&, bool) override {}
  void NodeUpdate(const wxString&, int, bool) override {}
  void StoreConfigUpdate(const wxString&, uint32_t, const ServiceStoreConfigResponse&) override {}
  void SetOutput(const wxString&, uint32_t, uint32_t, bool) override {}
  void UpdateIOToggleButton(bool, bool) override {}
  void UpdateIOToolbar() override {}
  void InitToolbar() override {}
  void ConfigUpdate(const wxString& port, uint32_t node,
                    std::shared_ptr<VelmoraConfig> config) override {
    received.push_back(Line(Text(port), " ", node, " ", config->HasConfigs()));
  }
  Lines received;
};

TEST_F(SensorConfigDialogShell, AnIOConfigurationReachesTheIODialogAndAPendingCapabilityRequest) {
  RecordingIOConfig* io = nullptr;
  const auto previous = VelmoraStudio::SetDialogCreator<IOConfigDialog>([&io](VelmoraStudio*) {
    auto made = std::make_shared<RecordingIOConfig>();
    io = made.get();
    return made;
  });
  // The start-up made the program's own; the next use makes the recording one.
  window->GetIOConfigDialog().reset();
  OpenGateway({5});
  dialog->UpdateNodeID(-1, false);
  Settle();
  auto entry = std::make_shared<OtherAxisConfig>(1, 1, 0);
  entry->specificSensorSettings = std::make_shared<IOConfiguration>();
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->axisConfigs.push_back(entry);
  const auto before = gateway->Snapshot();
  const auto capabilityRequests = [](const test::SimulatedGateway::State& state) {
    const auto it = state.capabilityRequests.find(5);
    return it == state.capabilityRequests.end() ? 0u : it->second;
  };

  dialog->MarkIOCapabilityPending(5);
  dialog->MarkIOCapabilityPending(5);
  dialog->ConfigUpdate(port, 5, Shared(Set({block})));
  ASSERT_NE(io, nullptr);
  EXPECT_TRUE(io->received.empty());  // posted, not called
  Settle();
  EXPECT_EQ(io->received, (Lines{Line(Text(port), " 5 1")}));
  EXPECT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State& state) {
    return capabilityRequests(state) == capabilityRequests(before) + 1;
  }));
  EXPECT_TRUE(dialog->Store().PendingIOCapability().empty());
  // Without a pending mark, the set only reaches the I/O dialog.
  dialog->ConfigUpdate(port, 5, Shared(Set({block})));
  Settle();
  EXPECT_EQ(io->received.size(), 2u);
  ASSERT_TRUE(gateway->WaitIdle());
  EXPECT_EQ(capabilityRequests(gateway->Snapshot()), capabilityRequests(before) + 1);
  VelmoraStudio::SetDialogCreator<IOConfigDialog>(previous);
  TearDownConnection();
}

TEST_F(SensorConfigDialogShell, CalibrationResultsGoToTheSensorsRecord) {
  OpenGateway({5});
  dialog->UpdateNodeID(-1, false);
  // The node's answers reach the dialog through the main window first. The
  // node then answers no later request for its set: the library asks again
  // on timers of its own, and a late answer landed among the calls below.
  ASSERT_TRUE(test::QuietSets(port, *gateway, *recorder));
  Settle();
  dialog->Taken();
  dialog->Store().Current(port)[5].AddConfig(std::make_shared<CompassConfig>());
  CalibrationResults results;
  results.scaleX = 1.5;
  EXPECT_TRUE(dialog->ApplyCompassCalibration(port, 5, results));
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(dialog->tree->GetItemText(dialog->tree->GetSelection()), "Compass");
  EXPECT_EQ(dialog->Taken(), (Lines{"OnNodeListClicked 999 5", "SelectInTree Compass",
                                    Line("ApplyCalibration 3 0 ", Text(port), " 5 1.5")}));

  dialog->Hide();
  EXPECT_FALSE(dialog->ApplyGyroCalibration(port, 5, results));
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(dialog->Taken(), Lines{});
  TearDownConnection();
}

// The main window's own frame, end to end: a store that sends through it
// starts the window's countdown to the node's store request, the
// announcement flag set, restarted by a second send.
TEST_F(SensorConfigDialogShell, ASentConfigurationStartsTheWindowsStoreCountdown) {
  OpenGateway({5});
  auto& settings = window->GetSettings();
  settings.autoStoreSettings = true;
  settings.timeoutStoreConfig = 7;
  window->CancelStoreConfigTimer("", -1);
  SensorConfigMainFrame frame(window, dialog);
  SensorConfigStore store(frame);
  ASSERT_TRUE(store.SendConfig(port, Set({Sampling(100)}), 5));
  const std::vector<StoreConfigCountdown> started{{port, 5, 7, 1}};
  EXPECT_EQ(window->GetStoreConfigCountdowns().Entries(), started);
  settings.timeoutStoreConfig = 9;
  ASSERT_TRUE(store.SendConfig(port, Set({Sampling(100)}), 5));
  const std::vector<StoreConfigCountdown> restarted{{port, 5, 9, 1}};
  EXPECT_EQ(window->GetStoreConfigCountdowns().Entries(), restarted);
  // A plain request changes nothing to be stored.
  VelmoraConfig request;
  request.SetIsRequest(true);
  request.AddConfig(ConfigType::RadioConfig, -1, AxisConfigDescriptorType::Configuration);
  ASSERT_TRUE(store.SendConfig(port, request, 5));
  EXPECT_EQ(window->GetStoreConfigCountdowns().Entries(), restarted);
  window->CancelStoreConfigTimer("", -1);
  AnswersIn();
  TearDownConnection();
}

// The plot buffers follow the selected port's highest rate when the dialog
// asks the main window's own frame to: history × rate samples, twice the
// rate a fetch, never below 10000 and 3200.
TEST_F(SensorConfigDialogShell, ThePlotBuffersFollowTheHighestRateThroughTheWindowsFrame) {
  OpenGateway({5, 6});
  auto& settings = window->GetSettings();
  settings.plotHistorySeconds = 10;
  SensorConfigMainFrame frame(window, dialog);
  struct Case {
    uint16_t rate5, rate6;
    int32_t buffer, maxFetch;
  };
  for (const Case& row : {Case{4000, 2000, 40000, 8000}, Case{100, 500, 10000, 3200},
                          Case{1000, 1800, 18000, 3600}}) {
    SCOPED_TRACE(row.rate5);
    dialog->ConfigUpdate(port, 5, Shared(Set({Sampling(row.rate5)})));
    dialog->ConfigUpdate(port, 6, Shared(Set({Sampling(row.rate6)})));
    settings.plotUpdateBuffer = 0;
    settings.plotUpdateMaxFetch = 0;
    frame.UpdatePlotBufferSize();
    EXPECT_EQ(settings.plotUpdateBuffer, row.buffer);
    EXPECT_EQ(settings.plotUpdateMaxFetch, row.maxFetch);
  }
  AnswersIn();
  TearDownConnection();
}

}  // namespace velmora::sensor_config_dialog_test
