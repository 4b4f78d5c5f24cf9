// The digital I/O dialog as the program makes it: the main window's registry
// builds it from the staged layout; the node is simulated behind a gateway
// on a pseudo-terminal that the library opens as a serial port, and reports
// two I/O ports and a gateway-sync common descriptor in its configuration
// set and the two ports' capabilities when asked for them. Sets the tests
// vary are handed to the dialog as the sensor dialog hands them on.

#include "wx/gui/IOConfigShell.h"

namespace velmora::io_config_shell {

// What construction gives in a user mode (0 default, 2 expert).
void IOConfigShell::CheckConstruction(int mode) {
  StartIn(mode);
  const bool expert = mode == 2;
  EXPECT_EQ(window->GetIOConfigDialog().get(), static_cast<IOConfigDialog*>(dialog));
  for (const auto& line : Taken()) EXPECT_NE(line.rfind("4 ", 0), 0u) << line;
  ASSERT_NE(dialog->GetInfoBar(), nullptr);
  EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
  // The bottom placeholder's place: the top one is hidden.
  EXPECT_FALSE(Control<wxStaticText>(layout::kInfoBarTop)->IsShown());
  for (const XrcControl* button :
       {&layout::kApply, &layout::kRequest, &layout::kStore, &layout::kRestore})
    EXPECT_FALSE(Enabled(*button)) << button->name;
  for (const XrcControl* button : {&layout::kRequest, &layout::kStore, &layout::kRestore})
    EXPECT_TRUE(Control<wxBitmapButton>(*button)->GetBitmap().IsOk()) << button->name;
  const Lines modes = expert ? Lines{"Disabled", "Analog", "Trigger", "Sync", "Capabilities"}
                             : Lines{"Disabled", "Analog", "Trigger", "Sync"};
  EXPECT_EQ(Modes(), modes);
  EXPECT_EQ(Control<wxChoice>(layout::kOutputCommand)->IsEnabled(), expert);
  EXPECT_EQ(Control<wxChoice>(layout::kOutputCommand)->IsShown(), expert);
  // Without a node: the one disabled, checked "No Ports" tool.
  EXPECT_EQ(Tools(), Lines{"No Ports"});
  EXPECT_EQ(Text(dialog->GetSelectedPortLabel()), "No Ports");
  EXPECT_FALSE(dialog->GetPortToolbar()->GetToolEnabled(
      dialog->GetPortToolbar()->FindToolByIndex(0)->GetId()));
  EXPECT_EQ(Page(layout::kSpecificCommon), layout::kNoIOPageIndex);
  EXPECT_EQ(Text(Control<wxStaticText>(layout::kNoIOText)->GetLabel()), "No node selected");
  EXPECT_EQ(dialog->GetSelectedNodeID(), 0xffffu);
  // The port tools' image is drawn: its centre is painted.
  const wxBitmap image = VelmoraStudio::GetBitmap("bnc-port", {24, 24});
  ASSERT_TRUE(image.IsOk());
  EXPECT_FALSE(image.ConvertToImage().IsTransparent(12, 12));
}

}  // namespace velmora::io_config_shell

namespace velmora::io_config_dialog_test {

using namespace io_config_shell;

TEST_F(IOConfigShell, TheRegistryMakesTheDialogInDefaultMode) { CheckConstruction(0); }
TEST_F(IOConfigShell, TheRegistryMakesTheDialogInExpertMode) { CheckConstruction(2); }

TEST_F(IOConfigShell, ToolImagesFollowTheToolbarSetting) {
  StartIn(0);
  for (auto [setting, side] : {std::pair{0, 24}, {16, 24}, {32, 32}}) {
    window->GetSettings().toolbarBitmapSize = setting;
    dialog->InitToolbar();
    const wxAuiToolBarItem* tool = dialog->GetPortToolbar()->FindToolByIndex(0);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetBitmapBundle().GetDefaultSize(), wxSize(side, side)) << setting;
  }
}

