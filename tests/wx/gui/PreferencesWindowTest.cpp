// The preferences window as the main window makes it at start-up, from the
// program's layout, in expert and in default mode: what the Global, Graph and
// Advanced groups show of the settings, what Apply hands to the plots, the
// settings and the library, what Close throws away, the pages default mode
// removes, and a layout without one of its reset buttons.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "calc/FFTSettings.h"
#include "calc/orientation/OrientationFilter.h"
#include "data/DeviceInfo.h"
#include "dll/DebugLog.h"
#include "support/TempDir.h"
#include "wx/BodySegment.h"
#include "wx/LayoutLookup.h"
#include "wx/OrientationParametersDialog.h"
#include "wx/PDRParametersDialog.h"
#include "wx/PreferencesWindow.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/MathPlot.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/preferences/PreferencesFrame.h"
#include "wx/preferences/PreferencesLayout.h"

namespace velmora::preferences_window_test {

using gui_shell_fixture::GuiShell;
namespace layout = preferences_layout;

class PreferencesShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    level_ = debug::GetLevel();
  }
  void TearDown() override {
    debug::SetLevel(level_);
    GuiShell::TearDown();
  }

  // The program started in the mode (0 default, 2 expert), its layout with
  // one text replaced when `from` is given.
  PreferencesWindow* StartIn(int mode, const std::string& from = {}, const std::string& to = {}) {
    auto resources = gui_shell_fixture::StagedResources();
    if (!from.empty())
      resources = gui_shell_fixture::WithReplacedText(resources, "VelmoraStudio.xrc", from, to);
    MakeResources(&resources, nullptr);
    if (!Start({L"-n", L"-m", std::to_wstring(mode)})) return nullptr;
    dialog = dynamic_cast<PreferencesWindow*>(Window()->GetPreferencesDialog().get());
    return dialog;
  }
  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  void Click(const XrcControl& control) { gui_shell_fixture::PressButton(dialog, control); }
  // As the user drags a slider to a position.
  void Slide(const XrcControl& control, int position) {
    auto* slider = Control<wxSlider>(control);
    ASSERT_NE(slider, nullptr) << control.name;
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetInt(position);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
  }
  void Type(const XrcControl& control, const wxString& text) {
    auto* field = Control<wxTextCtrl>(control);
    ASSERT_NE(field, nullptr) << control.name;
    field->ChangeValue(text);
  }
  bool Red(const XrcControl& control) const {
    const auto* field = Control<wxTextCtrl>(control);
    return field && field->GetBackgroundColour() == wxColour(255, 0, 0);
  }
  wxString Label(const XrcControl& control) const {
    const auto* label = Control<wxStaticText>(control);
    return label ? label->GetLabel() : wxString("<missing>");
  }
  std::vector<std::string> Pages() const {
    std::vector<std::string> pages;
    if (const auto* tabs = Control<wxNotebook>(layout::kTabs)) {
      for (size_t i = 0; i < tabs->GetPageCount(); ++i)
        pages.push_back(tabs->GetPageText(i).ToStdString());
    }
    return pages;
  }
  VelmoraStudioConfig& Settings() { return Window()->GetSettings(); }
  // As the user chooses Preferences in the menu; every page then shown.
  void OpenFromTheMenu() {
    wxCommandEvent choose(wxEVT_MENU, XRCID("menu_config_prefs"));
    Window()->GetEventHandler()->ProcessEvent(choose);
    EXPECT_TRUE(dialog->IsShown());
    auto* tabs = Control<wxNotebook>(layout::kTabs);
    ASSERT_NE(tabs, nullptr);
    for (size_t i = 0; i < tabs->GetPageCount(); ++i) {
      tabs->SetSelection(i);
      EXPECT_TRUE(tabs->GetPage(i)->IsShown()) << tabs->GetPageText(i);
    }
  }

  PreferencesWindow* dialog = nullptr;
  std::vector<std::string> statuses;
  gui_shell_fixture::StatusLines statusLines{statuses};

private:
  int level_ = 0;
};

