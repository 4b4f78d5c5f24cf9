// The expert sensor dialog on the display, made by the main window in expert
// mode from the program's layout. The pages' own operations come with the
// pages: here each page operation the dialog runs is journalled.

#include "wx/NodeDialogHelpers.h"
#include "wx/gui/SensorConfigExpertShell.h"

namespace velmora::sensor_config_expert_dialog_test {

using namespace sensor_config_expert_shell;

TEST_F(SensorConfigExpertShell, TheRegistryMakesTheExpertDialogInExpertMode) {
  // The program's own creator for this start.
  VelmoraStudio::SetDialogCreator<SensorConfigDialog>(ProgramCreator());
  const auto staged = gui_shell_fixture::StagedResources();
  MakeResources(&staged, nullptr);
  ASSERT_TRUE(Start({L"-n", L"-m", L"2"}));
  auto& made = Window()->GetSensorConfigDialog();
  ASSERT_NE(dynamic_cast<SensorConfigExpertDialog*>(made.get()), nullptr);
  EXPECT_EQ(dynamic_cast<JournalledExpertDialog*>(made.get()), nullptr);
  EXPECT_FALSE(dynamic_cast<SensorConfigExpertDialog*>(made.get())->IsConstructing());
  // The window keeps the one it made.
  EXPECT_EQ(Window()->GetSensorConfigDialog().get(), made.get());
}

TEST_F(SensorConfigExpertShell, ConstructionLaysOutTwentyOnePagesTheNodeListAndItsMenu) {
  StartExpert();
  EXPECT_FALSE(dialog->IsConstructing());
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  ASSERT_EQ(Book()->GetPageCount(), 21u);
  EXPECT_EQ(Book()->GetPage(0)->GetName(), "panel");
  const char* panels[] = {"GlobalPanel",
                          "RadioPanel",
                          "AccelPanel",
                          "CompassPanel",
                          "GyroPanel",
                          "AnalogPanel",
                          "IEPEPanel",
                          "LoggingPanel",
                          "RTCPanel",
                          "IMAPanel",
                          "CorrelationPanel",
                          "ADCPanel",
                          "StatusPanel",
                          "PressurePanel",
                          "TemperaturePanel",
                          "CustomPanel",
                          "GNSSPanel",
                          "ZuvoDAQPanel",
                          "PowerManagementPanel",
                          "SchedulerPanel"};
  for (size_t page = 1; page < 21; ++page) {
    EXPECT_EQ(Book()->GetPage(page)->GetName(), panels[page - 1]) << page;
    EXPECT_EQ(Book()->GetPageText(page), "") << page;
  }
  // The last page stays selected until a node or an item chooses another.
  EXPECT_EQ(Book()->GetSelection(), 20);
  // The analog page's image is the drawn front end.
  auto* image = Control<wxStaticBitmap>("sensor_settings_analog_image");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetBitmap().GetSize(), wxSize(400, 105));

  // Broadcast off, every row's box usable.
  auto* broadcast = Control<wxCheckBox>("sensor_settings_node_list_broadcast");
  EXPECT_FALSE(broadcast->GetValue());
  ASSERT_NE(dialog->GetNodeList(), nullptr);
  EXPECT_EQ(dialog->GetNodeList()->GetParent()->GetId(),
            wxXmlResource::GetXRCID("sensor_settings_node_list_panel"));
  // The info bar holds the bottom placeholder's place (the setting is off).
  wxSizer* top = dialog->GetSizer();
  EXPECT_EQ(top->GetItem(top->GetItemCount() - 1)->GetWindow(), dialog->GetInfoBar());

  wxMenu& menu = dialog->NodeMenu();
  Lines items;
  for (const wxMenuItem* item : menu.GetMenuItems())
    items.push_back(Text(item->GetItemLabelText()));
  EXPECT_EQ(items,
            (Lines{"Request selected config", "Apply selected config", "Request default config",
                   "Apply default config", "Request all configs"}));