TEST_F(IOConfigShell, DefaultModeShowsTheNodesTwoPortsOverTheLink) {
  StartIn(0);
  OpenNode();
  EXPECT_EQ(dialog->GetSelectedNodeID(), 5u);
  EXPECT_EQ(Tools(), (Lines{"Port 1", "Port 2"}));
  EXPECT_EQ(Text(dialog->GetSelectedPortLabel()), "Port 1");
  EXPECT_EQ(Page(layout::kSpecificCommon), layout::kPortPageIndex);
  // The window's listing asked for the capabilities too: port 1 offers the
  // trigger, in which it is.
  EXPECT_EQ(Modes(), (Lines{"Disabled", "Trigger (Active)"}));
  EXPECT_EQ(SelectedMode(), "Trigger (Active)");
  EXPECT_TRUE(Enabled(layout::kRequest));
  EXPECT_TRUE(Enabled(layout::kStore));
  EXPECT_TRUE(Enabled(layout::kRestore));
  // Port 2 drives an output with an output trigger: the Output menus have it.
  EXPECT_EQ(window->GetOutputPorts(), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 1}}));
  ScreenshotDialog("io-config-default");
}

TEST_F(IOConfigShell, ExpertModeAddsTheCommonToolAndItsPage) {
  StartIn(2);
  OpenNode();
  EXPECT_EQ(Tools(), (Lines{"Port 1", "Port 2", "Common"}));
  ClickTool("Common");
  EXPECT_EQ(Page(layout::kSpecificCommon), layout::kCommonPageIndex);
  EXPECT_FALSE(Control<wxCheckBox>(layout::kCommon5Over6v6)->GetValue());
  // The node's next set selects 6.6 V: the page shows it, the tool stays.
  dialog->ConfigUpdate(port, 5, Shared(IOSet({Port(0, {}), GatewaySync(true)})));
  Settle();
  EXPECT_EQ(Text(dialog->GetSelectedPortLabel()), "Common");
  EXPECT_TRUE(Control<wxCheckBox>(layout::kCommon5Over6v6)->GetValue());
  EXPECT_TRUE(Enabled(layout::kApply));
  EXPECT_TRUE(Enabled(layout::kStore));
  ScreenshotDialog("io-config-expert-common");
  ClickTool("Port 1");
  EXPECT_EQ(Page(layout::kSpecificCommon), layout::kPortPageIndex);
  EXPECT_EQ(Modes(), (Lines{"Disabled (Active)", "Trigger", "Capabilities"}));
}

