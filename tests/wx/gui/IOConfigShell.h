// The digital I/O dialog's GUI tests' fixture: the program started in a
// user mode with the layouts as built, node 5 simulated behind a gateway on a
// pseudo-terminal that the library opens as a serial port (its I/O set with
// two ports and a gateway-sync common descriptor, and the two ports'
// capabilities), and the dialog's controls driven as the user would.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/infobar.h>
#include <wx/radiobox.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TextLine.h"
#include "wx/IOConfigWindow.h"
#include "wx/LayoutLookup.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtySerialShell.h"
#include "wx/ioconfig/IOConfigLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace velmora::io_config_shell {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
using Kind = test::RecordingListener::Kind;
namespace layout = io_config_layout;

using test::Line;

inline std::string Text(const wxString& text) { return text.utf8_string(); }

inline std::shared_ptr<IOModeDescriptor> Mode(IOModeID id) {
  switch (id) {
    case IOModeID::ADC: return std::make_shared<IOModeDescriptorADC>();
    case IOModeID::Sync: return std::make_shared<IOModeDescriptorSync>();
    case IOModeID::TriggerInput: return std::make_shared<IOModeDescriptorTriggerInput>();
    case IOModeID::TriggerOutput: return std::make_shared<IOModeDescriptorTriggerOutput>();
    case IOModeID::Input: return std::make_shared<IOModeDescriptorInput>();
    case IOModeID::Output: return std::make_shared<IOModeDescriptorOutput>();
    default: return std::make_shared<IOModeDescriptor>(id);
  }
}

inline std::shared_ptr<IOConfigurationDescriptor> Port(uint8_t ioID,
                                                       std::initializer_list<IOModeID> modes) {
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  for (IOModeID mode : modes) port->ioSpecificDescriptors.push_back(Mode(mode));
  return port;
}

inline std::shared_ptr<IOConfigurationDescriptor> PortWith(
    uint8_t ioID, std::vector<std::shared_ptr<IOModeDescriptor>> modes) {
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  port->ioSpecificDescriptors = std::move(modes);
  return port;
}

inline std::shared_ptr<IOConfigurationDescriptor> GatewaySync(bool select6v6) {
  auto sync = std::make_shared<IOCommonDescriptorAdvGWSync>();
  sync->select6v6Over5v = select6v6;
  auto common = std::make_shared<IOConfigurationDescriptorCommon>();
  common->ioCommonDescriptor = sync;
  return common;
}

// A set with the node's I/O configuration (sensor 1).
inline VelmoraConfig IOSet(std::vector<std::shared_ptr<IOConfigurationDescriptor>> descriptors) {
  auto settings = std::make_shared<IOConfiguration>();
  settings->ioConfigs = std::move(descriptors);
  auto entry = std::make_shared<OtherAxisConfig>(1, 1, 0);
  entry->specificSensorSettings = settings;
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->axisConfigs.push_back(entry);
  VelmoraConfig set;
  set.AddConfig(block);
  return set;
}

// A set with the node's I/O capability (sensor 1), one descriptor per port.
inline VelmoraConfig CapabilitySet(std::vector<IOCapabilityDescriptor> ports) {
  auto settings = std::make_shared<IOCapability>();
  for (const auto& port : ports)
    settings->ioCapabilities.push_back(std::make_shared<IOCapabilityDescriptor>(port));
  auto entry = std::make_shared<OtherAxisCapability>(1, 1, 0);
  entry->specificSensorSettings = settings;
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->axisConfigs.push_back(entry);
  VelmoraConfig set;
  set.AddConfig(block);
  return set;
}

// Whether a request set asks for a capability: an entry of its request
// area (type, length, sensor, kind) of kind 1.
inline bool AsksCapability(const VelmoraConfig& request) {
  const auto& area = request.GetRequestData();
  for (size_t pos = 0; pos + 3 < area.size(); pos += std::max<size_t>(area[pos + 1], 1)) {
    if (area[pos + 1] == 4 && area[pos + 3] == 1) return true;
  }
  return false;
}