  // The store countdown's text.
  dialog->SetStoreConfigMessage("Storing settings permanently in 5s...");
  EXPECT_EQ(Control<wxStaticText>("sensor_settings_autostore_message")->GetLabel(),
            "Storing settings permanently in 5s...");
  dialog->StoreConfigUpdate("/dev/none", 5, false);
  EXPECT_EQ(Control<wxStaticText>("sensor_settings_autostore_message")->GetLabel(),
            "Storing settings permanently in 5s...");
  EXPECT_TRUE(dialog->journal.empty());
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertShell, TheInfoBarGoesWhereTheSettingSays) {
  StartExpert();
  window->GetSettings().infobarOnTop = true;
  auto onTop = std::make_unique<JournalledExpertDialog>(window);
  EXPECT_EQ(onTop->GetSizer()->GetItem(size_t{0})->GetWindow(), onTop->GetInfoBar());
  EXPECT_EQ(onTop->FindWindow(wxXmlResource::GetXRCID("sensor_settings_infobar_placeholder_top")),
            nullptr);
  EXPECT_NE(
      onTop->FindWindow(wxXmlResource::GetXRCID("sensor_settings_infobar_placeholder_bottom")),
      nullptr);
  onTop->ShowInfoMessage("Shown at the top.", wxICON_INFORMATION);
  EXPECT_TRUE(onTop->GetInfoBar()->IsShown());
  window->GetSettings().infobarOnTop = false;
  auto below = std::make_unique<JournalledExpertDialog>(window);
  wxSizer* sizer = below->GetSizer();
  EXPECT_EQ(sizer->GetItem(sizer->GetItemCount() - 1)->GetWindow(), below->GetInfoBar());
  EXPECT_EQ(
      below->FindWindow(wxXmlResource::GetXRCID("sensor_settings_infobar_placeholder_bottom")),
      nullptr);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertShell, ALayoutWithoutTheAnalogImageLeavesAnInertDialog) {
  const auto resources =
      gui_shell_fixture::WithReplacedText(gui_shell_fixture::StagedResources(), "ConfigExpert.xrc",
                                          "sensor_settings_analog_image", "analog_picture");
  StartExpert(&resources);
  Settle();
  EXPECT_EQ(statuses, Lines{"4 SensorConfig: Constructor resource unavailable"});
  EXPECT_TRUE(dialog->IsConstructing());
  EXPECT_EQ(dialog->GetNodeList(), nullptr);
  EXPECT_EQ(dialog->GetInfoBar(), nullptr);
  // Nothing is bound: Close leaves the dialog up; the handlers do nothing.
  dialog->Show();
  auto* close = Control<wxButton>("sensor_settings_close");
  wxCommandEvent click(wxEVT_BUTTON, close->GetId());
  click.SetEventObject(close);
  close->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(dialog->IsShown());
  dialog->SimulateNodeListClick(999);
  dialog->SimulateTreeSelect(999);
  Settle();
  EXPECT_FALSE(Tree()->GetRootItem().IsOk());
  EXPECT_EQ(statuses, Lines{"4 SensorConfig: Constructor resource unavailable"});
  dialog->Hide();
}

TEST_F(SensorConfigExpertShell, ALayoutWithoutAPagePanelStopsTheSameWay) {
  const auto resources =
      gui_shell_fixture::WithReplacedText(gui_shell_fixture::StagedResources(), "ConfigExpert.xrc",
                                          "name=\"SchedulerPanel\"", "name=\"TimetablePanel\"");
  StartExpert(&resources);
  Settle();
  EXPECT_EQ(statuses, Lines{"4 SensorConfig: Constructor resource unavailable"});
  EXPECT_TRUE(dialog->IsConstructing());
}

TEST_F(SensorConfigExpertShell, TheBroadcastBoxGreysTheNodeChecksOut) {
  StartExpert();
  OpenNodes();
  wxCheckedListCtrl* list = dialog->GetNodeList();
  auto* box = Control<wxCheckBox>("sensor_settings_node_list_broadcast");
  const auto enabledRows = [&] {
    int rows = 0;
    for (long row = 0; row < list->GetItemCount(); ++row) rows += list->IsItemEnabled(row);
    return rows;
  };
  EXPECT_EQ(enabledRows(), 2);
  // The user's click.
  box->SetValue(true);
  wxCommandEvent checked(wxEVT_CHECKBOX, box->GetId());
  checked.SetInt(1);
  checked.SetEventObject(box);
  box->GetEventHandler()->ProcessEvent(checked);
  EXPECT_EQ(enabledRows(), 0);
  // A synthetic event moves the box itself.
  wxCommandEvent cleared;
  cleared.SetInt(0);
  dialog->OnCheckBroadcast(cleared);
  EXPECT_FALSE(box->GetValue());
  EXPECT_EQ(enabledRows(), 2);
  wxCommandEvent set;
  set.SetInt(1);
  dialog->OnCheckBroadcast(set);
  EXPECT_TRUE(box->GetValue());
  EXPECT_EQ(enabledRows(), 0);
}