TEST_F(IOConfigShell, RequestAsksForTheConfigurationAndThenTheCapability) {
  StartIn(2);
  OpenNode();
  Answering();
  const auto before = gateway.Snapshot();
  const size_t sent = Sent();
  const size_t heard = Heard(false);
  Click(layout::kRequest);
  // The node's set comes back (the library may ask for it too, and the
  // first to arrive counts); its arrival asks for the capability it was
  // marked for, once.
  size_t sets = heard;
  std::vector<std::pair<uint32_t, VelmoraConfig>> requests;
  for (int answer = 0; answer < 3 && requests.size() < 2; ++answer) {
    AwaitHeard(false, ++sets);
    requests = SentSince(
        sent, [](const VelmoraConfig& set) { return AsksIOOnly(set) || AsksCapability(set); });
  }
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& [node, set] : requests) {
    EXPECT_EQ(node, 5u);
    EXPECT_TRUE(set.GetIsRequest());
    EXPECT_FALSE(set.GetIsDefault());
  }
  EXPECT_FALSE(AsksCapability(requests[0].second));
  EXPECT_TRUE(AsksCapability(requests[1].second));
  ASSERT_TRUE(gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
    return Count(state.configRequests) > Count(before.configRequests) &&
           Count(state.capabilityRequests) > Count(before.capabilityRequests);
  }));
  // The requests reached the node before its answers reach the dialog: the
  // answers themselves are waited for.
  size_t answered = 0;
  AnswersHeard(answered);
  ASSERT_EQ(dialog->GetIOCapabilities().at(port).count(5), 1u);
  EXPECT_EQ(dialog->GetIOCapabilities().at(port).at(5).size(), 2u);

  // Port 1: input with input trigger, offered without analog or sync.
  EXPECT_EQ(Text(dialog->GetSelectedPortLabel()), "Port 1");
  EXPECT_EQ(Modes(), (Lines{"Disabled", "Trigger (Active)", "Capabilities"}));
  EXPECT_EQ(SelectedMode(), "Trigger (Active)");
  EXPECT_EQ(Page(layout::kModeBook), static_cast<int>(IOModePage::Trigger));
  EXPECT_EQ(Control<wxRadioBox>(layout::kTriggerInOut)->GetSelection(), 0);
  EXPECT_EQ(Control<wxRadioBox>(layout::kSyncInOut)->GetSelection(), 0);
  // Port 2: output with output trigger; its capability offers sync.
  ClickTool("Port 2");
  EXPECT_EQ(Modes(), (Lines{"Disabled", "Trigger (Active)", "Sync", "Capabilities"}));
  EXPECT_EQ(Control<wxRadioBox>(layout::kTriggerInOut)->GetSelection(), 1);
  EXPECT_EQ(Control<wxRadioBox>(layout::kSyncInOut)->GetSelection(), 1);

  // The capabilities page shows port 2's flags and never enables Apply.
  ChooseMode("Capabilities");
  EXPECT_EQ(Page(layout::kModeBook), static_cast<int>(IOModePage::Capabilities));
  EXPECT_FALSE(Enabled(layout::kApply));
  std::set<std::string> checked;
  for (const XrcControl& box : layout::kCapabilityBoxes)
    if (Control<wxCheckBox>(box)->GetValue()) checked.insert(std::string(box.name));
  EXPECT_EQ(checked, (std::set<std::string>{"ioconfig_capabilities_output_5v",
                                            "ioconfig_capabilities_sync_output",
                                            "ioconfig_capabilities_trigger_output_pulse",
                                            "ioconfig_capabilities_trigger_output_level"}));
  // The capabilities page stays chosen on the other port.
  ClickTool("Port 1");
  EXPECT_EQ(SelectedMode(), "Capabilities");
  EXPECT_TRUE(Control<wxCheckBox>(XrcControl{"ioconfig_capabilities_trigger_input_edge",
                                             "wxCheckBox", layout::kCaps})
                  ->GetValue());
  ScreenshotDialog("io-config-expert-capabilities");
}

TEST_F(IOConfigShell, ApplyDisabledSendsOneEmptyPortAfterYes) {
  StartIn(0);
  OpenNode();
  // What the library asked while the node was silent reaches it now, before
  // the mode is chosen: a set answering one of the library's own timed
  // requests would otherwise reload the page with the node's modes.
  gateway.SetSetRequestsUnanswered(true);
  Answering();
  Taken();
  ChooseMode("Disabled");
  EXPECT_EQ(Page(layout::kModeBook), static_cast<int>(IOModePage::Disabled));
  ASSERT_TRUE(Enabled(layout::kApply));
  // No: nothing is sent.
  Lines asked;
  Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
    asked.push_back(Text(caption + ": " + message));
    return wxNO;
  });
  Click(layout::kApply);
  const std::string question =
      "Confirm: Are you sure you want to send the I/O configuration to " + Name(5) + "?";
  EXPECT_EQ(asked, Lines{question});
  EXPECT_EQ(statuses, Lines{});  // seen as they are posted
  // Yes: the node's I/O entry with one port descriptor of port 1, no mode.
  Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
    asked.push_back(Text(caption + ": " + message));
    return wxYES;
  });
  Click(layout::kApply);
  EXPECT_EQ(asked, (Lines{question, question}));
  ASSERT_TRUE(gateway.WaitFor([](const test::SimulatedGateway::State& state) {
    const auto it = state.configsWritten.find(5);
    return it != state.configsWritten.end() && !it->second.empty();
  }));
  const auto written = gateway.Snapshot().configsWritten.at(5);
  ASSERT_EQ(written.size(), 1u);  // the answer No sent nothing before it
  ASSERT_TRUE(written[0].HasConfig(ConfigType::OtherAxisConfig, 1));
  const auto io = std::dynamic_pointer_cast<IOConfiguration>(
      written[0].GetOtherAxisConfig(1).specificSensorSettings);
  ASSERT_NE(io, nullptr);
  ASSERT_EQ(io->ioConfigs.size(), 1u);
  const auto* port1 =
      dynamic_cast<const IOConfigurationDescriptorSpecific*>(io->ioConfigs[0].get());
  ASSERT_NE(port1, nullptr);
  EXPECT_EQ(port1->ioID, 0);
  EXPECT_TRUE(port1->ioSpecificDescriptors.empty());
  EXPECT_EQ(Taken(), (Lines{"3 Sending configuration to " + Name(5) + ".",
                            "3 I/O Configuration sent successfully."}));
}

