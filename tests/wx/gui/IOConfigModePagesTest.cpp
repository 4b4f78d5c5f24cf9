// The digital I/O dialog's trigger and sync pages on the display: loaded from
// the simulated node's I/O set and capabilities over the serial link, their
// voltage and trigger controls following the port's capability, and read
// back for Apply, which the node receives.

#include <wx/combobox.h>

#include "data/command/ServiceCommands.h"

#include "wx/gui/IOConfigShell.h"

namespace velmora::io_config_mode_pages_test {

using namespace io_config_shell;

class IOModePagesShell : public IOConfigShell {
protected:
  void CheckWithoutCapability(bool expert);
};

const wxString kChangesTheOtherPort = wxString::FromUTF8(
    "This will also change voltage on the other I/O port!\n"
    "5V and 6.6V (or 3.3V 50\u03A9) cannot be used together.");

TEST_F(IOModePagesShell, TriggerAndSyncPagesLoadTheNodesSettings) {
  StartIn(0);
  OpenNode();
  // Port 1: an input with an edge trigger; a threshold the list lacked
  // joined it.
  ASSERT_EQ(Text(dialog->GetSelectedPortLabel()), "Port 1");
  EXPECT_EQ(SelectedMode(), "Trigger (Active)");
  EXPECT_EQ(Page(layout::kTriggerInOutBook), 0);
  auto* low = Control<wxComboBox>(layout::kInputLow);
  EXPECT_EQ(Text(low->GetValue()), "1234");
  EXPECT_NE(low->FindString("1234"), wxNOT_FOUND);
  EXPECT_EQ(Text(Control<wxComboBox>(layout::kInputHigh)->GetValue()), "0");
  EXPECT_TRUE(Control<wxCheckBox>(layout::kInputTriggerEnable)->GetValue());
  EXPECT_EQ(Items(layout::kInputTriggerType), Lines{"Edge"});
  EXPECT_EQ(Selected(layout::kInputTriggerType), "Edge");
  EXPECT_TRUE(Enabled(layout::kInputTriggerType));
  EXPECT_TRUE(Enabled(layout::kInputSendTimestamp));
  EXPECT_TRUE(Control<wxCheckBox>(layout::kInputSendTimestamp)->GetValue());
  // Default mode hides what the port cannot use.
  for (const XrcControl* hidden :
       {&layout::kInputStartLog, &layout::kInputHoldOff, &layout::kInputHoldOffText,
        &layout::kInputInvertPolarity, &layout::kInput50Ohm})
    EXPECT_FALSE(Shown(*hidden)) << hidden->name;
  EXPECT_TRUE(Shown(layout::kInputLow));
  EXPECT_TRUE(Enabled(layout::kApply));
  EXPECT_TRUE(Enabled(layout::kInputRead));
  EXPECT_FALSE(Enabled(layout::kOutputSetHigh));
  ScreenshotDialog("io-config-default-trigger-input");

  // Its output side: the default output's 5 V; 6.6 V would change port 2's
  // 5 V through the gateway sync.
  Direction(layout::kTriggerInOut, 1);
  EXPECT_EQ(Page(layout::kTriggerInOutBook), 1);
  EXPECT_EQ(Items(layout::kOutputVoltage), (Lines{"0.0 - 5.0", "0.0 - 6.6"}));
  EXPECT_EQ(Selected(layout::kOutputVoltage), "0.0 - 5.0");
  EXPECT_EQ(InfoBarText(), "(hidden)");
  EXPECT_TRUE(Enabled(layout::kApply));
  EXPECT_FALSE(Enabled(layout::kInputRead));
  EXPECT_FALSE(Enabled(layout::kOutputSetHigh));  // no output trigger on port 1
  Choose(layout::kOutputVoltage, "0.0 - 6.6");
  EXPECT_EQ(InfoBarText(), Text(kChangesTheOtherPort));
  EXPECT_EQ(dialog->GetInfoIconFlags(), wxICON_WARNING);
  ScreenshotDialog("io-config-default-voltage-warning");
  // 50 ohm: 6.6 V is not offered there, so the first 50-ohm range.
  Check(layout::kOutput50Ohm, true);
  EXPECT_EQ(Items(layout::kOutputVoltage), Lines{"0.0 - 5.0"});
  EXPECT_EQ(Selected(layout::kOutputVoltage), "0.0 - 5.0");
  EXPECT_EQ(InfoBarText(), "This will double the effective output voltage.");
  Check(layout::kOutput50Ohm, false);
  EXPECT_EQ(Items(layout::kOutputVoltage), (Lines{"0.0 - 5.0", "0.0 - 6.6"}));
  EXPECT_EQ(Selected(layout::kOutputVoltage), "0.0 - 5.0");
  EXPECT_EQ(InfoBarText(), "(hidden)");

  // Port 2: a 5 V output with a level trigger.
  ClickTool("Port 2");
  EXPECT_EQ(Page(layout::kTriggerInOutBook), 1);
  EXPECT_EQ(Selected(layout::kOutputVoltage), "0.0 - 5.0");
  EXPECT_EQ(Items(layout::kOutputTriggerType), (Lines{"Pulse", "Level"}));
  EXPECT_EQ(Selected(layout::kOutputTriggerType), "Level");
  EXPECT_TRUE(Enabled(layout::kOutputResetStopLog));
  EXPECT_FALSE(Enabled(layout::kOutputPulse));
  EXPECT_TRUE(Enabled(layout::kOutputSetHigh));
  EXPECT_TRUE(Enabled(layout::kOutputSetLow));
  Choose(layout::kOutputTriggerType, "Pulse");
  EXPECT_TRUE(Enabled(layout::kOutputPulse));
  EXPECT_FALSE(Enabled(layout::kOutputResetStopLog));
  // Its input side offers nothing the port can do: Apply follows the
  // direction shown.
  ASSERT_TRUE(Enabled(layout::kApply));
  Direction(layout::kTriggerInOut, 0);
  EXPECT_FALSE(Enabled(layout::kApply));
  EXPECT_EQ(InfoBarText(), kIOModeNotSupported);
  Direction(layout::kTriggerInOut, 1);
  EXPECT_TRUE(Enabled(layout::kApply));

  // Its sync page: the output direction it has, the output's fields only.
  ChooseMode("Sync");
  EXPECT_EQ(Page(layout::kModeBook), static_cast<int>(IOModePage::Sync));
  EXPECT_EQ(Control<wxRadioBox>(layout::kSyncInOut)->GetSelection(), 1);
  EXPECT_EQ(Page(layout::kSyncInOutBook), 1);
  EXPECT_TRUE(Enabled(layout::kSyncOutFreq));
  EXPECT_FALSE(Shown(layout::kSyncInFreq));
  EXPECT_EQ(Text(Control<wxComboBox>(layout::kSyncOutFreq)->GetValue()), "0");
  EXPECT_EQ(Selected(layout::kSyncOutVoltage), "0.0 - 5.0");
  EXPECT_TRUE(Enabled(layout::kApply));
  ScreenshotDialog("io-config-default-sync");
}

// A port that reported no modes: the pages show the library's defaults.
TEST_F(IOModePagesShell, APortWithoutModesShowsTheDefaults) {
  StartIn(0);
  OpenNode();
  IOCapabilityDescriptor capability;
  capability.ioID = 2;
  capability.capInputLowThreshold = capability.capSyncOutput = true;
  capability.capOutput3v3 = capability.capOutput6v6 = true;
  dialog->ConfigUpdate(port, 5, Shared(IOSet({Port(2, {})})));
  dialog->ConfigUpdate(port, 5, Shared(CapabilitySet({capability})));
  Settle();
  ASSERT_EQ(Text(dialog->GetSelectedPortLabel()), "Port 3");
  ChooseMode("Trigger");
  Direction(layout::kTriggerInOut, 0);
  EXPECT_EQ(Text(Control<wxComboBox>(layout::kInputLow)->GetValue()), "0");
  EXPECT_EQ(Text(Control<wxComboBox>(layout::kInputHigh)->GetValue()), "0");
  EXPECT_FALSE(Control<wxCheckBox>(layout::kInputTriggerEnable)->GetValue());
  for (const XrcControl* action :
       {&layout::kInputStartLog, &layout::kInputStopLog, &layout::kInputResetFrame})
    EXPECT_FALSE(Control<wxCheckBox>(*action)->GetValue()) << action->name;
  EXPECT_TRUE(Control<wxCheckBox>(layout::kInputSendTimestamp)->GetValue());
  // The default output's 5 V, put before the ranges the port offers.
  Direction(layout::kTriggerInOut, 1);
  EXPECT_EQ(Items(layout::kOutputVoltage), (Lines{"0.0 - 5.0", "0.0 - 3.3", "0.0 - 6.6"}));
  EXPECT_EQ(Selected(layout::kOutputVoltage), "0.0 - 5.0");
  EXPECT_TRUE(Enabled(layout::kOutputVoltage));
  // The sync page takes the output direction.
  Direction(layout::kSyncInOut, 0);
  ChooseMode("Sync");
  EXPECT_EQ(Control<wxRadioBox>(layout::kSyncInOut)->GetSelection(), 1);
  EXPECT_EQ(Page(layout::kSyncInOutBook), 1);
  EXPECT_TRUE(Enabled(layout::kApply));
}

// Switching the 50-ohm termination off hides the bar, but collected store
// results stay, replaced only by a warning the new range gives.
TEST_F(IOModePagesShell, TerminationOffKeepsStoreResultsUnlessItWarns) {
  StartIn(0);
  OpenNode();
  Direction(layout::kTriggerInOut, 1);
  Click(layout::kStore);  // collects; the silent node answers nothing
  const uint8_t yes = 1;
  dialog->StoreConfigUpdate(port, 5, ServiceStoreConfigResponse(&yes, 1));
  const std::string saved = "Configuration successfully saved for: " + Name(5);
  ASSERT_EQ(InfoBarText(), saved);
  Check(layout::kOutput50Ohm, false);
  EXPECT_EQ(InfoBarText(), saved);
  // 6.6 V at high impedance warns against port 2's 5 V: the warning shows.
  Choose(layout::kOutputVoltage, "0.0 - 6.6");
  EXPECT_EQ(InfoBarText(), Text(kChangesTheOtherPort));
  Check(layout::kOutput50Ohm, false);
  EXPECT_EQ(InfoBarText(), Text(kChangesTheOtherPort));
  // Without results the termination's change hides the bar.
  wxCommandEvent hide(wxEVT_BUTTON, wxID_CLOSE);
  dialog->OnInfoBarHide(hide);
  Choose(layout::kOutputVoltage, "0.0 - 5.0");
  Check(layout::kOutput50Ohm, true);
  EXPECT_EQ(InfoBarText(), "This will double the effective output voltage.");
  Check(layout::kOutput50Ohm, false);
  EXPECT_EQ(InfoBarText(), "(hidden)");
}

void IOModePagesShell::CheckWithoutCapability(bool expert) {
  StartIn(expert ? 2 : 0);
  OpenNode();
  dialog->ConfigUpdate(port, 5, Shared(IOSet({Port(2, {}), Port(1, {IOModeID::Output})})));
  Settle();
  ClickTool("Port 3");
  // Nothing offered but "Disabled"; both trigger sides refuse.
  EXPECT_EQ(Modes()[0], "Disabled (Active)");
  Direction(layout::kTriggerInOut, 0);
  EXPECT_EQ(InfoBarText(), kIOModeNotSupported);
  EXPECT_EQ(dialog->GetInfoIconFlags(), wxICON_WARNING);
  for (const XrcControl* gated : {&layout::kInputInvertPolarity, &layout::kInputLow,
                                  &layout::kInputTriggerEnable, &layout::kInputTriggerType}) {
    EXPECT_FALSE(Enabled(*gated)) << gated->name;
    EXPECT_EQ(Shown(*gated), expert) << gated->name;
  }
  EXPECT_TRUE(Items(layout::kInputTriggerType).empty());
  Direction(layout::kTriggerInOut, 1);
  EXPECT_EQ(InfoBarText(), kIOModeNotSupported);
  // The voltage choice holds the node's own range alone, disabled.
  EXPECT_EQ(Items(layout::kOutputVoltage), Lines{"0.0 - 5.0"});
  EXPECT_FALSE(Enabled(layout::kOutputVoltage));
  EXPECT_EQ(Shown(layout::kOutputVoltage), expert);
  EXPECT_FALSE(Enabled(layout::kOutputTriggerEnable));
  EXPECT_EQ(Shown(layout::kOutputResetText), expert);
  // The sync page's output, likewise.
  Direction(layout::kSyncInOut, 1);
  EXPECT_EQ(InfoBarText(), kIOModeNotSupported);
  EXPECT_FALSE(Enabled(layout::kSyncOutFreq));
  EXPECT_EQ(Shown(layout::kSyncOutFreq), expert);
}

TEST_F(IOModePagesShell, WithoutCapabilityDefaultModeHidesTheControls) {
  CheckWithoutCapability(false);
  ScreenshotDialog("io-config-default-no-capability");
}

TEST_F(IOModePagesShell, WithoutCapabilityExpertModeShowsThemDisabled) {
  CheckWithoutCapability(true);
  ScreenshotDialog("io-config-expert-no-capability");
}

TEST_F(IOModePagesShell, AnInvalidFieldTurnsRedWithItsLine) {
  StartIn(2);
  OpenNode();
  ASSERT_EQ(SelectedMode(), "Trigger (Active)");
  ASSERT_EQ(Page(layout::kTriggerInOutBook), 0);
  const size_t sent = Sent();
  Control<wxComboBox>(layout::kInputLow)->SetValue("32768");
  Click(layout::kApply);
  EXPECT_EQ(InfoBarText(), "Invalid low threshold.");
  EXPECT_EQ(dialog->GetInfoIconFlags(), wxICON_ERROR);
  EXPECT_TRUE(Red(layout::kInputLow));
  EXPECT_FALSE(Red(layout::kInputHigh));
  ScreenshotDialog("io-config-expert-invalid-threshold");
  // A hold-off that is no number on the node (NaN) is refused; the
  // corrected threshold is not marked any more.
  Control<wxComboBox>(layout::kInputLow)->SetValue("-32768");
  Control<wxComboBox>(layout::kInputHoldOff)->SetValue("nan");
  Click(layout::kApply);
  EXPECT_EQ(InfoBarText(), "Invalid hold-off time.");
  EXPECT_FALSE(Red(layout::kInputLow));
  EXPECT_TRUE(Red(layout::kInputHoldOff));
  EXPECT_TRUE(Prompts().empty());  // nothing was asked, nothing to send
  // Valid: the question comes and, answered No, nothing is sent.
  Control<wxComboBox>(layout::kInputHoldOff)->SetValue("0.5");
  Prompter::SetScript([](const wxString&, const wxString&, long) { return wxNO; });
  Click(layout::kApply);
  EXPECT_EQ(InfoBarText(), "(hidden)");
  EXPECT_FALSE(Red(layout::kInputHoldOff));
  EXPECT_TRUE(SentSince(sent, IsWritten).empty());
}

TEST_F(IOModePagesShell, AValidTriggerOutputReachesTheNodeAfterYes) {
  StartIn(0);
  OpenNode();
  // The node hears what waited while it was silent before the page is
  // edited: no set answering the library's own timed requests reloads it.
  gateway.SetSetRequestsUnanswered(true);
  Answering();
  Taken();
  ClickTool("Port 2");
  Choose(layout::kOutputTriggerType, "Pulse");
  Control<wxComboBox>(layout::kOutputPulse)->SetValue("0.002");
  Check(layout::kOutputStartLog, false);
  Click(layout::kApply);
  EXPECT_EQ(Prompts(),
            (std::vector<wxString>{wxString::FromUTF8(
                "Are you sure you want to send the I/O configuration to " + Name(5) + "?")}));
  ASSERT_TRUE(gateway.WaitFor([](const test::SimulatedGateway::State& state) {
    const auto it = state.configsWritten.find(5);
    return it != state.configsWritten.end() && !it->second.empty();
  }));
  const auto written = gateway.Snapshot().configsWritten.at(5);
  ASSERT_EQ(written.size(), 1u);
  const auto io = std::dynamic_pointer_cast<IOConfiguration>(
      written[0].GetOtherAxisConfig(1).specificSensorSettings);
  ASSERT_NE(io, nullptr);
  ASSERT_EQ(io->ioConfigs.size(), 2u);
  const auto* port2 =
      dynamic_cast<const IOConfigurationDescriptorSpecific*>(io->ioConfigs[0].get());
  ASSERT_NE(port2, nullptr);
  EXPECT_EQ(port2->ioID, 1);
  ASSERT_EQ(port2->ioSpecificDescriptors.size(), 2u);
  const auto* output =
      dynamic_cast<const IOModeDescriptorOutput*>(port2->ioSpecificDescriptors[0].get());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->lowLevelVoltage, 0);
  EXPECT_EQ(output->highlevelVoltage, 5000);
  EXPECT_TRUE(output->setLowLevelVoltage && output->setHighLevelVoltage);
  const auto* trigger =
      dynamic_cast<const IOModeDescriptorTriggerOutput*>(port2->ioSpecificDescriptors[1].get());
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->triggerType, 0u);
  EXPECT_FLOAT_EQ(trigger->pulseDuration, 0.002f);
  EXPECT_FALSE(trigger->startLogging);
  const auto* common = dynamic_cast<const IOConfigurationDescriptorCommon*>(io->ioConfigs[1].get());
  ASSERT_NE(common, nullptr);
  const auto* sync =
      dynamic_cast<const IOCommonDescriptorAdvGWSync*>(common->ioCommonDescriptor.get());
  ASSERT_NE(sync, nullptr);
  EXPECT_FALSE(sync->select6v6Over5v);
  EXPECT_EQ(Taken(), (Lines{"3 Sending configuration to " + Name(5) + ".",
                            "3 I/O Configuration sent successfully."}));
}

}  // namespace velmora::io_config_mode_pages_test