TEST_F(PreferencesShell, TheUpdateSpeedAndLegendShowAndStoreTheirScales) {
  ASSERT_NE(StartIn(2), nullptr);
  // Stored intervals and where the slider shows them.
  const std::pair<int, int> shown[] = {{75, 1}, {50, 1}, {200, 3}, {10, 0}, {0, 0}};
  for (const auto& [interval, position] : shown) {
    SCOPED_TRACE(interval);
    Settings().plotUpdateInterval = interval;
    dialog->RevertAll();
    EXPECT_EQ(Control<wxSlider>(layout::kGraphUpdateSpeed)->GetValue(), position);
  }
  // Positions and what Apply stores.
  const std::tuple<int, const char*, int> applied[] = {
      {0, "25ms", 25}, {1, "50ms", 50}, {3, "200ms", 200}};
  for (const auto& [position, label, interval] : applied) {
    SCOPED_TRACE(position);
    Slide(layout::kGraphUpdateSpeed, position);
    EXPECT_EQ(Label(layout::kGraphUpdateSpeedVal), label);
    Click(layout::kApply);
    EXPECT_EQ(Settings().plotUpdateInterval, interval);
    EXPECT_GE(Settings().plotUpdateMaxFetch, interval);
  }
  // A loaded 24 is a large legend: Apply without a change stores 32.
  Settings().legendBitmapSize = 24;
  dialog->RevertAll();
  EXPECT_FALSE(Control<wxCheckBox>(layout::kGlobalSmallLegend)->GetValue());
  Click(layout::kApply);
  EXPECT_EQ(Settings().legendBitmapSize, 32);
  Control<wxCheckBox>(layout::kGlobalSmallLegend)->SetValue(true);
  Slide(layout::kGlobalDownSampling, 4);
  EXPECT_EQ(Label(layout::kGlobalDownSamplingVal), "4");
  Control<wxSpinCtrl>(layout::kGlobalHistory)->SetValue(300);
  Click(layout::kApply);
  EXPECT_EQ(Settings().legendBitmapSize, 16);
  EXPECT_EQ(Settings().plotUpdateDownSampling, 4);
  EXPECT_EQ(Settings().plotHistorySeconds, 300);
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

TEST_F(PreferencesShell, GraphApplyReachesThePlotsAndCloseDropsWhatWasNotApplied) {
  ASSERT_NE(StartIn(2), nullptr);
  auto* renderer = Control<wxChoice>(layout::kGraphHardwareAcceleration);
  ASSERT_NE(renderer, nullptr);
  ASSERT_GT(renderer->GetCount(), 0u);
  // Construction applied the renderer the list shows: the platform's
  // default became the renderer it is.
  EXPECT_EQ(Settings().graphicsRenderer, mpWindow::GetRendererType(renderer->GetStringSelection()));

  // Threaded rendering where the platform cannot: off, disabled, and the
  // stored choice kept.
  Settings().multithreadRendering = true;
  dialog->RevertAll();
  auto* threads = Control<wxCheckBox>(layout::kGraphMultithread);
  EXPECT_EQ(threads->IsEnabled(), mpWindow::CanUseThread());
  if (!mpWindow::CanUseThread()) {
    EXPECT_FALSE(threads->GetValue());
  }

  Control<wxChoice>(layout::kGraphBackground)->SetSelection(1);
  Control<wxCheckBox>(layout::kGraphGridX)->SetValue(true);
  Control<wxCheckBox>(layout::kGraphMinutesX)->SetValue(true);
  Control<wxCheckBox>(layout::kGraphAutoScaling)->SetValue(false);
  Click(layout::kApply);
  EXPECT_TRUE(Settings().plotBackgroundWhite);
  EXPECT_TRUE(Settings().xAxisGrid);
  EXPECT_FALSE(Settings().plotXaxisSeconds);
  EXPECT_FALSE(Settings().autoScaleY);
  EXPECT_TRUE(Settings().multithreadRendering);
  // The plots took the white background.
  mpWindow* plot = Window()->GetPlots()[0];
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] {
    const wxImage shot = gui_shell_fixture::ClientImage(*plot);
    size_t white = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
      for (int x = 0; x < shot.GetWidth(); ++x)
        white +=
            shot.GetRed(x, y) == 255 && shot.GetGreen(x, y) == 255 && shot.GetBlue(x, y) == 255;
    return white > static_cast<size_t>(shot.GetWidth() * shot.GetHeight() / 2);
  })) << "the plot did not turn white";

  // Edited, then closed: nothing stored, the stored values shown again.
  dialog->ShowTab("Graph");
  Control<wxCheckBox>(layout::kGraphGridY)->SetValue(!Settings().yAxisGrid);
  Control<wxChoice>(layout::kGraphBackground)->SetSelection(0);
  const bool yGrid = Settings().yAxisGrid;
  Click(layout::kClose);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(Settings().yAxisGrid, yGrid);
  EXPECT_EQ(Control<wxCheckBox>(layout::kGraphGridY)->GetValue(), yGrid);
  EXPECT_EQ(Control<wxChoice>(layout::kGraphBackground)->GetSelection(), 1);

  // A stored renderer that is not on offer gives way to the last entry at once.
  Settings().graphicsRenderer = 3;  // Direct2D: never on this platform
  auto* another = new PreferencesWindow(MainWindowPreferencesFrame(Window()));
  auto* list = FindLayoutControl<wxChoice>(another, layout::kGraphHardwareAcceleration);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetSelection(), static_cast<int>(list->GetCount()) - 1);
  EXPECT_EQ(Settings().graphicsRenderer, mpWindow::GetRendererType(list->GetStringSelection()));
  another->Destroy();
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