TEST_F(SensorConfigExpertShell, ANodesReceivedSetBuildsItsTreeAndFillsItsPage) {
  StartExpert();
  dialog->Show();
  OpenNodes();
  EXPECT_EQ(dialog->GetTitle(), "Sensor Settings (" + port + ")");
  EXPECT_TRUE(Enabled("sensor_settings_node_list_request_all"));
  dialog->journal.clear();

  // The node the list selected first shows its tree; its first item's page
  // is filled from the node's set.
  ASSERT_TRUE(dialog->SelectNode(5));
  EXPECT_EQ(Taken(), Lines{"UseGlobalConfig 100"});  // once
  EXPECT_EQ(TreeLines(),
            (Lines{"Global", "Radio", "Sensors", "  Accelerometer", "Custom Channels"}));
  EXPECT_EQ(Selected(), "Global");
  EXPECT_EQ(Book()->GetSelection(), 1);
  EXPECT_TRUE(Enabled("sensor_settings_apply"));
  EXPECT_TRUE(Enabled("sensor_settings_node_list_request"));
  EXPECT_TRUE(dialog->IsConfigSelected(ConfigType::GlobalSamplingConfig));
  EXPECT_FALSE(dialog->IsConfigSelected(ConfigType::RadioConfig));
  EXPECT_EQ(dialog->Store().ShownNode(port), 5u);

  // A tree item: its page at once, filled on the next turn, no rebuild.
  ClickItem("Accelerometer");
  EXPECT_EQ(Book()->GetSelection(), 3);
  EXPECT_TRUE(dialog->journal.empty());
  EXPECT_EQ(Taken(), Lines{"UseAccelConfig"});
  EXPECT_EQ(Selected(), "Accelerometer");

  // The node shown again: nothing; another node: its tree and page.
  ClickNode(5);
  EXPECT_EQ(Taken(), Lines{});
  ClickNode(6);
  EXPECT_EQ(TreeLines(), (Lines{"Flash Logging", "Status", "Custom Channels"}));
  EXPECT_EQ(Selected(), "Flash Logging");
  EXPECT_EQ(Taken(), Lines{"UseLoggingConfig"});
  EXPECT_EQ(Book()->GetSelection(), 8);
  EXPECT_EQ(dialog->Store().ShownNode(port), 6u);

  // "Custom Channels" concerns no type.
  ClickItem("Custom Channels");
  Taken();
  for (uint32_t t = 0; t < kConfigTypeCount; ++t)
    EXPECT_FALSE(dialog->IsConfigSelected(static_cast<ConfigType>(t))) << t;

  // Back to node 5, which has no status: its first item, told once the
  // rebuild is over.
  ClickItem("Status");
  EXPECT_EQ(Taken(), Lines{"UseStatusConfig"});
  ClickNode(5);
  EXPECT_EQ(Selected(), "Global");
  EXPECT_EQ(Taken(), Lines{"UseGlobalConfig 100"});
  EXPECT_EQ(Book()->GetSelection(), 1);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  Screenshot("sensor-config-expert-global");
}

