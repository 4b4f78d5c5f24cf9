// The connection manager on the display: ports added, scanned, sorted and
// removed; a simulated gateway on a pseudo-terminal connected, disconnected
// and reopened at the next start; paths that are no device refused; the
// computer kept awake while a port is not closed (a counting layer).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "wx/ConnectionDialog.h"
#include "wx/DialogFit.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/connection/KeepAwake.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtySerialShell.h"
#include "wx/shell/PortLabels.h"
#include "wx/shell/PortStates.h"

namespace velmora::connection_dialog_test {

using gui_shell_fixture::PtySerialShell;

struct KeepAwakeCounts {
  int taken = 0;
  int released = 0;
};

// Counts the requests instead of asking logind.
class CountingKeepAwake : public KeepAwake {
public:
  explicit CountingKeepAwake(std::shared_ptr<KeepAwakeCounts> counts)
      : counts_(std::move(counts)) {}
  void Take() override { ++counts_->taken; }
  void Release() override { ++counts_->released; }

private:
  std::shared_ptr<KeepAwakeCounts> counts_;
};

struct Status {
  int level;
  std::string text;
  bool operator==(const Status&) const = default;
};
void PrintTo(const Status& status, std::ostream* out) {
  *out << status.level << " \"" << status.text << "\"";
}

class ConnectionManager : public PtySerialShell {
protected:
  void SetUp() override {
    PtySerialShell::SetUp();
    previousCreator_ =
        VelmoraStudio::SetDialogCreator<ConnectionDialog>([this](VelmoraStudio* window) {
          AvailablePorts::Sources sources;
          sources.serialPorts = [this] { return serialPorts; };
          sources.bluetoothPorts = [this] { return bluetoothPorts; };
          sources.networkAdapters = [this] { return networkAdapters; };
          sources.driverVersion = [] { return 0u; };
          return std::shared_ptr<ConnectionDialog>(new ConnectionDialog(
              window, std::make_unique<CountingKeepAwake>(keepAwake), sources));
        });
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back({level, text.utf8_string()});
    });
    ConnectionAddListener(recorder, L"");
  }
  void TearDown() override {
    ConnectionRemoveListener(recorder, L"");
    PtySerialShell::TearDown();
    VelmoraStudio::SetDialogCreator<ConnectionDialog>(previousCreator_);
    VelmoraStudio::SetStatusObserver(previousObserver_);
    Prompter::SetTextScript({});
  }

  VelmoraStudio* StartProgram() {
    if (!resourcesMade_) {
      // A portable settings file of the test's own: what one test saves as
      // opened is no other test's port.
      const auto resources = gui_shell_fixture::StagedResources();
      const std::map<wxString, std::string> portable{{"config.ini", "portable=1\n"}};
      MakeResources(&resources, nullptr, &portable);
      resourcesMade_ = true;
    }
    if (!Start({L"-n"})) return nullptr;
    return Window();
  }
  ConnectionDialog* Dialog() const {
    return Window() ? Window()->GetConnectionDialog().get() : nullptr;
  }
  void Click(const char* button) {
    Press(button);
    RunQueuedCalls();
  }
  // The button's handler only: the state it leaves (connecting,
  // disconnecting) is read before the queued calls could deliver the
  // library's answer, which on a fast link is already waiting.
  void Press(const char* button) {
    auto* control = wxDynamicCast(Dialog()->FindWindow(wxXmlResource::GetXRCID(button)), wxButton);
    ASSERT_NE(control, nullptr) << button;
    wxCommandEvent event(wxEVT_BUTTON, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
  }
  wxButton* ConnectButton() const {
    return wxDynamicCast(Dialog()->FindWindow(wxXmlResource::GetXRCID("config_serial_connect")),
                         wxButton);
  }
  // Adds a port through "Add", the prompt answered with its name.
  void AddPort(const wxString& port) {
    Prompter::SetTextScript(
        [port](const wxString&, const wxString&, const wxString&) { return port; });
    Click("config_serial_add");
  }
  // Waits for the library's status report on the port, then lets the
  // window's bridge deliver it.
  bool AwaitStatus(const std::wstring& port, bool open) {
    const bool seen = recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        return e.kind == test::RecordingListener::Kind::Status && e.port == port && e.open == open;
      });
    });
    test::DrainIoThread(AsyncThread::Listen);
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
    recorder->Clear();
    return seen;
  }
  std::string ToolLabel(int key) const {
    return Window()->GetToolbar()->GetToolLabel(Window()->GetToolId(key)).utf8_string();
  }
  bool ToolEnabled(int key) const {
    return Window()->GetToolbar()->GetToolEnabled(Window()->GetToolId(key));
  }
  int State(const wxString& port) const {
    return PortStates(Window()->GetSettings().portStates).Get(port);
  }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> texts;
    wxListCtrl* list = Dialog()->GetList();
    for (long row = 0; row < list->GetItemCount(); ++row)
      texts.push_back(list->GetItemText(row, column).utf8_string());
    return texts;
  }
  void DialogScreenshot(const std::string& name) {
    ConnectionDialog* dialog = Dialog();
    dialog->Update();
    const wxSize size = dialog->GetClientSize();
    wxBitmap shot(size);
    {
      wxClientDC screen(dialog);
      wxMemoryDC memory(shot);
      memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    const wxString path =
        wxString(gui_shell_fixture::ScreenshotFolder()) + "/screenshot-" + name + ".png";
    EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  }

  std::shared_ptr<KeepAwakeCounts> keepAwake = std::make_shared<KeepAwakeCounts>();
  AvailablePorts::PortMap serialPorts;
  AvailablePorts::PortMap bluetoothPorts;
  AvailablePorts::PortMap networkAdapters;
  std::vector<Status> statuses;

private:
  bool resourcesMade_ = false;
  VelmoraStudio::DialogCreator<ConnectionDialog> previousCreator_;
  VelmoraStudio::StatusObserver previousObserver_;
};