TEST_F(PreferencesShell, ExpertModeAppliesTheDebugLevelOpensDeadReckoningAndRegistersFileTypes) {
  ASSERT_NE(StartIn(2), nullptr);
  const std::vector<std::string> all(layout::kPages.begin(), layout::kPages.end());
  EXPECT_EQ(Pages(), all);
  OpenFromTheMenu();
  dialog->ShowTab("Advanced");
  EXPECT_TRUE(dialog->IsShown());
  auto* tabs = Control<wxNotebook>(layout::kTabs);
  EXPECT_EQ(tabs->GetPageText(tabs->GetSelection()), "Advanced");
  auto* level = Control<wxChoice>(layout::kAdvancedDebugLevel);
  EXPECT_EQ(level->GetStringSelection(), wxString::Format("%d", debug::GetLevel()));
  level->SetStringSelection("1");
  Control<wxCheckBox>(layout::kPdrEnable)->SetValue(true);
  Click(layout::kApply);
  EXPECT_EQ(debug::GetLevel(), 1);
  EXPECT_TRUE(Settings().pdrEnabled);

  Click(layout::kPdrParameters);
  ASSERT_NE(dialog->GetPDRParametersDialog(), nullptr);
  EXPECT_TRUE(dialog->GetPDRParametersDialog()->IsShown());

  // Registered now, whatever the setting says; the setting stays off.
  Settings().registerFileExt = false;
  wxString dataHome;
  ASSERT_TRUE(wxGetEnv("XDG_DATA_HOME", &dataHome));
  const wxString entry = dataHome + "/applications/velmorastudio-vmlog.desktop";
  wxRemoveFile(entry);
  Click(layout::kGlobalRegisterExt);
  EXPECT_TRUE(wxFileName::FileExists(entry));
  EXPECT_FALSE(Settings().registerFileExt);
  dialog->ShowTab("Graph");
  // Painted first (GTK paints on its frame clock), then shot.
  auto paints = std::make_shared<int>(0);
  dialog->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
    ++*paints;
    event.Skip();
  });
  dialog->Raise();
  dialog->Refresh();
  dialog->Update();
  gui_shell_fixture::RunUntil([&] { return *paints > 1; }, std::chrono::seconds(10));
  gui_shell_fixture::ClientImage(*dialog).SaveFile(
      gui_shell_fixture::ScreenshotFolder() + "/screenshot-preferences.png", wxBITMAP_TYPE_PNG);
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