// Whether a request set asks for the I/O entry's type alone (its type
// field: bit 0 request, bit 1 default, bit k + 2 for type k).
inline bool AsksIOOnly(const VelmoraConfig& request) {
  if (!request.GetIsRequest()) return false;
  const DBF& types = request.GetDBF();
  for (uint32_t type = 0; type < kConfigTypeCount; ++type) {
    const bool marked = type + 2 < types.Size() && types.Get(type + 2);
    if (marked != (static_cast<ConfigType>(type) == ConfigType::OtherAxisConfig)) return false;
  }
  return true;
}
inline bool IsWritten(const VelmoraConfig& set) { return !set.GetIsRequest(); }

inline std::shared_ptr<VelmoraConfig> Shared(VelmoraConfig set) {
  return std::make_shared<VelmoraConfig>(std::move(set));
}

// Port 1 an input with an edge trigger and a low threshold of 1234, port 2
// a 5 V output with a level trigger, both reported port 2 first; the gateway
// sync selects 5 V.
inline std::vector<std::shared_ptr<IOConfigurationDescriptor>> NodeIO() {
  auto input = std::make_shared<IOModeDescriptorInput>();
  input->lowLevelThreshold = 1234;
  return {Port(1, {IOModeID::Output, IOModeID::TriggerOutput}),
          PortWith(0, {input, Mode(IOModeID::TriggerInput)}), GatewaySync(false)};
}

// Port 1 reads with thresholds and edge triggers and could drive 5 or 6.6 V
// (5 V at 50 ohm); port 2 drives 5 V, syncs and triggers by pulse or level.
inline std::vector<IOCapabilityDescriptor> NodeCapabilities() {
  IOCapabilityDescriptor input;
  input.ioID = 0;
  input.capInputLowThreshold = input.capInputHighThreshold = true;
  input.capTriggerInputEdge = input.capTriggerInputSendTimestamp = true;
  input.capOutput5v = input.capOutput6v6 = input.capOutput5v50imp = true;
  IOCapabilityDescriptor output;
  output.ioID = 1;
  output.capOutput5v = output.capSyncOutput = true;
  output.capTriggerOutputLevel = output.capTriggerOutputPulse = true;
  return {input, output};
}