TEST_F(ConnectionManager, APseudoTerminalIsAddedConnectedDisconnectedAndReopenedAtTheNextStart) {
  gateway.AddNode(test::SimulatedNodeSpec(5));
  AttachGateway();
  const std::wstring wport = port.ToStdWstring();

  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  ConnectionDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->RaiseDialog();
  RunQueuedCalls();
  AddPort(port);
  EXPECT_EQ(dialog->GetListSelection(), port);
  // Listed here; the main window shows a port once it opened.
  EXPECT_EQ(window->GetSelectedPort(), "");
  EXPECT_EQ(Column(2), std::vector<std::string>{pty.SlavePath()});

  statuses.clear();
  Press("config_serial_connect");
  EXPECT_EQ(State(port), PortStates::kConnecting);
  EXPECT_EQ(ConnectButton()->GetLabel(), "Connecting");
  EXPECT_FALSE(ConnectButton()->IsEnabled());
  EXPECT_EQ(window->GetSelectedPort(), "");
  EXPECT_EQ(keepAwake->taken, 1);
  // The port is the main window's, saved with the serial link's defaults.
  const auto& saved = window->GetSettings().connections.at(port);
  EXPECT_EQ(saved.Link<SerialSettings>().device, wport);
  EXPECT_EQ(saved.Link<SerialSettings>().baudrate, 460800u);
  EXPECT_EQ(saved.maxDataBuffer,
            2u * static_cast<uint32_t>(window->GetSettings().plotUpdateBuffer));

  ASSERT_TRUE(AwaitStatus(wport, true));
  EXPECT_EQ(State(port), PortStates::kConnected);
  // Open: now the main window's port, and its toolbar follows it.
  EXPECT_EQ(window->GetSelectedPort(), port);
  EXPECT_EQ(ConnectButton()->GetLabel(), "Disconnect");
  EXPECT_TRUE(ConnectButton()->IsEnabled());
  EXPECT_EQ(ToolLabel(VelmoraStudio::kToolConnect), "Disconnect");
  EXPECT_TRUE(ToolEnabled(VelmoraStudio::kToolRecord));
  EXPECT_EQ(Column(1), std::vector<std::string>{"\u25B6 "});
  EXPECT_FALSE(window->GetSettings().connections.at(port).lastOpened.empty());
  EXPECT_EQ(statuses, (std::vector<Status>{{2, "Connected to " + pty.SlavePath() + "."}}));
  EXPECT_EQ(keepAwake->taken, 1);
  DialogScreenshot("connection-dialog-connected");

  statuses.clear();
  Press("config_serial_connect");
  EXPECT_EQ(State(port), PortStates::kDisconnecting);
  ASSERT_TRUE(AwaitStatus(wport, false));
  EXPECT_EQ(State(port), PortStates::kClosed);
  EXPECT_EQ(statuses, (std::vector<Status>{{2, "Disconnected from " + pty.SlavePath() + "."}}));
  EXPECT_EQ(ConnectButton()->GetLabel(), "Connect");
  EXPECT_EQ(ToolLabel(VelmoraStudio::kToolConnect), "Connect");
  EXPECT_TRUE(ToolEnabled(VelmoraStudio::kToolConnect));
  EXPECT_EQ(keepAwake->taken, 1);
  EXPECT_EQ(keepAwake->released, 1);

  // Connected when the program closes: saved as opened, reopened and made
  // the selected port at the next start.
  Click("config_serial_connect");
  ASSERT_TRUE(AwaitStatus(wport, true));
  CloseWindow();
  ASSERT_EQ(Window(), nullptr);
  // The dialog went with the window and let go of its request.
  EXPECT_EQ(keepAwake->taken, 2);
  EXPECT_EQ(keepAwake->released, 2);
  // The library closes the port as a program ending would.
  ASSERT_TRUE(ConnectionRemove(wport));
  recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == test::RecordingListener::Kind::Status && !e.open;
    });
  });
  test::DrainIoThread(AsyncThread::Listen);
  recorder->Clear();

  statuses.clear();
  window = StartProgram();
  ASSERT_NE(window, nullptr);
  // Reopened: connecting, or already connected when the library's report
  // was queued before the start-up's queued calls ran.
  EXPECT_TRUE(State(port) == PortStates::kConnecting || State(port) == PortStates::kConnected)
      << State(port);
  EXPECT_EQ(window->GetSelectedPort(), port);
  if (State(port) == PortStates::kConnecting) {
    ASSERT_TRUE(AwaitStatus(wport, true));
  }
  EXPECT_EQ(State(port), PortStates::kConnected);
  EXPECT_EQ(statuses, (std::vector<Status>{{2, "Connected to " + pty.SlavePath() + "."}}));
  // The node's samples reach the library's listeners through that port.
  ASSERT_TRUE(recorder->WaitFor([](const test::RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == test::RecordingListener::Kind::Decoded && e.node == 5;
    });
  }));
  // From the toolbar while it is connecting: refused with a message.
  window->GetSettings().portStates[port] = PortStates::kConnecting;
  statuses.clear();
  Dialog()->StartConnection(port);
  EXPECT_EQ(statuses, (std::vector<Status>{{0, "Already connecting to " + pty.SlavePath()}}));
  window->GetSettings().portStates[port] = PortStates::kConnected;
}