TEST_F(SensorConfigExpertShell, NewsOfAnotherNodeLeavesTheShownNodeAndARelistShowsTheListsChoice) {
  StartExpert();
  dialog->Show();
  OpenNodes();
  ASSERT_TRUE(dialog->SelectNode(5));
  Taken();
  const Lines motionTree{"Global", "Radio", "Sensors", "  Accelerometer", "Custom Channels"};
  ASSERT_EQ(TreeLines(), motionTree);

  // What reaches the dialog about node 6 while node 5 is shown: its row is
  // refreshed, re-sorted, its set arrives. The list re-sorts each time.
  const std::pair<const char*, std::function<void()>> news[] = {
      {"row refreshed", [&] { dialog->UpdateNodeID(6, false); }},
      {"node seen", [&] { dialog->NodeUpdate(port, 6, false); }},
      {"set received",
       [&] { dialog->ConfigUpdate(port, 6, std::make_shared<VelmoraConfig>(kStatusNodeText)); }},
      {"check marks kept", [&] { dialog->UpdateNodeID(0xffff, false); }},
  };
  for (const auto& [what, deliver] : news) {
    deliver();
    EXPECT_EQ(TreeLines(), motionTree) << what;
    EXPECT_EQ(Selected(), "Global") << what;
    EXPECT_EQ(Book()->GetSelection(), 1) << what;
    EXPECT_TRUE(Enabled("sensor_settings_apply")) << what;
    EXPECT_EQ(dialog->Store().ShownNode(port), 5u) << what;
    EXPECT_EQ(Taken(), Lines{}) << what;
    EXPECT_EQ(TreeLines(), motionTree) << what << ", queued calls run";
  }

  // The port's node set rebuilt (as the main window's Clear does): the list
  // empties, and the nodes come back as they answer, node 6 first. The list
  // selects the first row it gets; the dialog shows that node as it shows
  // a user's choice.
  window->ClearPortNodes(port.ToStdWstring(), false);
  Settle();
  ASSERT_EQ(dialog->GetNodeList()->GetItemCount(), 0);
  Taken();
  window->UpdateNodeList(port.ToStdWstring(), 6, false, false);
  window->UpdateNodeList(port.ToStdWstring(), 5, false, false);
  Settle();
  ASSERT_EQ(dialog->GetNodeList()->GetItemCount(), 2);
  uint32_t chosen = 0;
  ASSERT_TRUE(dialog->GetSelectedNode(chosen));
  EXPECT_EQ(chosen, 6u);
  EXPECT_EQ(TreeLines(), (Lines{"Flash Logging", "Status", "Custom Channels"}));
  EXPECT_EQ(Selected(), "Flash Logging");
  EXPECT_EQ(Taken(), Lines{"UseLoggingConfig"});
  EXPECT_EQ(Book()->GetSelection(), 8);
  EXPECT_TRUE(Enabled("sensor_settings_apply"));
  EXPECT_EQ(dialog->Store().ShownNode(port), 6u);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertShell, ANodeWithoutConfigurationShowsNothing) {
  StartExpert();
  dialog->Show();
  OpenNodes();
  ASSERT_TRUE(dialog->SelectNode(5));
  Taken();
  dialog->Store().Current(port).erase(6);
  const size_t before = DiagnosticsLines().size();
  ClickNode(6);
  Settle();
  EXPECT_EQ(TreeLines(), Lines{});
  EXPECT_EQ(Book()->GetSelection(), 0);
  EXPECT_FALSE(Enabled("sensor_settings_apply"));
  EXPECT_FALSE(Enabled("sensor_settings_node_list_request"));
  EXPECT_EQ(dialog->Store().ShownNode(port), 0u);
  EXPECT_EQ(Taken(), Lines{});
  const auto lines = DiagnosticsLines();
  const auto missing = std::count_if(
      lines.begin() + static_cast<long>(before), lines.end(), [](const std::string& line) {
        return line.find(
                   "SensorConfig: OnNodeListClicked nodeID=6 "
                   "does not (yet) have config!") != std::string::npos;
      });
  // The list may report the focus of the row it was told to focus once more
  // (the generic list on its own); each report logs the line again.
  EXPECT_GE(missing, 1);
}

TEST_F(SensorConfigExpertShell, AReceivedSetRefreshesTheShownPageAndAVersionReplyTheGlobalPage) {
  StartExpert();
  dialog->Show();
  OpenNodes();
  ASSERT_TRUE(dialog->SelectNode(5));
  Taken();

  // A set of the selected item's type refills the page from the merged set.
  VelmoraConfig faster(
      L"VelmoraConfig --isRequest=false --config=\"GlobalSamplingConfig --freq=400\"");
  dialog->ConfigUpdate(port, 5, std::make_shared<VelmoraConfig>(faster));
  const Lines refill{
      Line("UseGlobalConfig ", dialog->Store().Current(port)[5].GetGlobalSamplingConfig().freq)};
  EXPECT_EQ(Taken(), refill);
  // An empty one is nothing.
  dialog->ConfigUpdate(port, 5, nullptr);
  EXPECT_EQ(Taken(), Lines{});

  // A version reply of the shown node refills "Global" at once...
  auto version = std::make_shared<ServiceResponseGetVersion>();
  dialog->OnCommandUpdate(port, 5, version);
  EXPECT_EQ(dialog->journal, refill);
  Taken();
  // ...but not another node's, another port's, a serial number or another item.
  dialog->OnCommandUpdate(port, 6, version);
  dialog->OnCommandUpdate("/dev/other", 5, version);
  dialog->OnCommandUpdate(port, 5, std::make_shared<ServiceResponseGetSerialNr>());
  dialog->OnCommandUpdate(port, 5, nullptr);
  ClickItem("Radio");
  EXPECT_EQ(Taken(), Lines{"UseRadioConfig"});
  dialog->OnCommandUpdate(port, 5, version);
  EXPECT_EQ(Taken(), Lines{});
}