TEST_F(IOConfigShell, RestoreResetsTheNodesIOConfigurationAfterYes) {
  StartIn(0);
  OpenNode();
  const size_t sent = Sent();
  Lines asked;
  int answer = wxNO;
  Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
    asked.push_back(Text(caption + ": " + message));
    return answer;
  });
  Click(layout::kRestore);
  answer = wxYES;
  Click(layout::kRestore);
  const std::string question = "Confirm: Are you sure you want to reset the I/O configuration of " +
                               Name(5) + " to the factory-default settings?";
  EXPECT_EQ(asked, (Lines{question, question}));
  // One reset: a request with the default flag for the I/O entry.
  const auto requests = SentSince(sent, AsksIOOnly);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, 5u);
  EXPECT_TRUE(requests[0].second.GetIsRequest());
  EXPECT_TRUE(requests[0].second.GetIsDefault());
  const Lines lines = Taken();
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "3 Resetting the configuration of " + Name(5) + "."),
      lines.end())
      << testing::PrintToString(lines);
}

// The capabilities page asks the node for what it lacks, once per load.
TEST_F(IOConfigShell, CapabilitiesPageAsksForAMissingCapabilityEachLoad) {
  StartIn(2);
  OpenNode();
  IOCapabilityDescriptor early;
  early.ioID = 1;
  early.capDAC = true;
  IOCapabilityDescriptor later;
  later.ioID = 1;
  later.capADC = true;
  dialog->ConfigUpdate(port, 5,
                       Shared(IOSet({Port(2, {}), Port(1, {IOModeID::Output}), Port(0, {})})));
  dialog->ConfigUpdate(port, 5, Shared(CapabilitySet({early, later})));
  Settle();
  const auto checkedBoxes = [&] {
    std::set<std::string> checked;
    for (const XrcControl& box : layout::kCapabilityBoxes)
      if (Control<wxCheckBox>(box)->GetValue()) checked.insert(std::string(box.name));
    return checked;
  };
  // Two descriptors of port 2: the later one shows; nothing is asked for.
  ClickTool("Port 2");
  ChooseMode("Capabilities");
  EXPECT_EQ(checkedBoxes(), std::set<std::string>{"ioconfig_capabilities_adc"});
  Settle();
  const size_t sent = Sent();
  // Port 3 has none, so the choice offers no page but "Disabled"; put in by
  // hand, the page's loader runs: each load asks once, after the handler.
  ClickTool("Port 3");
  EXPECT_EQ(Modes(), Lines{"Disabled (Active)"});
  auto* modes = Control<wxChoice>(layout::kModeChoice);
  modes->Append("Capabilities");
  ChooseMode("Capabilities");
  EXPECT_EQ(checkedBoxes(), std::set<std::string>{});
  EXPECT_TRUE(SentSince(sent, AsksCapability).empty());  // posted, not sent yet
  ChooseMode("Capabilities");
  EXPECT_FALSE(Enabled(layout::kApply));
  Settle();
  auto requests = SentSince(sent, AsksCapability);
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& [node, set] : requests) {
    EXPECT_EQ(node, 5u);
    EXPECT_TRUE(set.GetIsRequest());
  }
  // Without a node the request goes to every node of the port.
  Control<wxChoice>(layout::kNode)->SetSelection(wxNOT_FOUND);
  ChooseMode("Capabilities");
  Settle();
  requests = SentSince(sent, AsksCapability);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].first, 0xffffu);
  EXPECT_EQ(checkedBoxes(), std::set<std::string>{});
}