// A port that fails to open (a name typed by hand, no such device) leaves
// the main window on the port it shows, with that port's nodes.
TEST_F(ConnectionManager, APortThatFailsToOpenLeavesTheShownPortAsItWas) {
  gateway.AddNode(test::SimulatedNodeSpec(5));
  AttachGateway();
  gateway.StreamSamples(5, 50, 4, std::numeric_limits<uint32_t>::max());
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  Dialog()->RaiseDialog();
  RunQueuedCalls();
  AddPort(port);
  Press("config_serial_connect");
  ASSERT_TRUE(AwaitStatus(port.ToStdWstring(), true));
  ASSERT_EQ(window->GetSelectedPort(), port);
  // The node is listed once its version answer came: each round waits for
  // more of its traffic.
  for (int round = 0; round < 50 && window->GetNodeIDs(port).empty(); ++round) {
    ASSERT_TRUE(recorder->WaitFor([](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.kind == test::RecordingListener::Kind::Decoded && e.node == 5;
      });
    }));
    recorder->Clear();
    test::DrainIoThread(AsyncThread::Listen);
    for (int i = 0; i < 10 && wxTheApp->HasPendingEvents(); ++i) RunQueuedCalls();
  }
  ASSERT_EQ(window->GetNodeIDs(port), std::vector<uint32_t>{5});

  test::TempDir dir;
  const wxString nope = wxString::FromUTF8((dir.Path() / "ttyNOPE").string());
  AddPort(nope);
  EXPECT_EQ(window->GetSelectedPort(), port);
  statuses.clear();
  Press("config_serial_connect");
  EXPECT_EQ(State(nope), PortStates::kConnecting);
  EXPECT_EQ(window->GetSelectedPort(), port);
  EXPECT_EQ(window->GetNodeIDs(port), std::vector<uint32_t>{5});
  ASSERT_TRUE(AwaitStatus(nope.ToStdWstring(), false));
  EXPECT_EQ(State(nope), PortStates::kClosed);
  EXPECT_EQ(window->GetSelectedPort(), port);
  EXPECT_EQ(window->GetNodeIDs(port), std::vector<uint32_t>{5});
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front().level, 0);
  EXPECT_TRUE(statuses.front().text.starts_with("Unable to connect to " +
                                                (dir.Path() / "ttyNOPE").string()))
      << statuses.front().text;
  // The toolbar still follows the shown port.
  EXPECT_EQ(ToolLabel(VelmoraStudio::kToolConnect), "Disconnect");
  DialogScreenshot("connection-dialog-failed-port");
  Screenshot("connection-failed-port-main-window");
}