TEST_F(PreferencesShell, DefaultModeHasNoBodyOrAdvancedPageAndLeavesTheDebugLevel) {
  ASSERT_NE(StartIn(0), nullptr);
  std::vector<std::string> expected;
  for (std::string_view page : layout::kPages) {
    if (page != layout::kBodyPage && page != layout::kAdvancedPage) expected.emplace_back(page);
  }
  EXPECT_EQ(Pages(), expected);
  OpenFromTheMenu();
  dialog->ShowTab("Global");
  auto* tabs = Control<wxNotebook>(layout::kTabs);
  const int shown = tabs->GetSelection();
  dialog->ShowTab("Advanced");  // no such page here: only raised
  EXPECT_EQ(tabs->GetSelection(), shown);
  EXPECT_TRUE(dialog->IsShown());
  debug::SetLevel(2);
  Click(layout::kApply);
  EXPECT_EQ(debug::GetLevel(), 2);
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

TEST_F(PreferencesShell, WithoutAResetButtonNothingIsBoundOrLoaded) {
  ASSERT_NE(
      StartIn(2, "name=\"config_tracker_colour_reset\"", "name=\"config_tracker_colour_gone\""),
      nullptr);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(),
                       "4 PreferencesDialog: Constructor resource unavailable"),
            1);
  // Not loaded: the layout's own value, not the stored interval's position.
  Settings().plotUpdateInterval = 200;
  Slide(layout::kGraphUpdateSpeed, 3);
  EXPECT_EQ(Label(layout::kGraphUpdateSpeedVal), "50ms");  // the handler is not bound
  Click(layout::kApply);
  EXPECT_EQ(Settings().plotUpdateInterval, 200);
}