TEST_F(IOConfigShell, StoreCollectsTheNodesResultsInTheBar) {
  StartIn(0);
  OpenNode();
  // The library asks again, on timers of its own, for what it asked while
  // the node was silent; a set answering it would refresh the page, whose
  // message would then replace the store results in the bar.
  gateway.SetSetRequestsUnanswered(true);
  Answering();
  const size_t heard = Heard(true);
  Click(layout::kStore);
  // The node acknowledges the store; the main window hands its answer on.
  AwaitHeard(true, heard + 1);
  const std::string saved = "Configuration successfully saved for: " + Name(5);
  EXPECT_EQ(InfoBarText(), saved);
  EXPECT_EQ(dialog->GetInfoIconFlags(), wxICON_INFORMATION);
  const uint8_t no = 0;
  const uint8_t yes = 1;
  const ServiceStoreConfigResponse failed(&no, 1);
  const ServiceStoreConfigResponse ok(&yes, 1);
  dialog->StoreConfigUpdate(port, 6, failed);
  EXPECT_EQ(InfoBarText(), saved + "\nFailed to save configuration for: " + Name(6));
  EXPECT_EQ(dialog->GetInfoIconFlags(), wxICON_ERROR);
  dialog->StoreConfigUpdate(port, 7, ok);
  EXPECT_EQ(InfoBarText(),
            saved + ", " + Name(7) + "\nFailed to save configuration for: " + Name(6));
  // Another port's answer is not this store's.
  dialog->StoreConfigUpdate("/dev/ttyOther", 8, ok);
  EXPECT_EQ(InfoBarText(),
            saved + ", " + Name(7) + "\nFailed to save configuration for: " + Name(6));
  // A page change keeps the results; "Hide" ends the collection.
  ClickTool("Port 2");
  EXPECT_NE(InfoBarText(), "(hidden)");
  ScreenshotDialog("io-config-default-store");
  wxCommandEvent hide(wxEVT_BUTTON, wxID_CLOSE);
  hide.SetEventObject(dialog->GetInfoBar());
  dialog->GetInfoBar()->FindWindow(wxID_CLOSE)->GetEventHandler()->ProcessEvent(hide);
  EXPECT_EQ(InfoBarText(), "(hidden)");
  dialog->StoreConfigUpdate(port, 5, ok);
  EXPECT_EQ(InfoBarText(), "(hidden)");
}