// Opening the advanced settings grows the window by what they take: the
// port list keeps its rows (it was squeezed to one); closing them gives the
// room back.
TEST_F(ConnectionManager, TheAdvancedSettingsLeaveThePortListItsRows) {
  serialPorts = {{L"/dev/ttyUSB1", L"Velmora Gateway"}, {L"/dev/ttyACM0", L"Dock"}};
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  ConnectionDialog* dialog = Dialog();
  dialog->RaiseDialog();
  auto* panel = dynamic_cast<wxPanel*>(dialog->FindWindow(XRCID("config_serial_list_panel")));
  auto* pane = dynamic_cast<wxCollapsiblePane*>(
      dialog->FindWindow(XRCID("config_serial_advanced_collapse")));
  ASSERT_TRUE(panel && pane);
  // Placed and sized once the port list painted.
  ASSERT_TRUE(gui_shell_fixture::Repainted(dialog, panel));
  RunQueuedCalls();
  const int listHeight = panel->GetSize().y;
  const int dialogHeight = dialog->GetSize().y;
  ASSERT_GT(listHeight, 100);
  const auto toggle = [&](bool open) {
    pane->Collapse(!open);
    wxCollapsiblePaneEvent event(pane, pane->GetId(), !open);
    pane->GetEventHandler()->ProcessEvent(event);
  };
  toggle(true);
  EXPECT_GE(panel->GetSize().y, listHeight - 2);
  EXPECT_GT(dialog->GetSize().y, dialogHeight);
  EXPECT_LE(dialog->GetSize().y, LargestOpeningSize(dialog).y);
  DialogScreenshot("connection-dialog-advanced");
  toggle(false);
  EXPECT_EQ(dialog->GetSize().y, dialogHeight);
  EXPECT_GE(panel->GetSize().y, listHeight - 2);
}

TEST_F(ConnectionManager, PathsThatAreNoDeviceAreRefusedAndAMissingOneReachesTheLibrary) {
  test::TempDir dir;
  const auto file = dir.Path() / "capture.bin";
  { std::ofstream(file) << "frames"; }
  const auto fifo = dir.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  for (const auto& path : {file, fifo}) {
    const wxString typed = wxString::FromUTF8(path.string());
    AddPort(typed);
    statuses.clear();
    Click("config_serial_connect");
    EXPECT_EQ(statuses, (std::vector<Status>{{0, "Error connecting to " + path.string() + "."}}));
    EXPECT_EQ(State(typed), PortStates::kClosed);
    EXPECT_EQ(window->GetSettings().portStates.count(typed), 0u);
    // The library never heard of it.
    EXPECT_FALSE(ConnectionFind(typed.ToStdWstring()));
  }
  EXPECT_EQ(keepAwake->taken, 0);
  // An unplugged adapter's path: the library takes it and reports.
  const wxString missing = wxString::FromUTF8((dir.Path() / "ttyUSB7").string());
  AddPort(missing);
  statuses.clear();
  Press("config_serial_connect");
  EXPECT_EQ(State(missing), PortStates::kConnecting);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(),
                       Status{0, "Error connecting to " + (dir.Path() / "ttyUSB7").string() + "."}),
            0);
  EXPECT_EQ(keepAwake->taken, 1);
  EXPECT_TRUE(ConnectionFind(missing.ToStdWstring()));
}

