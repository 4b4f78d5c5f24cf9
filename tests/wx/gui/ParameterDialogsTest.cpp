// The two parameter dialogs on the display, from the program's layouts
// (expert mode, so the dead-reckoning one is loaded too), against the
// library's own dead-reckoning defaults and orientation filters: what the
// fields show, which texts turn them red and disable Apply, and what Apply,
// Defaults and Close leave in the GUI settings and in the library.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDR_API.h"
#include "dll/VelmoraLongOps.h"
#include "support/ManualClock.h"
#include "wx/DialogFrame.h"
#include "wx/LayoutLookup.h"
#include "wx/OrientationParametersDialog.h"
#include "wx/PDRParametersDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/preferences/ParameterLayout.h"
#include "wx/preferences/ParameterRules.h"

namespace velmora::parameter_dialogs_test {

using gui_shell_fixture::GuiShell;
namespace rules = parameter_rules;

// The main window's settings and a status list of the test's own.
class RecordingFrame : public DialogFrame {
public:
  // The reference is kept, not owned, so the main window must outlive this object; TearDown drops
  // the frame before the base fixture shuts the window down.
  explicit RecordingFrame(VelmoraStudio& window) : window_(window) {}
  wxWindow* Window() override { return &window_; }
  // Each message becomes one string, the level, a space and the UTF-8 text, so a test can compare
  // the whole list at once and also notice a repeated or unexpected message.
  void AddStatusMessage(int level, const wxString& text) override {
    statuses.push_back(std::to_string(level) + " " + text.utf8_string());
  }
  // Forwards to the main window's own record, so what a dialog stores on Apply is what the tests
  // read back through the frame.
  VelmoraStudioConfig& GetSettings() override { return window_.GetSettings(); }
  int GetUserMode() const override { return 2; }

  std::vector<std::string> statuses;

private:
  VelmoraStudio& window_;
};

class ParameterDialogs : public GuiShell {
protected:
  // The frame comes last because it dereferences Window(). If an assertion fails here, googletest
  // skips the test body but still runs TearDown, where resetting an empty frame is harmless.
  void SetUp() override {
    GuiShell::SetUp();
    ASSERT_TRUE(StartStagedIn(2));
    ASSERT_NE(Window(), nullptr);
    frame = std::make_unique<RecordingFrame>(*Window());
  }
  void TearDown() override {
    // The library's settings outlive a single test, so its defaults are put back here; otherwise
    // values applied by one test would show up in the next one's comparisons.
    pdr::SetSettings(pdr::PDRSettings(), L"", 0);
    OrientationUpdateSettings(OrientationSettings());
    OrientationEnable(false);
    frame.reset();
    GuiShell::TearDown();
  }