// The spectra's fields: what turns them red and stores nothing, and when the
// library's transforms are set up again (a sentinel in the library's settings
// shows whether Apply reached it).
TEST_F(PreferencesShell, SpectrumFieldsAreCheckedAndOnlyTransformChangesReachTheLibrary) {
  ASSERT_NE(StartIn(2), nullptr);
  const FFTSettings sentinel{9, 777, FFTWindowHann, false};
  const auto untouched = [&] {
    const FFTSettings now = GetFFTSettings();
    return now.interval == sentinel.interval && now.window == sentinel.window;
  };
  Settings().plotUpdateFFTinterval = 50;  // below the shortest: raised by the revert
  dialog->RevertAll();
  EXPECT_EQ(Settings().plotUpdateFFTinterval, 100);
  EXPECT_EQ(Control<wxTextCtrl>(layout::kFftInterval)->GetValue(), "0.1");

  struct Entry {
    const char* interval;
    const char* averaging;
    bool intervalValid, averagingValid;
  };
  const Entry refused[] = {{"0.05", "1", false, true},   {"-1", "1", false, true},
                           {"0.5", "0", true, false},    {"0.5", "101", true, false},
                           {"0.5", "five", true, false}, {"0.5", "", true, false}};
  for (const auto& e : refused) {
    SCOPED_TRACE(std::string(e.interval) + " / " + e.averaging);
    SetFFTSettings(sentinel);
    const int stored = Settings().plotUpdateFFTinterval;
    Type(layout::kFftInterval, e.interval);
    Type(layout::kFftAveraging, e.averaging);
    Click(layout::kApply);
    EXPECT_EQ(Red(layout::kFftInterval), !e.intervalValid);
    EXPECT_EQ(Red(layout::kFftAveraging), !e.averagingValid);
    EXPECT_EQ(Settings().plotUpdateFFTinterval, stored);
    EXPECT_TRUE(untouched());
  }
  // The averaging count alone, then an axis scale alone: stored, no set-up.
  dialog->RevertAll();
  SetFFTSettings(sentinel);
  Type(layout::kFftAveraging, "100");
  Click(layout::kApply);
  EXPECT_FALSE(Red(layout::kFftAveraging));
  EXPECT_EQ(Settings().plotUpdateFFTaveraging, 100);
  Control<wxChoice>(layout::kFftScaleX)->SetSelection(1);
  Click(layout::kApply);
  EXPECT_TRUE(Settings().plotUpdateFFTlogaritmicFreq);
  EXPECT_TRUE(untouched());
  // A new interval sets the transforms up again with the stored values.
  Type(layout::kFftInterval, "2");
  Click(layout::kApply);
  EXPECT_EQ(Settings().plotUpdateFFTinterval, 2000);
  EXPECT_EQ(GetFFTSettings().interval, 2000u);
  EXPECT_EQ(static_cast<int>(GetFFTSettings().window), Settings().plotUpdateFFTwindow);
  dialog->RevertAll();
  EXPECT_EQ(Control<wxTextCtrl>(layout::kFftInterval)->GetValue(), "2.0");
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

TEST_F(PreferencesShell, OrientationAppliesToTheLibraryAndOpensItsParametersOnThePage) {
  ASSERT_NE(StartIn(2), nullptr);
  Settings().orientationSettings.initialYaw = 15;
  dialog->RevertAll();
  EXPECT_EQ(Control<wxTextCtrl>(layout::kOrientationDefaultYaw)->GetValue(), "15");
  Control<wxChoice>(layout::kOrientationAlgorithm)->SetSelection(3);
  Control<wxCheckBox>(layout::kOrientationUseCompass)->SetValue(true);
  Control<wxCheckBox>(layout::kOrientationEnable)->SetValue(true);
  Type(layout::kOrientationDefaultYaw, "north");  // not a number: the yaw in force stays
  Click(layout::kApply);
  const OrientationSettings& applied = Settings().orientationSettings;
  EXPECT_EQ(applied.algorithm, 3u);
  EXPECT_TRUE(applied.useCompass);
  EXPECT_EQ(applied.initialYaw, 15);
  EXPECT_TRUE(OrientationIsEnabled());
  ASSERT_NE(getOrientationAlgorithm(L"preferences", 1, false), nullptr);
  EXPECT_EQ(getOrientationAlgorithm(L"preferences", 1, false)->getSettings().ToString(),
            applied.ToString());

  // The algorithm's page, then the bias page behind the four algorithms.
  Click(layout::kOrientationAlgorithmParameters);
  OrientationParametersDialog* parameters = dialog->GetOrientationParametersDialog();
  ASSERT_NE(parameters, nullptr);
  EXPECT_TRUE(parameters->IsShown());
  auto* book = FindLayoutControl<wxNotebook>(parameters,
                                             XrcControl{"orientation_notebook", "wxNotebook", ""});
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->GetSelection(), 3);
  Click(layout::kOrientationBiasParameters);
  EXPECT_EQ(book->GetSelection(), 4);
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

// Nodes the settings know, listed by number; edits wait for Apply, the
// resets act at once.
TEST_F(PreferencesShell, NodesAreListedInOrderAndTheirEditsWaitForApply) {
  ASSERT_NE(StartIn(2), nullptr);
  VelmoraStudioConfig& settings = Settings();
  settings.nodeInfo.clear();
  const uint64_t twelve = DeviceInfo::ToSerialNr(static_cast<ServiceHardwareTypeID>(0x1a), 12);
  for (const auto& [node, id] :
       std::vector<std::pair<uint32_t, uint64_t>>{{12, twelve}, {3, 3}, {7, 7}})
    settings.GetNodeInfo(node, id);
  dialog->RevertAll();
  auto* nodes = Control<wxChoice>(layout::kNodeId);
  ASSERT_NE(nodes, nullptr);
  const auto listed = [&] {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < nodes->GetCount(); ++i)
      texts.push_back(nodes->GetString(i).ToStdString());
    return texts;
  };
  EXPECT_EQ(listed(), (std::vector<std::string>{"3", "7", "12 (0x1a)"}));
  dialog->FillNodeBox();  // nothing new: nothing added
  settings.GetNodeInfo(5, 5);
  dialog->FillNodeBox();
  EXPECT_EQ(listed(), (std::vector<std::string>{"3", "5", "7", "12 (0x1a)"}));

  const auto choose = [&](int entry) {
    nodes->SetSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, nodes->GetId());
    event.SetEventObject(nodes);
    nodes->GetEventHandler()->ProcessEvent(event);
  };
  auto* description = Control<wxTextCtrl>(layout::kNodeDescription);
  auto* colour = Control<wxColourPickerCtrl>(layout::kNodeColour);
  const auto pick = [&](const wxColour& chosen) {
    colour->SetColour(chosen);
    wxColourPickerEvent event(colour, colour->GetId(), chosen);
    colour->GetEventHandler()->ProcessEvent(event);
  };
  // Two nodes edited, closed: nothing stored; edited again, applied once.
  choose(0);
  description->SetValue("left foot");
  choose(2);
  description->SetValue("right foot");
  Click(layout::kClose);
  EXPECT_EQ(settings.GetNodeInfo(0, 3).description, "");
  EXPECT_EQ(settings.GetNodeInfo(0, 7).description, "");
  choose(0);
  description->SetValue("left foot");
  pick(wxColour(10, 20, 30));
  choose(2);
  description->SetValue("right foot");
  choose(0);  // the first node's edits are still pending and shown
  EXPECT_EQ(description->GetValue(), "left foot");
  Click(layout::kApply);
  EXPECT_EQ(settings.GetNodeInfo(0, 3).description, "left foot");
  EXPECT_EQ(settings.GetNodeInfo(0, 7).description, "right foot");
  EXPECT_EQ(settings.GetNodeInfo(0, 3).colour, RgbaColour(10, 20, 30));

  // The colour reset gives the colour derived from the ID at once.
  Click(layout::kNodeColourReset);
  EXPECT_EQ(settings.GetNodeInfo(0, 3).colour,
            RgbaColour(47 * 3 % 256, 103 * 4 % 256, 199 * 5 % 256));
  EXPECT_EQ(colour->GetColour(), wxColour(47 * 3, 103 * 4 % 256, 199 * 5 % 256));
  Click(layout::kNodeDescriptionReset);
  EXPECT_EQ(settings.GetNodeInfo(0, 3).description, "");
  // Reset all with an edit pending: the edit is gone with every description.
  choose(2);
  description->SetValue("pending");
  Click(layout::kNodeColourResetAll);
  EXPECT_EQ(settings.GetNodeInfo(0, 7).description, "");
  EXPECT_EQ(description->GetValue(), "");
  Click(layout::kApply);
  EXPECT_EQ(settings.GetNodeInfo(0, 7).description, "");
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