TEST_F(ConnectionManager, ScannedPortsAreMarkedSortedAndRemoved) {
  serialPorts = {{L"/dev/ttyUSB1", L"Velmora Gateway"}, {L"/dev/ttyACM0", L"Dock"}};
  bluetoothPorts = {{L"00:1A:7D:DA:71:13", L"Tag"}};
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  ConnectionDialog* dialog = Dialog();
  // Until the first show nothing is scanned.
  EXPECT_EQ(dialog->GetList()->GetItemCount(), 0);
  dialog->RaiseDialog();
  RunQueuedCalls();
  ASSERT_EQ(dialog->GetList()->GetItemCount(), 3);
  EXPECT_EQ(dialog->GetPortInfo("00:1A:7D:DA:71:13"), (PortInfo{"00:1A:7D:DA:71:13", "Tag", 3, 0}));
  EXPECT_EQ(dialog->GetPortDescription("/dev/ttyUSB1"), "Velmora Gateway");
  // A new BLE device's settings.
  const auto& ble = window->GetSettings().connections.at("00:1A:7D:DA:71:13");
  EXPECT_FALSE(ble.reliableUnrouted);
  EXPECT_EQ(ble.keepAliveInterval, 60u);

  // Sorted by Available (the default, descending): all present. Port
  // heading: descending, then ascending.
  wxListEvent click(wxEVT_LIST_COL_CLICK, dialog->GetList()->GetId());
  click.m_col = 2;
  dialog->GetList()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(Column(2),
            (std::vector<std::string>{"00:1A:7D:DA:71:13", "/dev/ttyUSB1", "/dev/ttyACM0"}));
  dialog->GetList()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(Column(2),
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB1", "00:1A:7D:DA:71:13"}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"Dock", "Velmora Gateway", "Tag (Bluetooth LE)"}));

  // The report of "Available...".
  Click("config_serial_available");
  const auto prompts = Prompts();
  ASSERT_FALSE(prompts.empty());
  EXPECT_TRUE(prompts.back().StartsWith("The following connections are detected:\n\nUSB\n"));
  EXPECT_NE(prompts.back().Find(wxString::FromUTF8("\u2022 Tag [00:1A:7D:DA:71:13]")), wxNOT_FOUND);

  // A rescan without the dock keeps its row without the dot; an adapter
  // joins. Removing the dock forgets its settings.
  serialPorts.erase(L"/dev/ttyACM0");
  networkAdapters = {{L"enp3s0", L"00:1A:2B:3C:4D:5E"}};
  dialog->RefreshAvailablePorts(false);
  EXPECT_EQ(dialog->GetList()->GetItemCount(), 4);
  // Still by Port ascending: the adapter's name sorts last.
  EXPECT_EQ(Column(3), (std::vector<std::string>{"Dock", "Velmora Gateway", "Tag (Bluetooth LE)",
                                                 "00:1A:2B:3C:4D:5E"}));
  // The dropdown follows the scan: the dock's item stays only because it is
  // the ticked one (the first port entered).
  std::vector<std::string> items;
  wxMenu* menu = window->GetConnectMenu();
  for (size_t position = 3; position < menu->GetMenuItemCount(); ++position) {
    const wxMenuItem* item = menu->FindItemByPosition(position);
    items.push_back(PortFromLabel(item->GetItemLabel()).utf8_string() +
                    (item->IsChecked() ? "*" : ""));
  }
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"/dev/ttyACM0*", "/dev/ttyUSB1", "00:1A:7D:DA:71:13",
                                             "enp3s0"}));
  // Selecting the adapter shows its page with the protocol ID in hex.
  for (long row = 0; row < dialog->GetList()->GetItemCount(); ++row) {
    if (dialog->GetList()->GetItemText(row, 2) == "enp3s0")
      dialog->GetList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  RunQueuedCalls();
  ASSERT_EQ(dialog->GetListSelection(), "enp3s0");
  const auto* book = wxDynamicCast(
      dialog->FindWindow(wxXmlResource::GetXRCID("config_serial_advanced_book")), wxBookCtrlBase);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->GetSelection(), 1);
  const auto textOf = [&](const char* name) {
    return wxDynamicCast(dialog->FindWindow(wxXmlResource::GetXRCID(name)), wxTextCtrl)->GetValue();
  };
  EXPECT_EQ(textOf("config_serial_ethernet_protocol_id"), "0xBABE");
  EXPECT_EQ(textOf("config_serial_ethernet_gateway_id"), "0");
  EXPECT_EQ(window->GetSettings().connections.at("enp3s0").Link<EthernetSettings>().macAddress,
            L"00:1A:2B:3C:4D:5E");
  dialog->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  RunQueuedCalls();
  ASSERT_EQ(dialog->GetListSelection(), "/dev/ttyACM0");
  Click("config_serial_remove");
  EXPECT_EQ(dialog->GetList()->GetItemCount(), 3);
  EXPECT_EQ(window->GetSettings().connections.count("/dev/ttyACM0"), 0u);
  Screenshot("connection-dialog-main-window");
}