TEST_F(SensorConfigExpertShell, AReplayPortShowsItsNameAndNothingCanBeSent) {
  StartExpert();
  dialog->Show();
  const wxString replay = "log:/data/walk.vmlog";
  window->SelectPort(PortInfo{replay, "", 7, 0}, true);
  Settle();
  dialog->ConfigUpdate(replay, 3, std::make_shared<VelmoraConfig>(kMotionNodeText));
  window->UpdateNodeList(replay.ToStdWstring(), 3, false, false);
  // The list selects its first row: the node is shown as if chosen.
  EXPECT_EQ(Taken(), Lines{"UseGlobalConfig 100"});
  EXPECT_EQ(dialog->GetTitle(), "Sensor Settings (/data/walk.vmlog)");
  EXPECT_FALSE(Enabled("sensor_settings_node_list_request_all"));
  ASSERT_TRUE(dialog->SelectNode(3));
  EXPECT_EQ(Taken(), Lines{"UseGlobalConfig 100"});
  EXPECT_EQ(Book()->GetSelection(), 1);
  EXPECT_FALSE(Book()->IsEnabled());
  EXPECT_FALSE(Enabled("sensor_settings_apply"));
  EXPECT_FALSE(Enabled("sensor_settings_node_list_request"));
  ClickItem("Accelerometer");
  EXPECT_EQ(Taken(), Lines{"UseAccelConfig"});
  EXPECT_FALSE(Book()->IsEnabled());
  EXPECT_FALSE(Enabled("sensor_settings_apply"));
}

TEST_F(SensorConfigExpertShell, TheNodeListsMenusAddressTheNodeOrEveryNode) {
  StartExpert();
  OpenNodes();
  ASSERT_TRUE(dialog->SelectNode(6));
  Taken();
  // What "Request all configs" sends: every type, asked for.
  VelmoraConfig everything;
  for (uint32_t t = 0; t < kConfigTypeCount; ++t)
    everything.AddConfig(static_cast<ConfigType>(t), -1, AxisConfigDescriptorType::Configuration);
  everything.SetIsRequest(true);
  const auto sentTo = [&](uint32_t node) {
    test::DrainIoThread(AsyncThread::Listen);
    const auto events = recorder->All();
    return std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == test::RecordingListener::Kind::SendConfig && e.node == node && e.config &&
             e.config->GetBytes() == everything.GetBytes();
    });
  };
  Lines seen;
  dialog->SetPopupRunner([&](wxWindow& owner, wxMenu& menu) {
    seen.push_back(Line(Text(menu.GetTitle()), " ", dialog->IsBroadcastPopup()));
    // "Request all configs" chosen.
    const wxMenuItem* all = menu.FindItemByPosition(menu.GetMenuItemCount() - 1);
    wxCommandEvent chosen(wxEVT_MENU, all->GetId());
    chosen.SetEventObject(&menu);
    owner.GetEventHandler()->ProcessEvent(chosen);
  });
  wxCheckedListCtrl* list = dialog->GetNodeList();
  const auto everyBefore = sentTo(0xffff);
  const auto sixBefore = sentTo(6);

  wxListEvent column(wxEVT_LIST_COL_RIGHT_CLICK, list->GetId());
  column.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(column);
  EXPECT_EQ(seen, Lines{"Broadcast options 1"});
  EXPECT_FALSE(dialog->IsBroadcastPopup());
  EXPECT_EQ(sentTo(0xffff), everyBefore + 1);
  EXPECT_EQ(sentTo(6), sixBefore);

  wxListEvent row(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
  row.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(row);
  EXPECT_EQ(seen, (Lines{"Broadcast options 1", "Selected Node Options 0"}));
  EXPECT_EQ(sentTo(6), sixBefore + 1);
  EXPECT_EQ(sentTo(0xffff), everyBefore + 1);

  // The Request-all button asks every node.
  auto* all = Control<wxButton>("sensor_settings_node_list_request_all");
  wxCommandEvent click(wxEVT_BUTTON, all->GetId());
  click.SetEventObject(all);
  all->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(sentTo(0xffff), everyBefore + 2);
  EXPECT_EQ(sentTo(6), sixBefore + 1);
}

TEST_F(SensorConfigExpertShell, TheFirstShowFitsTheDialogOnce) {
  StartExpert();
  dialog->Show();
  Settle();
  // Fitted to its content, as tall as the screen lets it be: its tallest
  // page scrolls.
  const wxSize fitted = dialog->GetSize();
  EXPECT_EQ(fitted.x, dialog->GetBestSize().x);
  EXPECT_EQ(fitted.y, LargestOpeningSize(dialog).y);
  const wxSize larger = fitted + wxSize(120, 80);
  dialog->SetSize(larger);
  dialog->Hide();
  dialog->Show();
  Settle();
  EXPECT_EQ(dialog->GetSize(), larger);
  dialog->Hide();
}

}  // namespace velmora::sensor_config_expert_dialog_test