// The tracker group: a custom model checked on Apply only when switched on,
// its messages, and the background reset that acts at once.
TEST_F(PreferencesShell, ACustomModelIsCheckedOnApplyAndTheBackgroundResetsAtOnce) {
  ASSERT_NE(StartIn(2), nullptr);
  std::vector<std::string> told;
  const auto previous =
      Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
        told.push_back(caption.utf8_string() + ": " + message.utf8_string());
        return wxOK;
      });
  test::TempDir dir;
  const auto model = [&](const char* name, const char* text) {
    const std::string path = (dir.Path() / name).string();
    std::ofstream(path) << text;
    return wxString::FromUTF8(path);
  };
  const wxString stored = Settings().trackerObjName;
  auto* custom = Control<wxCheckBox>(layout::kTrackerCustomEnable);
  // Off: the file is not looked at.
  custom->SetValue(false);
  Type(layout::kTrackerCustomFileTextbox, model("pairs.obj", "v 0 0 0\nf 1/1 2/2 3/3\n"));
  Click(layout::kApply);
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_EQ(Settings().trackerObjName, stored);
  // On: refused with the first offending line, the field red, the name kept.
  custom->SetValue(true);
  Click(layout::kApply);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("Message: This custom object file contains faces in an unsupported "
                         "format."),
            std::string::npos);
  EXPECT_NE(told[0].find("First offending line:\nf 1/1 2/2 3/3"), std::string::npos);
  EXPECT_TRUE(Red(layout::kTrackerCustomFileTextbox));
  EXPECT_EQ(Settings().trackerObjName, stored);
  // Other elements: a warning, then taken.
  const wxString normals = model("normals.obj", "v 0 0 0\nvn 0 0 1\nf 1 2 3\n");
  Type(layout::kTrackerCustomFileTextbox, normals);
  Click(layout::kApply);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[1].find("unsupported elements and might not load correctly"), std::string::npos);
  EXPECT_FALSE(Red(layout::kTrackerCustomFileTextbox));
  EXPECT_EQ(Settings().trackerObjName, normals);
  // An empty model passes without a word.
  const wxString empty = model("empty.obj", "");
  Type(layout::kTrackerCustomFileTextbox, empty);
  Click(layout::kApply);
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(Settings().trackerObjName, empty);

  // The background reset is stored at once; Close does not undo it.
  Settings().trackerBackgroundColor = RgbaColour(1, 2, 3);
  dialog->RevertAll();
  Click(layout::kTrackerColourReset);
  const RgbaColour reset = Settings().trackerBackgroundColor;
  EXPECT_NE(reset, RgbaColour(1, 2, 3));
  EXPECT_EQ(wxColour(reset.Red(), reset.Green(), reset.Blue()), dialog->GetBackgroundColour());
  Click(layout::kClose);
  EXPECT_EQ(Settings().trackerBackgroundColor, reset);
  Prompter::SetScript(previous);
  EXPECT_EQ(statuses, std::vector<std::string>{});
}