TEST_F(ConnectionManager, AMissingListPanelIsReportedAndNothingIsBuilt) {
  const auto resources = gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "VelmoraStudio.xrc", "\"config_serial_list_panel\"",
      "\"config_serial_list_panel_gone\"");
  const std::map<wxString, std::string> portable{{"config.ini", "portable=1\n"}};
  MakeResources(&resources, nullptr, &portable);
  ASSERT_TRUE(Start({L"-n"}));
  ASSERT_NE(Window(), nullptr);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                      Status{4, "Connection: Constructor resource unavailable"}),
            statuses.end());
  EXPECT_EQ(Dialog()->GetList(), nullptr);
}

// The demo run's store (scripts/run.sh): the stable link of a node on a
// pseudo-terminal saved as opened and last selected by the demo tool; the
// program reopens it at start-up, selects it and hears the node.
TEST_F(ConnectionManager, TheDemoStoreReopensAndSelectsTheStableLink) {
  test::TempDir dir;
  const auto linkPath = dir.Path() / "velmora-demo-node";
  test::PseudoTerminal demo(linkPath);
  test::SimulatedGateway demoGateway;
  demoGateway.AddNode(test::SimulatedNodeSpec(5));
  test::PtyGatewayBridge demoBridge(demo, demoGateway);
  demoGateway.Attach(std::shared_ptr<ExternalConnReader>(&demoBridge, [](ExternalConnReader*) {}));
  demoBridge.Start();
  const wxString link = wxString::FromUTF8(linkPath.string());

  const auto resources = gui_shell_fixture::StagedResources();
  const std::map<wxString, std::string> portable{{"config.ini", "portable=1\n"}};
  MakeResources(&resources, nullptr, &portable);
  const wxString tool = VELMORA_DEMO_STORE;
  const wxString store = "resource/config.ini";
  const wchar_t* const argv[] = {tool.wc_str(), store.wc_str(), link.wc_str(), nullptr};
  ASSERT_EQ(wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS), 0);

  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  // Reopened: connecting, or already connected when the library's report
  // was queued before the start-up's queued calls ran.
  EXPECT_TRUE(State(link) == PortStates::kConnecting || State(link) == PortStates::kConnected)
      << State(link);
  EXPECT_EQ(window->GetSelectedPort(), link);
  if (State(link) == PortStates::kConnecting) {
    ASSERT_TRUE(AwaitStatus(link.ToStdWstring(), true));
  }
  EXPECT_EQ(State(link), PortStates::kConnected);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(),
                       Status{2, "Connected to " + linkPath.string() + "."}),
            1);
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == test::RecordingListener::Kind::Decoded && e.node == 5 &&
             e.port == link.ToStdWstring();
    });
  }));
  EXPECT_EQ(keepAwake->taken, 1);
  EXPECT_TRUE(ConnectionRemove(link.ToStdWstring()));
  ASSERT_TRUE(AwaitStatus(link.ToStdWstring(), false));
  demoBridge.Stop();
}

}  // namespace velmora::connection_dialog_test