class IOConfigShell : public gui_shell_fixture::PtySerialShell {
protected:
  void SetUp() override {
    PtySerialShell::SetUp();
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back(Line(level, " ", Text(text)));
    });
  }
  void TearDown() override {
    ClosePort();
    Prompter::SetScript({});
    VelmoraStudio::SetStatusObserver(previousObserver_);
    PtySerialShell::TearDown();
  }

  // Starts the program in the user mode (0 default, 2 expert) with the
  // layouts as built and takes its I/O dialog.
  void CheckConstruction(int mode);
  void StartIn(int userMode) {
    const auto staged = gui_shell_fixture::StagedResources();
    MakeResources(&staged, nullptr);
    ASSERT_TRUE(Start({L"-n", L"-m", std::to_wstring(userMode)}));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<IOConfigWindow*>(window->GetIOConfigDialog().get());
    ASSERT_NE(dialog, nullptr);
  }

  // The gateway with node 5 (its I/O set and capabilities) on the
  // pseudo-terminal, opened by the library as a serial port; once the node's
  // answers have reached the window, the port is the selected, started one
  // and the dialog is shown.
  void OpenNode() {
    test::SimulatedNodeSpec node(5);
    node.serialNr = (uint64_t{static_cast<uint32_t>(node.hardware)} << 19) | 5;
    node.config = test::SimulatedGateway::DefaultConfig();
    node.config.Merge(IOSet(NodeIO()));
    node.capabilities = CapabilitySet(NodeCapabilities());
    gateway.AddNode(node);
    AttachGateway();
    ASSERT_NO_FATAL_FAILURE(OpenPort());
    // The node's set, identities and, the library asks for them once the
    // set holds the I/O entry, its capabilities.
    ASSERT_TRUE(recorder->WaitFor([](const test::RecordingListener::Events& events) {
      bool configured = false;
      bool capable = false;
      size_t identities = 0;
      for (const auto& e : events) {
        if (e.kind == Kind::Decoded && e.configs && e.node == 5) {
          for (const VelmoraConfig& set : *e.configs) {
            configured = configured || set.HasConfig(ConfigType::OtherAxisConfig, 1);
            capable = capable || set.HasConfig(ConfigType::OtherAxisConfig, 1,
                                               AxisConfigDescriptorType::Capability);
          }
        }
        identities += e.kind == Kind::Service && e.response &&
                      (e.response->GetType() == 2 || e.response->GetType() == 3);
      }
      return configured && capable && identities >= 2;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    // Selecting the port forgets its nodes; the sensor dialog then asks
    // them for their sets, and the answer lists node 5 again.
    const uint32_t asked = Count(gateway.Snapshot().configRequests);
    window->GetSettings().portStates[port] = SensorConfigFrame::kPortStarted;
    window->SelectPort(PortInfo{port, "", 7, 0}, true);
    Settle();
    ASSERT_TRUE(gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
      return Count(state.configRequests) > asked;
    }));
    AnswersIn();
    dialog->Show();
    Settle();
    ASSERT_EQ(dialog->GetIOConfigurations().count(port), 1u);
    ASSERT_EQ(dialog->GetIOConfigurations().at(port).count(5), 1u);
    ASSERT_EQ(dialog->GetSelectedNodeID(), 5u);
  }

  // The library keeps asking until it has validated the node (and asks
  // again, ever more slowly, for records the node never sends), and the
  // window asks for every set when it lists the port's nodes: the gateway
  // goes silent and every answer it gave is waited for at this fixture's
  // listener, so that none refreshes the dialog later. It stays silent (it
  // takes nothing in) until a test that needs the node's answers or wants
  // to see what the node received calls Answering; what a test hands the
  // dialog itself is then not replaced by a late answer.
  void AnswersIn() {
    gateway.SetSilent(true);
    size_t answered = 0;
    AnswersHeard(answered);
  }
  // What the library sent while the node was silent waits in the node's
  // transport and reaches the node now; its answers would land among the
  // test's own steps (a set refreshes the page shown and its message). Once
  // a request sent after it has reached the node, so has all of it, and its
  // answers are waited for; an answer the window or library asks again on
  // is followed the same way, until a round brings no new one.
  void Answering() {
    gateway.SetSilent(false);
    size_t answered = 0;
    for (size_t before = SIZE_MAX, round = 0; answered != before; ++round) {
      ASSERT_LT(round, 10u) << "the node keeps being asked";
      before = answered;
      ASSERT_TRUE(test::ReachedNodes(port.ToStdWstring(), gateway, {5}));
      AnswersHeard(answered);
    }
  }
  // Waits until the gateway is idle and every answer it gave (`answered` of
  // them: its data messages, each a set, a capability or a command's answer,
  // and the version and serial-number replies) has reached the window.
  void AnswersHeard(size_t& answered) {
    ASSERT_TRUE(gateway.WaitIdle());
    const test::SimulatedGateway::State state = gateway.Snapshot();
    answered = 0;
    for (const auto& [node, count] : state.dataMessagesSent) answered += count;
    for (const auto& [node, requests] : state.serviceRequests) {
      for (const auto& [group, type] : requests)
        answered += group == ServiceGroup::Device && (type == 2 || type == 3);
    }
    ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      size_t heard = 0;
      for (const auto& e : events) {
        heard += (e.kind == Kind::Decoded &&
                  ((e.configs && !e.configs->empty()) || (e.commands && !e.commands->empty()))) ||
                 (e.kind == Kind::Service && e.response &&
                  (e.response->GetType() == 2 || e.response->GetType() == 3));
      }
      return heard >= answered;
    })) << answered;
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
  }
  // Decoded sets or commands node 5 sent so far.
  static size_t HeardIn(const test::RecordingListener::Events& events, bool commands) {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Decoded && e.node == 5 &&
             (commands ? e.commands && !e.commands->empty() : e.configs && !e.configs->empty());
    }));
  }
  size_t Heard(bool commands) const { return HeardIn(recorder->All(), commands); }
  // Waits until node 5 has sent `count` sets or commands in all, then lets
  // the window take them in.
  void AwaitHeard(bool commands, size_t count) {
    ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return HeardIn(events, commands) >= count;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
  }
  // The sets the library was asked to send to the port, as (node, set).
  size_t Sent() {
    test::DrainIoThread(AsyncThread::Listen);
    return recorder->Count(Kind::SendConfig);
  }
  // Other windows send sets of their own meanwhile (the sensor dialog asks
  // a node it lists again for everything): `which` picks the dialog's.
  std::vector<std::pair<uint32_t, VelmoraConfig>> SentSince(
      size_t from, const std::function<bool(const VelmoraConfig&)>& which) {
    test::DrainIoThread(AsyncThread::Listen);
    std::vector<std::pair<uint32_t, VelmoraConfig>> sent;
    const auto events = recorder->Of(Kind::SendConfig);
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].config && which(*events[i].config))
        sent.emplace_back(events[i].node, *events[i].config);
    }
    return sent;
  }
  static size_t ClosedIn(const test::RecordingListener::Events& events) {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
      return e.kind == Kind::Status && !e.open;
    }));
  }
  uint32_t Count(const std::map<uint32_t, uint32_t>& counts) const {
    const auto it = counts.find(5);
    return it == counts.end() ? 0 : it->second;
  }
  // The group-5 commands node 5 received, waiting until there are `count`.
  std::vector<VelmoraCommands> IOCommandsAt(size_t count) {
    EXPECT_TRUE(gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
      const auto it = state.commands.find(5);
      return it != state.commands.end() && IOCommandsIn(it->second).size() >= count;
    })) << count;
    const auto state = gateway.Snapshot();
    const auto it = state.commands.find(5);
    return it == state.commands.end() ? std::vector<VelmoraCommands>{} : IOCommandsIn(it->second);
  }
  // The group-5 commands the library was given for the port, in order.
  std::vector<VelmoraCommands> IOCommandsSent() {
    test::DrainIoThread(AsyncThread::Listen);
    std::vector<VelmoraCommands> sent;
    for (const auto& e : recorder->Of(Kind::SendCommand))
      if (e.command) sent.push_back(*e.command);
    return IOCommandsIn(sent);
  }
  static std::vector<VelmoraCommands> IOCommandsIn(const std::vector<VelmoraCommands>& all) {
    std::vector<VelmoraCommands> io;
    for (const auto& command : all)
      if (command.GetGroup() == VelmoraCommandGroups::IOConfig) io.push_back(command);
    return io;
  }

  static void Settle() {
    for (int round = 0; round < 20 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }

  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  Lines Tools() const {
    Lines labels;
    wxAuiToolBar* bar = dialog->GetPortToolbar();
    for (size_t i = 0; bar && i < bar->GetToolCount(); ++i)
      labels.push_back(Text(bar->FindToolByIndex(static_cast<int>(i))->GetLabel()));
    return labels;
  }
  // As the user's click on a port tool.
  void ClickTool(const wxString& label) {
    wxAuiToolBar* bar = dialog->GetPortToolbar();
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
      wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
      if (tool->GetLabel() != label) continue;
      bar->ToggleTool(tool->GetId(), true);
      wxCommandEvent click(wxEVT_TOOL, tool->GetId());
      click.SetEventObject(bar);
      bar->ProcessWindowEvent(click);
      return;
    }
    ADD_FAILURE() << "no tool " << label;
  }
  void Click(const XrcControl& button) { gui_shell_fixture::PressButton(dialog, button); }
  // As the user's choice of a mode (its text up to the active mark).
  void ChooseMode(const wxString& mode) {
    auto* modes = Control<wxChoice>(layout::kModeChoice);
    for (unsigned i = 0; i < modes->GetCount(); ++i) {
      if (!modes->GetString(i).StartsWith(mode)) continue;
      modes->SetSelection(static_cast<int>(i));
      Send(modes, wxEVT_CHOICE, static_cast<int>(i));
      return;
    }
    ADD_FAILURE() << "no mode " << mode;
  }
  // The event a control sends when the user changed it to `value`.
  static void Send(wxWindow* control, wxEventType type, int value) {
    wxCommandEvent changed(type, control->GetId());
    changed.SetEventObject(control);
    changed.SetInt(value);
    control->ProcessWindowEvent(changed);
  }
  // As the user's click on a check box, a choice item or a direction.
  void Check(const XrcControl& box, bool value) {
    auto* control = Control<wxCheckBox>(box);
    ASSERT_NE(control, nullptr) << box.name;
    control->SetValue(value);
    Send(control, wxEVT_CHECKBOX, value);
  }
  void Choose(const XrcControl& choice, const wxString& item) {
    auto* control = Control<wxChoice>(choice);
    ASSERT_NE(control, nullptr) << choice.name;
    ASSERT_TRUE(control->SetStringSelection(item)) << Text(item);
    Send(control, wxEVT_CHOICE, control->GetSelection());
  }
  void Direction(const XrcControl& radio, int selection) {
    auto* control = Control<wxRadioBox>(radio);
    ASSERT_NE(control, nullptr) << radio.name;
    control->SetSelection(selection);
    Send(control, wxEVT_RADIOBOX, selection);
  }
  Lines Items(const XrcControl& choice) const {
    Lines items;
    auto* control = Control<wxChoice>(choice);
    for (unsigned i = 0; i < control->GetCount(); ++i) items.push_back(Text(control->GetString(i)));
    return items;
  }
  std::string Selected(const XrcControl& choice) const {
    return Text(Control<wxChoice>(choice)->GetStringSelection());
  }
  bool Shown(const XrcControl& control) const { return Control<wxWindow>(control)->IsShown(); }
  bool Red(const XrcControl& control) const {
    return Control<wxWindow>(control)->GetBackgroundColour() == wxColour(255, 0, 0);
  }
  void ChooseNode(uint32_t node) {
    auto* choice = Control<wxChoice>(layout::kNode);
    const wxString name = window->GetNodeName(node, port, true);
    ASSERT_TRUE(choice->SetStringSelection(name)) << Text(name);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    choice->ProcessWindowEvent(chosen);
  }
  Lines Modes() const {
    Lines modes;
    auto* choice = Control<wxChoice>(layout::kModeChoice);
    for (unsigned i = 0; i < choice->GetCount(); ++i) modes.push_back(Text(choice->GetString(i)));
    return modes;
  }
  std::string SelectedMode() const {
    return Text(Control<wxChoice>(layout::kModeChoice)->GetStringSelection());
  }
  int Page(const XrcControl& book) const { return Control<wxSimplebook>(book)->GetSelection(); }
  bool Enabled(const XrcControl& control) const { return Control<wxWindow>(control)->IsEnabled(); }
  std::string InfoBarText() const {
    if (!dialog->GetInfoBar()->IsShown()) return "(hidden)";
    for (wxWindow* child : dialog->GetInfoBar()->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return Text(text->GetLabel());
    }
    return "";
  }
  // Status lines since the last call.
  Lines Taken() {
    Settle();
    Lines taken;
    taken.swap(statuses);
    return taken;
  }
  std::string Name(uint32_t node) { return Text(window->GetNodeName(node, port, false)); }
  // What the dialog shows once it painted.
  void ScreenshotDialog(const std::string& name) {
    Settle();
    gui_shell_fixture::ShootWindow(dialog, dialog, name);
  }

  VelmoraStudio* window = nullptr;
  IOConfigWindow* dialog = nullptr;
  Lines statuses;

private:
  VelmoraStudio::StatusObserver previousObserver_;
};

}  // namespace velmora::io_config_shell