TEST_F(IOConfigShell, OutputAndInputCommandsReachTheNode) {
  StartIn(0);
  OpenNode();
  // The node answers commands, but no set the library asks again for on its
  // own timers: one would reload the port page and its toggle between steps.
  gateway.SetSetRequestsUnanswered(true);
  Answering();
  Taken();
  // Port 2 is configured for an output trigger: set high forces it, a
  // toggle then forces it low and names the level after it.
  ClickTool("Port 2");
  Click(layout::kOutputSetHigh);
  Click(layout::kOutputToggle);
  auto commands = IOCommandsAt(2);
  ASSERT_EQ(commands.size(), 2u);
  for (auto [i, high] : {std::pair{0, true}, {1, false}}) {
    const auto force =
        std::dynamic_pointer_cast<IOConfigTriggerOutputForceRequest>(commands[i].GetCommand());
    ASSERT_NE(force, nullptr) << i;
    EXPECT_EQ(force->ioID, 1);
    EXPECT_EQ(force->forceState, high);
  }
  EXPECT_EQ(Text(Control<wxButton>(layout::kOutputToggle)->GetLabel()), "Toggle (High)");
  EXPECT_TRUE(Enabled(layout::kOutputToggle));
  EXPECT_EQ(Taken(), (Lines{"3 Setting Output of " + Name(5) + " Port 2 High...",
                            "3 Setting Output of " + Name(5) + " Port 2 Low..."}));

  // The main window's Output Low menu forces its explicit port, whatever
  // tool is checked.
  ClickTool("Port 1");
  window->ForceOutput(false, 5, 1);
  commands = IOCommandsAt(3);
  const auto menuForce =
      std::dynamic_pointer_cast<IOConfigTriggerOutputForceRequest>(commands[2].GetCommand());
  ASSERT_NE(menuForce, nullptr);
  EXPECT_EQ(menuForce->ioID, 1);
  EXPECT_FALSE(menuForce->forceState);
  EXPECT_EQ(Taken(), Lines{"3 Setting Output of " + Name(5) + " Port 2 Low..."});

  // Port 1 has no output trigger: automatic mode writes the output, and the
  // toggle is disabled.
  Click(layout::kOutputToggle);
  commands = IOCommandsAt(4);
  const auto write =
      std::dynamic_pointer_cast<IOConfigOutputWriteRequest>(commands[3].GetCommand());
  ASSERT_NE(write, nullptr) << commands[3].ToString();
  EXPECT_EQ(write->ioID, 0);
  EXPECT_EQ(Text(Control<wxButton>(layout::kOutputToggle)->GetLabel()), "Toggle");
  EXPECT_FALSE(Enabled(layout::kOutputToggle));

  // The input read; the node's answer is sent as the node would.
  Click(layout::kInputRead);
  commands = IOCommandsAt(5);
  const auto read = std::dynamic_pointer_cast<IOConfigInputReadRequest>(commands[4].GetCommand());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ioID, 0);
  Taken();
  const std::vector<uint8_t> answer{6, 0xE5, 0x00, 0x05, 0x00, 0x01};
  const size_t heard = Heard(true);
  gateway.SendData(5, answer);
  AwaitHeard(true, heard + 1);
  const Lines lines = Taken();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "3 Input of " + Name(5) + " Port 1 is High."),
            lines.end())
      << testing::PrintToString(lines);
}

// A command reaches only a port the wire's 7 bits address, of a selected
// node: every other tool sends nothing and says so once. What the library
// was given is what its reports to the port's listeners show.
TEST_F(IOConfigShell, CommandsWithoutAnAddressablePortSendNothing) {
  StartIn(2);
  OpenNode();
  dialog->ConfigUpdate(port, 5,
                       Shared(IOSet({Port(127, {IOModeID::Output}), Port(255, {IOModeID::Output}),
                                     GatewaySync(false)})));
  Settle();
  ASSERT_EQ(Tools(), (Lines{"Port 128", "Port 256", "Common"}));
  Taken();
  struct Case {
    const char* what;
    std::function<void()> select;
  };
  const Case refused[] = {
      {"Port 256", [&] { ClickTool("Port 256"); }},
      {"Common", [&] { ClickTool("Common"); }},
      {"no node",
       [&] {
         ClickTool("Port 128");
         Control<wxChoice>(layout::kNode)->SetSelection(wxNOT_FOUND);
       }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    c.select();
    Click(layout::kOutputSetHigh);
    Click(layout::kInputRead);
    EXPECT_EQ(Taken(), (Lines{"1 No I/O port selected.", "1 No I/O port selected."}));
  }
  ChooseNode(5);
  // "No Ports": a node without port descriptors.
  dialog->ConfigUpdate(port, 5, Shared(IOSet({})));
  Settle();
  ASSERT_EQ(Tools(), Lines{"No Ports"});
  Click(layout::kOutputSetHigh);
  EXPECT_EQ(Taken(), Lines{"1 No I/O port selected."});

  // Port 128 is addressed: the first command the node gets.
  dialog->ConfigUpdate(port, 5, Shared(IOSet({Port(127, {IOModeID::Output})})));
  Settle();
  ClickTool("Port 128");
  Click(layout::kOutputSetHigh);
  const auto commands = IOCommandsSent();
  ASSERT_EQ(commands.size(), 1u);
  const auto write =
      std::dynamic_pointer_cast<IOConfigOutputWriteRequest>(commands[0].GetCommand());
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->ioID, 127);
  EXPECT_EQ(Taken(), Lines{"3 Setting Output of " + Name(5) + " Port 128 High..."});
}