// The body group: untouched segments show the tables, edits of several
// segments wait for Apply, a node field that is no number stores nothing.
TEST_F(PreferencesShell, BodySegmentsKeepTheirEditsUntilApplyOrClose) {
  BodySegment::ResetAll();
  ASSERT_NE(StartIn(2), nullptr);
  Settings().bodyParts.clear();
  dialog->RevertAll();
  auto* part = Control<wxChoice>(layout::kBodyPart);
  auto* node = Control<wxComboBox>(layout::kBodyNode);
  auto* length = Control<wxSlider>(layout::kBodyLength);
  auto* offset = Control<wxChoice>(layout::kBodyOffset);
  ASSERT_TRUE(part && node && length && offset);
  ASSERT_EQ(part->GetCount(), static_cast<unsigned>(BodySegment::kCount));
  const auto choose = [&](int segment) {
    part->SetSelection(segment);
    wxCommandEvent event(wxEVT_CHOICE, part->GetId());
    event.SetEventObject(part);
    part->GetEventHandler()->ProcessEvent(event);
  };
  // The head, never edited: the default table's sizes and no offset.
  choose(2);
  EXPECT_EQ(length->GetValue(), 40);
  EXPECT_EQ(Control<wxSlider>(layout::kBodyWidth)->GetValue(), 8);
  EXPECT_EQ(Control<wxSlider>(layout::kBodyDepth)->GetValue(), 8);
  EXPECT_EQ(offset->GetSelection(), 0);
  // Edits of two segments, kept while switching back and forth.
  node->ChangeValue("7");
  length->SetValue(55);
  choose(3);
  node->ChangeValue("8");
  offset->SetSelection(2);
  choose(2);
  EXPECT_EQ(node->GetValue(), "7");
  EXPECT_EQ(length->GetValue(), 55);
  Click(layout::kApply);
  EXPECT_EQ(Settings().bodyParts[2].length, 55u);
  EXPECT_EQ(BodySegment::GetNodeID(2), 7);
  // Defaults on the segment whose node is now 7: the node stays, the sizes
  // and the offset return.
  offset->SetSelection(1);
  Click(layout::kBodyDefault);
  EXPECT_EQ(node->GetValue(), "7");
  EXPECT_EQ(length->GetValue(), 40);
  EXPECT_EQ(offset->GetSelection(), 0);
  Click(layout::kApply);
  ASSERT_EQ(Settings().bodyParts.count(2), 1u);
  EXPECT_EQ(Settings().bodyParts[2].nodeID, 7u);
  EXPECT_EQ(Settings().bodyParts[2].length, 40u);
  ASSERT_EQ(Settings().bodyParts.count(3), 1u);
  EXPECT_EQ(Settings().bodyParts[3].orientation, 2u);
  EXPECT_EQ(BodySegment::GetNodeID(2), 7);
  EXPECT_EQ(BodySegment::GetNodeID(3), 8);
  // A node that is no number: warned, nothing stored.
  node->ChangeValue("-1");
  length->SetValue(60);
  Click(layout::kApply);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "1 Preferences: invalid nodeID: -1"), 1);
  EXPECT_EQ(Settings().bodyParts[2].length, 40u);
  // Close throws the unapplied edits away.
  node->ChangeValue("9");
  Click(layout::kClose);
  choose(2);
  EXPECT_EQ(node->GetValue(), "7");
  BodySegment::ResetAll();
}

}  // namespace velmora::preferences_window_test