  template <class T>
  static T* Control(wxWindow* dialog, const XrcControl& control) {
    return FindLayoutControl<T>(dialog, control);
  }
  // As the user types: the text-change event runs the check.
  static void Type(wxWindow* dialog, const XrcControl& control, const wxString& text) {
    // SetValue emits the text event, while ChangeValue would not, and the field's check would then
    // never run. A failed assertion leaves only this helper; the calling test goes on.
    auto* field = Control<wxTextCtrl>(dialog, control);
    ASSERT_NE(field, nullptr) << control.name;
    field->SetValue(text);
  }
  static void Click(wxWindow* dialog, const XrcControl& control) {
    auto* button = Control<wxButton>(dialog, control);
    ASSERT_NE(button, nullptr) << control.name;
    // The event is handled before ProcessEvent returns, so results can be checked on the next
    // line. It also reaches the handler of a disabled button, which is why tests check IsEnabled
    // separately.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }
  // A missing field counts as not red, so a false result alone does not prove that the control
  // exists.
  static bool Red(wxWindow* dialog, const XrcControl& control) {
    const auto* field = Control<wxTextCtrl>(dialog, control);
    return field && field->GetBackgroundColour() == wxColour(255, 0, 0);
  }
  // The marker makes a comparison fail with a readable text where a missing control would
  // otherwise be a null dereference.
  static wxString Text(wxWindow* dialog, const XrcControl& control) {
    const auto* field = Control<wxTextCtrl>(dialog, control);
    return field ? field->GetValue() : wxString("<missing>");
  }
  // What the window shows, painted (GTK paints on its frame clock).
  static void Shoot(wxWindow* window, const std::string& name) {
    gui_shell_fixture::ShootWindow(window, window, name);
  }

  std::unique_ptr<RecordingFrame> frame;
};

// An unknown name throws instead of returning a fallback, so a misspelt row fails the test rather
// than checking some other field.
const XrcControl& PdrRow(const char* name) {
  for (const auto& row : rules::PdrNumbers())
    if (row.control.name == name) return row.control;
  throw std::invalid_argument(name);
}

const XrcControl& OrientationRow(const char* name) {
  for (const auto& row : rules::OrientationNumbers())
    if (row.control.name == name) return row.control;
  throw std::invalid_argument(name);
}

TEST_F(ParameterDialogs, DeadReckoningTextsAreCheckedAsTypedAndApplyTouchesOnlyItsFields) {
  // A stored record with fields the dialog does not edit.
  pdr::PDRSettings stored;
  // The low threshold of 60 differs from the default of 70, and pressure altitude is off where
  // Defaults turns it on, so stored and default values can be told apart below.
  stored.enableLogging = true;
  stored.posX = 3;
  stored.heading = 90;
  stored.zeroInitialAltitude = false;
  stored.preserveInterval = 30;
  stored.threshLow = 60;
  stored.usePressureAltitude = false;
  // Stored before the dialog is built, since the test never asks for a load itself and expects the
  // field to show 60.
  frame->GetSettings().pdrSettings = stored;
  auto* dialog = new PDRParametersDialog(Window(), *frame);
  dialog->Show();
  auto* apply = Control<wxButton>(dialog, pdr_parameters_layout::kApply);
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(Text(dialog, PdrRow("pdr_threshold_low")), "60");
  EXPECT_TRUE(apply->IsEnabled());

  // Defaults shows the library's defaults and applies nothing.
  Click(dialog, pdr_parameters_layout::kDefaults);
  // The order must match the rows of PdrNumbers(), because the loop pairs the two by index;
  // inserting or moving a row there means changing this list too.
  const std::vector<std::string> defaults = {"70", "150", "0.025", "0.075", "0.2",
                                             "5",  "0.5", "0.1",   "0.1",   "0.125"};
  for (size_t i = 0; i < defaults.size(); ++i)
    EXPECT_EQ(Text(dialog, rules::PdrNumbers()[i].control), defaults[i]);
  EXPECT_TRUE(Control<wxCheckBox>(dialog, rules::PdrSwitch().control)->GetValue());
  // The field now shows 70 while the stored record still holds 60.
  EXPECT_EQ(frame->GetSettings().pdrSettings.threshLow, 60);

  struct Typed {
    const char* field;
    const char* text;
    bool valid;
  };
  // Zero is accepted for the low threshold and the lost samples but refused for the stance time
  // and the compass buffer. The rest covers a negative number, trailing text, an empty field,
  // 1e400, which is beyond the range of a double, and the non-finite words.
  const Typed typed[] = {
      {"pdr_threshold_low", "0", true},      {"pdr_lost_samples", "0", true},
      {"pdr_time_stance", "0", false},       {"pdr_buffer_compass", "0", false},
      {"pdr_threshold_high", "-1", false},   {"pdr_time_lead", "0.5a", false},
      {"pdr_time_still", "", false},         {"pdr_buffer_gravity", "1e400", false},
      {"pdr_buffer_pressure", "inf", false}, {"pdr_buffer_magnitude", "nan", false},
  };
  for (const auto& t : typed) {
    SCOPED_TRACE(std::string(t.field) + " = '" + t.text + "'");
    // Resets all fields before each case, so a bad text from the previous one cannot keep Apply
    // disabled or leave a second field red.
    Click(dialog, pdr_parameters_layout::kDefaults);
    Type(dialog, PdrRow(t.field), t.text);
    EXPECT_EQ(Red(dialog, PdrRow(t.field)), !t.valid);
    EXPECT_EQ(apply->IsEnabled(), t.valid);
    // Only the typed field is red.
    for (const auto& row : rules::PdrNumbers()) {
      if (row.control.name != t.field) {
        EXPECT_FALSE(Red(dialog, row.control)) << row.control.name;
      }
    }
  }
  // Forced while a field is invalid: nothing stored or sent.
  Type(dialog, PdrRow("pdr_time_stance"), "0");
  // Called directly because Apply is disabled at this point. The last table case also left its
  // text in the magnitude buffer, so two fields are invalid here.
  dialog->ValidateSettings(true);
  EXPECT_EQ(frame->GetSettings().pdrSettings.timeStance, stored.timeStance);
  EXPECT_EQ(frame->GetSettings().pdrSettings.threshLow, 60);
  EXPECT_EQ(pdr::GetSettings(L"", 0).threshLow, pdr::PDRSettings().threshLow);

  // Clears the invalid texts first; the two edits that follow are then the only differences from
  // the defaults.
  Click(dialog, pdr_parameters_layout::kDefaults);
  Type(dialog, PdrRow("pdr_time_stance"), "0.09");
  Type(dialog, PdrRow("pdr_threshold_low"), "55");
  Click(dialog, pdr_parameters_layout::kApply);
  const pdr::PDRSettings applied = frame->GetSettings().pdrSettings;
  EXPECT_EQ(applied.timeStance, 0.09);
  EXPECT_EQ(applied.threshLow, 55);
  EXPECT_TRUE(applied.usePressureAltitude);  // Defaults ticked it
  // From here on, fields without a control in the dialog: they survive only if Apply starts from
  // the stored record and not from a fresh one.
  EXPECT_TRUE(applied.enableLogging);
  EXPECT_EQ(applied.posX, 3);
  EXPECT_EQ(applied.heading, 90);
  EXPECT_FALSE(applied.zeroInitialAltitude);
  EXPECT_EQ(applied.preserveInterval, 30u);
  // Comparing the printed records covers the settings not checked one by one above.
  EXPECT_EQ(pdr::GetSettings(L"", 0).ToString(), applied.ToString());
  Shoot(dialog, "pdr-parameters");

  // Close discards what was typed since.
  Type(dialog, PdrRow("pdr_threshold_high"), "222");
  // Close hides the dialog without destroying it, so the field can still be read: 222 has gone
  // back to the applied 150.
  Click(dialog, pdr_parameters_layout::kClose);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(Text(dialog, PdrRow("pdr_threshold_high")), "150");
  EXPECT_EQ(frame->statuses, std::vector<std::string>{});
  dialog->Destroy();
}

TEST_F(ParameterDialogs, OrientationApplyReplacesTheFilterRecordsAndDefaultsOneSection) {
  OrientationSettings stored;
  // Algorithm, compass use and initial yaw are expected back unchanged after Apply; the Madgwick
  // gain is a value the dialog shows.
  stored.algorithm = 2;
  stored.useCompass = true;
  stored.initialYaw = 30;
  stored.madgwickSettings.gainBeta = 0.25;
  frame->GetSettings().orientationSettings = stored;
  auto* dialog = new OrientationParametersDialog(Window(), *frame);
  auto* book = Control<wxNotebook>(dialog, orientation_parameters_layout::kNotebook);
  ASSERT_NE(book, nullptr);
  // Five pages make 0 to 4 the valid indexes, which is what puts the 9 below out of range.
  ASSERT_EQ(book->GetPageCount(), 5u);
  // There is no Show() call before this, so ShowTab has to bring up the dialog as well as select
  // the page.
  dialog->ShowTab(2);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(book->GetSelection(), 2);
  dialog->ShowTab(9);  // past the last page: the page stays
  EXPECT_EQ(book->GetSelection(), 2);
  Shoot(dialog, "orientation-parameters");
  dialog->ShowTab(3);
  Shoot(dialog, "orientation-parameters-vqf");

  // Loading: "%g" texts.
  EXPECT_EQ(Text(dialog, OrientationRow("orientation_madgwick_gainbeta")), "0.25");
  // "%g" switches to exponent form only below 1e-4, so this value still prints as a plain decimal.
  EXPECT_EQ(Text(dialog, OrientationRow("orientation_vqf_motion_bias_vertical_forget_factor")),
            "0.0001");
  EXPECT_EQ(Text(dialog, OrientationRow("orientation_vqf_motion_bias_forget_time")), "100");

  // The Kalman defaults beside an unapplied Madgwick edit.
  Type(dialog, OrientationRow("orientation_madgwick_gainbeta"), "0.5");
  Type(dialog, OrientationRow("orientation_kalman_acc_noise"), "0.9");
  // The button reloads every section from the stored record and swaps in defaults for Kalman only:
  // the typed 0.9 becomes 0.07, and the typed Madgwick 0.5 falls back to the stored 0.25.
  Click(dialog, rules::OrientationDefaultsButton(rules::Section::Kalman));
  EXPECT_EQ(Text(dialog, OrientationRow("orientation_kalman_acc_noise")), "0.07");
  EXPECT_EQ(Text(dialog, OrientationRow("orientation_madgwick_gainbeta")), "0.25");
  EXPECT_EQ(frame->GetSettings().orientationSettings.ToString(), stored.ToString());

  // -1 is the current tau's "off"; -0.5 is nothing.
  Type(dialog, OrientationRow("orientation_vqf_mag_dist_current_tau"), "-0.5");
  EXPECT_TRUE(Red(dialog, OrientationRow("orientation_vqf_mag_dist_current_tau")));
  EXPECT_FALSE(Control<wxButton>(dialog, orientation_parameters_layout::kApply)->IsEnabled());
  Type(dialog, OrientationRow("orientation_vqf_mag_dist_current_tau"), "-1");
  EXPECT_FALSE(Red(dialog, OrientationRow("orientation_vqf_mag_dist_current_tau")));
  Type(dialog, OrientationRow("orientation_vqf_mag_dist_ref_tau"), "-5");
  Type(dialog, OrientationRow("orientation_bias_alpha"), "0.02");
  // The index depends on the order of OrientationSwitches(); reordering that table would silently
  // pick another checkbox.
  auto* restBias =
      Control<wxCheckBox>(dialog, rules::OrientationSwitches()[3].control);  // VQF rest bias
  ASSERT_NE(restBias, nullptr);
  // Setting a checkbox from code sends no event, so Apply has to read the box's state itself.
  restBias->SetValue(false);

  // The library's filters of a source take the whole record.
  OrientationEnable(true);
  // The filter is requested before Apply, so the later comparison shows that the new settings
  // reach a source already in use.
  ASSERT_NE(getOrientationAlgorithm(L"parameters", 1, false), nullptr);
  Click(dialog, orientation_parameters_layout::kApply);
  const OrientationSettings applied = frame->GetSettings().orientationSettings;
  EXPECT_EQ(applied.algorithm, 2u);
  EXPECT_TRUE(applied.useCompass);
  EXPECT_EQ(applied.initialYaw, 30);
  EXPECT_EQ(applied.vqfSettings.magCurrentTau, -1);
  EXPECT_EQ(applied.vqfSettings.magRefTau, -5);
  EXPECT_EQ(applied.biasSettings.biasAlpha, 0.02);
  EXPECT_FALSE(applied.vqfSettings.restBiasEstEnabled);
  // Same source and arguments as before Apply, now expected to carry the complete applied record.
  EXPECT_EQ(getOrientationAlgorithm(L"parameters", 1, false)->getSettings().ToString(),
            applied.ToString());

  // Close discards an unapplied edit.
  Type(dialog, OrientationRow("orientation_bias_gyro"), "0.5");
  Click(dialog, orientation_parameters_layout::kClose);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(Text(dialog, OrientationRow("orientation_bias_gyro")), "0.015");
  EXPECT_EQ(frame->statuses, std::vector<std::string>{});

  // A control gone from the layout: reported once, nothing changed.
  Control<wxTextCtrl>(dialog, OrientationRow("orientation_kalman_comp_noise"))->Destroy();
  dialog->LoadSettings(OrientationSettings());
  // Comparing the whole list requires exactly one message, at level 4, even though LoadSettings
  // handles many rows.
  EXPECT_EQ(
      frame->statuses,
      std::vector<std::string>{"4 OrientationParametersDialog: LoadSettings resource unavailable"});
  EXPECT_EQ(Text(dialog, OrientationRow("orientation_bias_gyro")), "0.015");
  dialog->Destroy();
}

}  // namespace velmora::parameter_dialogs_test