TEST_F(IOConfigShell, NodesPortsAndClosingFollowTheReceivedSets) {
  StartIn(2);
  OpenNode();
  // A node-0 set is not kept, yet the node choice takes the node.
  auto* nodes = Control<wxChoice>(layout::kNode);
  const unsigned listed = nodes->GetCount();
  dialog->ConfigUpdate(port, 0, Shared(IOSet(NodeIO())));
  Settle();
  EXPECT_EQ(dialog->GetIOConfigurations().at(port).count(0), 0u);
  EXPECT_EQ(nodes->GetCount(), listed + 1);

  // Node 6 also has a port 2: it stays checked; node 7 has port 1 only.
  dialog->ConfigUpdate(port, 6, Shared(IOSet({Port(0, {}), Port(1, {IOModeID::ADC})})));
  dialog->ConfigUpdate(port, 7, Shared(IOSet({Port(0, {IOModeID::Sync})})));
  Settle();
  ClickTool("Port 2");
  ChooseNode(6);
  EXPECT_EQ(dialog->GetSelectedNodeID(), 6u);
  EXPECT_EQ(Tools(), (Lines{"Port 1", "Port 2"}));
  EXPECT_EQ(Text(dialog->GetSelectedPortLabel()), "Port 2");
  ChooseNode(7);
  EXPECT_EQ(Tools(), Lines{"Port 1"});
  EXPECT_EQ(Text(dialog->GetSelectedPortLabel()), "Port 1");
  // A node without port descriptors.
  dialog->ConfigUpdate(port, 7, Shared(IOSet({})));
  Settle();
  EXPECT_EQ(Tools(), Lines{"No Ports"});
  EXPECT_EQ(Text(Control<wxStaticText>(layout::kNoIOText)->GetLabel()), "No I/O ports detected.");
  EXPECT_FALSE(Enabled(layout::kStore));
  EXPECT_FALSE(Enabled(layout::kRestore));
  EXPECT_FALSE(Enabled(layout::kApply));

  // A capability handed over for node 5, then the port closes: the
  // configurations go, the capabilities stay.
  ChooseNode(5);
  dialog->ConfigUpdate(port, 5, Shared(CapabilitySet(NodeCapabilities())));
  Settle();
  ASSERT_EQ(dialog->GetIOCapabilities().at(port).count(5), 1u);
  const size_t closedBefore = ClosedIn(recorder->All());
  ASSERT_TRUE(ConnectionRemove(port.ToStdWstring()));
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    return ClosedIn(events) > closedBefore;
  }));
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
  EXPECT_EQ(dialog->GetIOConfigurations().count(port), 0u);
  EXPECT_EQ(dialog->GetIOCapabilities().at(port).count(5), 1u);
  EXPECT_EQ(Tools(), Lines{"No Ports"});
  EXPECT_FALSE(Enabled(layout::kRequest));
  EXPECT_FALSE(Enabled(layout::kStore));
}

TEST_F(IOConfigShell, AReplayTakesNoRequestStoreOrRestore) {
  StartIn(2);
  const wxString replay = "log:/tmp/recorded.vmlog";
  window->GetSettings().portStates[replay] = SensorConfigFrame::kPortStarted;
  window->SelectPort(PortInfo{replay, "", 7, 0}, true);
  Settle();
  dialog->ConfigUpdate(replay, 5, Shared(IOSet(NodeIO())));
  Settle();
  ASSERT_EQ(Tools(), (Lines{"Port 1", "Port 2", "Common"}));
  for (const wxString tool : {"Port 1", "Common"}) {
    ClickTool(tool);
    EXPECT_FALSE(Enabled(layout::kRequest)) << Text(tool);
    EXPECT_FALSE(Enabled(layout::kStore)) << Text(tool);
    EXPECT_FALSE(Enabled(layout::kRestore)) << Text(tool);
  }
}

// The pages follow the selected port even when the node choice keeps its
// node: here node 5 of port B is listed before the port's selection reaches
// the dialog, so the choice's rebuild selects node 5 again.
TEST_F(IOConfigShell, ThePagesFollowAPortChangeThatKeepsTheNode) {
  StartIn(0);
  const wxString a = "log:/tmp/a.vmlog";
  const wxString b = "log:/tmp/b.vmlog";
  for (const wxString& replay : {a, b})
    window->GetSettings().portStates[replay] = SensorConfigFrame::kPortStarted;
  window->SelectPort(PortInfo{a, "", 7, 0}, true);
  Settle();
  window->UpdateNodeList(a.ToStdWstring(), 5, false, false);
  dialog->ConfigUpdate(a, 5, Shared(IOSet({Port(0, {})})));
  Settle();
  ASSERT_EQ(dialog->GetSelectedNodeID(), 5u);
  ASSERT_EQ(Tools(), Lines{"Port 1"});
  // Port B's set is kept while A is shown.
  dialog->ConfigUpdate(b, 5, Shared(IOSet(NodeIO())));
  Settle();
  EXPECT_EQ(Tools(), Lines{"Port 1"});
  window->SelectPort(PortInfo{b, "", 7, 0}, true);
  window->UpdateNodeList(b.ToStdWstring(), 5, false, false);
  Settle();
  EXPECT_EQ(dialog->GetSelectedNodeID(), 5u);
  EXPECT_EQ(Tools(), (Lines{"Port 1", "Port 2"}));
  EXPECT_EQ(window->GetOutputPorts(), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 1}}));
  // The shown node goes: the pages go with it.
  window->UpdateNodeList(b.ToStdWstring(), 5, true, false);
  Settle();
  EXPECT_EQ(dialog->GetSelectedNodeID(), 0xffffu);
  EXPECT_EQ(Tools(), Lines{"No Ports"});
  EXPECT_EQ(Text(Control<wxStaticText>(layout::kNoIOText)->GetLabel()), "No node selected");
  EXPECT_EQ(dialog->GetIOConfigurations().at(b).count(5), 0u);
}

TEST_F(IOConfigShell, TheOutputToolbarBoxFollowsTheSetting) {
  StartIn(0);
  const bool before = window->GetSettings().toolbarShowIOButtons;
  EXPECT_EQ(Control<wxCheckBox>(layout::kOutputToolbar)->GetValue(), before);
  auto* box = Control<wxCheckBox>(layout::kOutputToolbar);
  box->SetValue(!before);
  wxCommandEvent toggled(wxEVT_CHECKBOX, box->GetId());
  toggled.SetEventObject(box);
  box->ProcessWindowEvent(toggled);
  Settle();
  // The main window flipped the setting and rebuilt its toolbar, which set
  // the box from it.
  EXPECT_EQ(window->GetSettings().toolbarShowIOButtons, !before);
  EXPECT_EQ(box->GetValue(), !before);
}

}  // namespace velmora::io_config_dialog_test
