/*
 * Moves values between the preferences pages and the main window's settings, reached through
 * frame_, with one apply and one revert step per group. A step looks up its controls when it runs
 * and ends with a report if one is missing. The node and body pages show one record at a time, so
 * edits to the others wait in pendingDescriptions_, pendingColours_ and pendingBody_, keyed by
 * node id or segment index. Closing hides the window and reverts every group. The node and tracker
 * reset buttons write to the settings at once, without waiting for Apply.
 */
#include "wx/PreferencesWindow.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <vector>

#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "io/FFTHandler.h"
#include "wx/BodySegment.h"
#include "wx/ControlLookup.h"
#include "wx/MapDialog.h"
#include "wx/OrientationParametersDialog.h"
#include "wx/PDRParametersDialog.h"
#include "wx/Prompter.h"
#include "wx/RaiseWindow.h"
#include "wx/ResourceImages.h"
#include "wx/TrackerDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/MathPlot.h"
#include "wx/preferences/BodyPartRules.h"
#include "wx/preferences/CustomObjectCheck.h"
#include "wx/preferences/ParameterRules.h"
#include "wx/preferences/PreferencesFrame.h"
#include "wx/preferences/PreferencesLayout.h"
#include "wx/preferences/PreferencesRules.h"
#include "wx/preferences/PreferencesTooltips.h"

namespace prefs_layout = preferences_layout;
namespace prefs_rules = preferences_rules;

namespace {

// Gives the same number for a name throughout the run, so it serves both for binding handlers and,
// in OnOrientationParameters(), for telling which of two buttons was pressed.
int PreferencesControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The entries of a choice, as texts.
std::vector<wxString> PreferencesChoiceTexts(const wxChoice& choice) {
  std::vector<wxString> texts;
  for (unsigned i = 0; i < choice.GetCount(); ++i) texts.push_back(choice.GetString(i));
  return texts;
}

}  // namespace

// Wraps the main window and hands over to the other constructor, so the rest of the dialog deals
// only with the PreferencesFrame interface.
PreferencesWindow::PreferencesWindow(VelmoraStudio* window)
    : PreferencesWindow(MainWindowPreferencesFrame(window)) {}

PreferencesWindow::PreferencesWindow(std::unique_ptr<PreferencesFrame> frame)
    : frame_(std::move(frame)) {
  // The plain dialog has none of the layout's controls, so the check below ends the constructor
  // and an empty window remains. Calls such as RevertAll() or ShowTab() then stop at their own
  // lookups.
  if (!wxXmlResource::Get()->LoadDialog(this, frame_->Window(), prefs_layout::kObject))
    Create(frame_->Window(), wxID_ANY, "Preferences");
  // Without the three reset buttons nothing is bound or loaded.
  ControlLookup look = Lookup("PreferencesDialog");
  std::vector<wxBitmapButton*> resets;
  for (const XrcControl& reset :
       {prefs_layout::kNodeDescriptionReset, prefs_layout::kNodeColourReset,
        prefs_layout::kTrackerColourReset})
    resets.push_back(look.Find<wxBitmapButton>(reset));
  if (!look.Complete("Constructor")) return;

  Bind(wxEVT_SHOW, &PreferencesWindow::OnShow, this);
  Bind(wxEVT_SIZE, &PreferencesWindow::OnSize, this);
  Bind(wxEVT_CLOSE_WINDOW, &PreferencesWindow::OnClose, this);
  // Command events travel from a control up to its parents, so the dialog can bind them by id
  // without holding the control. A handler whose control does not exist is simply not called.
  const auto button = [this](const XrcControl& control, auto handler) {
    Bind(wxEVT_BUTTON, handler, this, PreferencesControlId(control));
  };
  button(prefs_layout::kApply, &PreferencesWindow::OnButtonApply);
  button(prefs_layout::kClose, &PreferencesWindow::OnButtonClose);
  button(prefs_layout::kGlobalRegisterExt, &PreferencesWindow::OnButtonRegisterExt);
  button(prefs_layout::kPdrParameters, &PreferencesWindow::OnPDRParameters);
  button(prefs_layout::kOrientationAlgorithmParameters,
         &PreferencesWindow::OnOrientationParameters);
  button(prefs_layout::kOrientationBiasParameters, &PreferencesWindow::OnOrientationParameters);
  button(prefs_layout::kNodeDescriptionReset, &PreferencesWindow::OnResetDescription);
  button(prefs_layout::kNodeColourReset, &PreferencesWindow::OnResetColour);
  button(prefs_layout::kNodeColourResetAll, &PreferencesWindow::OnResetAll);
  button(prefs_layout::kTrackerCustomFileButton, &PreferencesWindow::OnButtonSelectFile);
  button(prefs_layout::kTrackerColourReset, &PreferencesWindow::OnResetTrackerBackground);
  button(prefs_layout::kBodyDefault, &PreferencesWindow::OnDefaultBodyPart);
  Bind(wxEVT_CHECKBOX, &PreferencesWindow::OnCheckCustomObj, this,
       PreferencesControlId(prefs_layout::kTrackerCustomEnable));
  Bind(wxEVT_CHOICE, &PreferencesWindow::OnChoiceBodyPart, this,
       PreferencesControlId(prefs_layout::kBodyPart));
  Bind(wxEVT_CHOICE, &PreferencesWindow::OnChoiceNode, this,
       PreferencesControlId(prefs_layout::kNodeId));
  Bind(wxEVT_TEXT, &PreferencesWindow::OnNodeDescription, this,
       PreferencesControlId(prefs_layout::kNodeDescription));
  Bind(wxEVT_COLOURPICKER_CHANGED, &PreferencesWindow::OnSelectColour, this,
       PreferencesControlId(prefs_layout::kNodeColour));
  Bind(wxEVT_SLIDER, &PreferencesWindow::OnSliderUpdateSpeed, this,
       PreferencesControlId(prefs_layout::kGraphUpdateSpeed));
  Bind(wxEVT_SLIDER, &PreferencesWindow::OnSliderDownSampling, this,
       PreferencesControlId(prefs_layout::kGlobalDownSampling));

  const wxSize icon(16, 16);
  for (wxBitmapButton* reset : resets) {
    reset->SetBitmap(wxBitmapBundle());
    reset->SetBitmap(ResourceImages::GetBitmapBundle("edit-undo-5", icon, false));
    reset->SetBitmapPosition(wxLEFT);
    reset->SetBitmapDisabled(ResourceImages::GetBitmapBundle("edit-undo-5", icon, true));
  }
  // Before Initialize(), which deletes two pages in default mode: a tool tip for a control gone
  // with its page would fail the lookup, and then no tip at all would be set.
  InitializeTooltips();
  // Before RevertAll(), which selects among the renderer entries and body parts filled in here.
  Initialize();
  RevertAll();
}

PreferencesWindow::~PreferencesWindow() = default;

// The lookup reports through frame_, so frame_ must be set before the first call. Each operation
// makes its own lookup, and its Complete() therefore speaks for that operation's controls alone.
ControlLookup PreferencesWindow::Lookup(const char* owner) {
  return ControlLookup(this, owner, [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

// User modes 2 and above are expert. In the lower ones Initialize() deletes the body and advanced
// pages, so the apply and revert steps of those pages are called only when this is true.
bool PreferencesWindow::Expert() const { return frame_->GetUserMode() > 1; }

void PreferencesWindow::Initialize() {
  ControlLookup look = Lookup();
  auto* bodyPart = look.Find<wxChoice>(prefs_layout::kBodyPart);
  auto* renderer = look.Find<wxChoice>(prefs_layout::kGraphHardwareAcceleration);
  if (!look.Complete("Initialize")) return;
  if (!Expert()) {
    RemoveTab(wxString(prefs_layout::kBodyPage.data(), prefs_layout::kBodyPage.size()));
    RemoveTab(wxString(prefs_layout::kAdvancedPage.data(), prefs_layout::kAdvancedPage.size()));
  }
  // A stored renderer no longer on offer gives way to the last one, and the
  // platform's default shows as the renderer it is: applied at once.
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const auto entries =
      prefs_rules::RendererEntriesOf(mpWindow::GetAvailableRenderers(), settings.graphicsRenderer,
                                     [](int type) { return mpWindow::GetRendererName(type); });
  // Drops the entries the layout brought along, so that the choice holds just the renderers found
  // above.
  renderer->Clear();
  for (const wxString& name : entries.names) renderer->Append(name);
  // With no entries the stored renderer is left alone and nothing is applied.
  if (!entries.names.empty()) {
    renderer->SetSelection(static_cast<int>(entries.selected));
    // The type is taken back from the selected entry's text, as ApplyGraph() does, so the order of
    // the entries need not follow the type numbers. Anti-aliasing is passed on as stored.
    frame_->SetGraphicsRenderer(mpWindow::GetRendererType(renderer->GetStringSelection()),
                                settings.antiAliasing);
  }
  // Looked up above even in default mode, where its page is gone by now.
  if (Expert()) {
    bodyPart->Clear();
    // Entries go in by segment index without gaps: the body methods use the choice's selection
    // directly as the segment index, so sorting or leaving out an entry would mix up the segments.
    for (int i = 0; i < BodySegment::kCount; ++i)
      bodyPart->Append(wxString::FromUTF8(BodySegment::GetName(i)));
    // Selecting from code raises no choice event; the segment's values appear when RevertBody()
    // shows them.
    bodyPart->SetSelection(0);
  }
}

void PreferencesWindow::RemoveTab(const wxString& title) {
  ControlLookup look = Lookup();
  auto* tabs = look.Find<wxNotebook>(prefs_layout::kTabs);
  if (!look.Complete("RemoveTab")) return;
  for (size_t i = 0; i < tabs->GetPageCount(); ++i) {
    if (tabs->GetPageText(i) == title) {
      // Deleting moves the later pages down by one, so the loop must not go on with its old index.
      // A title no page has changes nothing.
      tabs->DeletePage(i);
      return;
    }
  }
}

void PreferencesWindow::ShowTab(const wxString& page) {
  ControlLookup look = Lookup();
  auto* tabs = look.Find<wxNotebook>(prefs_layout::kTabs);
  if (!look.Complete("ShowTab")) return;
  for (size_t i = 0; i < tabs->GetPageCount(); ++i) {
    if (tabs->GetPageText(i) == page) tabs->SetSelection(i);
  }
  RaiseWindow(this);
}

void PreferencesWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  // Controls and texts are collected first and set only after Complete() has passed, so the tips
  // are set either all together or not at all.
  std::vector<std::pair<wxWindow*, wxString>> tips;
  // The texts are made with the period as it is at this call; tips already set do not follow a
  // later change of the setting.
  const unsigned storeSeconds = static_cast<unsigned>(frame_->GetSettings().timeoutStoreConfig);
  for (const auto& tip : preferences_tooltips::Tooltips()) {
    tips.emplace_back(look.Find<wxWindow>(tip.control),
                      preferences_tooltips::TooltipText(tip, storeSeconds));
  }
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [control, text] : tips) control->SetToolTip(text);
}

void PreferencesWindow::RevertAll() {
  RevertGlobal();
  RevertGraph();
  RevertNodes();
  RevertOrientation();
  RevertTracker();
  RevertFFT();
  // In default mode these two pages are gone, and their steps would only report missing controls.
  if (Expert()) {
    RevertBody();
    RevertAdvanced();
  }
}

// Writes the groups one after the other without a common check beforehand. An invalid spectrum
// field or body node id therefore stops only its own group, while the groups before and after it
// are still applied.
void PreferencesWindow::OnButtonApply(wxCommandEvent&) {
  // As RevertAll: each step stops on its own missing control, the next runs.
  ApplyGlobal();
  ApplyGraph();
  ApplyNodes();
  ApplyOrientation();
  ApplyTracker();
  ApplyFFT();
  if (Expert()) {
    ApplyBody();
    ApplyAdvanced();
  }
}

// The Global group's controls, but for the value label and the button.
struct PreferencesGlobalControls {
  wxCheckBox* smallLegend;
  wxCheckBox* autoUpdate;
  wxCheckBox* storeSettings;
  wxCheckBox* openExport;
  wxCheckBox* includeNetwork;
  wxSlider* downSampling;
  wxSpinCtrl* statisticsPeriod;
  wxSpinCtrl* history;

  // Finds all the group's controls in one go, so the caller needs a single Complete() for them.
  // The pointers must not be used before that check has passed. Apply and revert share this list,
  // which keeps the two directions on the same controls.
  explicit PreferencesGlobalControls(ControlLookup& look)
      : smallLegend(look.Find<wxCheckBox>(prefs_layout::kGlobalSmallLegend)),
        autoUpdate(look.Find<wxCheckBox>(prefs_layout::kGlobalAutoUpdate)),
        storeSettings(look.Find<wxCheckBox>(prefs_layout::kGlobalStoreSensorSettings)),
        openExport(look.Find<wxCheckBox>(prefs_layout::kGlobalOpenExport)),
        includeNetwork(look.Find<wxCheckBox>(prefs_layout::kGlobalIncludeNetwork)),
        downSampling(look.Find<wxSlider>(prefs_layout::kGlobalDownSampling)),
        statisticsPeriod(look.Find<wxSpinCtrl>(prefs_layout::kGlobalStatisticsPeriod)),
        history(look.Find<wxSpinCtrl>(prefs_layout::kGlobalHistory)) {}
};

void PreferencesWindow::ApplyGlobal() {
  ControlLookup look = Lookup();
  const PreferencesGlobalControls c(look);
  if (!look.Complete("ApplyGlobal")) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const int legendSize = prefs_rules::LegendSizeOf(c.smallLegend->GetValue());
  // The node colours are refreshed only when the size really changes, and after the new size is
  // stored, so that the refresh can work with it.
  if (settings.legendBitmapSize != legendSize) {
    settings.legendBitmapSize = legendSize;
    frame_->RefreshNodeColours();
  }
  settings.autoUpdate = c.autoUpdate->GetValue();
  settings.autoOpenExportWindow = c.openExport->GetValue();
  settings.showNetworkAdapters = c.includeNetwork->GetValue();
  settings.autoStoreSettings = c.storeSettings->GetValue();
  // The slider position is turned into the stored value by the rules; RevertGlobal() puts the
  // stored value back on the slider as it is.
  settings.plotUpdateDownSampling = prefs_rules::DownSamplingOf(c.downSampling->GetValue());
  settings.statsPeriod = c.statisticsPeriod->GetValue();
  settings.plotHistorySeconds = c.history->GetValue();
  // Called after the history length is stored, so the buffers can be sized for the new value. It
  // runs at every Apply, changed or not.
  frame_->UpdatePlotBufferSize();
}

void PreferencesWindow::RevertGlobal() {
  ControlLookup look = Lookup();
  const PreferencesGlobalControls c(look);
  if (!look.Complete("RevertGlobal")) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  c.smallLegend->SetValue(prefs_rules::IsSmallLegend(static_cast<int>(settings.legendBitmapSize)));
  c.autoUpdate->SetValue(settings.autoUpdate);
  c.storeSettings->SetValue(settings.autoStoreSettings);
  c.openExport->SetValue(settings.autoOpenExportWindow);
  c.includeNetwork->SetValue(settings.showNetworkAdapters);
  c.downSampling->SetValue(static_cast<int>(settings.plotUpdateDownSampling));
  c.statisticsPeriod->SetValue(static_cast<int>(settings.statsPeriod));
  c.history->SetValue(static_cast<int>(settings.plotHistorySeconds));
  // Moving a slider from code raises no slider event, so the handler is called directly to bring
  // the number beside it up to date. The handler does not read the event, and an empty one will
  // do.
  wxCommandEvent update;
  OnSliderDownSampling(update);
}

void PreferencesWindow::OnSliderDownSampling(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* slider = look.Find<wxSlider>(prefs_layout::kGlobalDownSampling);
  auto* label = look.Find<wxStaticText>(prefs_layout::kGlobalDownSamplingVal);
  if (!look.Complete("OnSliderDownSampling")) return;
  label->SetLabel(wxString::Format("%d", slider->GetValue()));
}

void PreferencesWindow::OnButtonRegisterExt(wxCommandEvent&) {
  // Registers whatever the setting says, and leaves the setting as it was.
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const bool stored = settings.registerFileExt;
  // The flag is raised only around the call and put back right after it, so pressing the button
  // does not change what the settings hold for later.
  settings.registerFileExt = true;
  frame_->RegisterFileTypes();
  settings.registerFileExt = stored;
}

// The Graph group's controls, but for the value label.
struct PreferencesGraphControls {
  wxCheckBox* autoScaling;
  wxCheckBox* minutes;
  wxCheckBox* gridX;
  wxCheckBox* gridY;
  wxCheckBox* antiAliasing;
  wxCheckBox* gaps;
  wxCheckBox* multithread;
  wxChoice* renderer;
  wxChoice* background;
  wxSlider* updateSpeed;

  explicit PreferencesGraphControls(ControlLookup& look)
      : autoScaling(look.Find<wxCheckBox>(prefs_layout::kGraphAutoScaling)),
        minutes(look.Find<wxCheckBox>(prefs_layout::kGraphMinutesX)),
        gridX(look.Find<wxCheckBox>(prefs_layout::kGraphGridX)),
        gridY(look.Find<wxCheckBox>(prefs_layout::kGraphGridY)),
        antiAliasing(look.Find<wxCheckBox>(prefs_layout::kGraphAntialiasing)),
        gaps(look.Find<wxCheckBox>(prefs_layout::kGraphGaps)),
        multithread(look.Find<wxCheckBox>(prefs_layout::kGraphMultithread)),
        renderer(look.Find<wxChoice>(prefs_layout::kGraphHardwareAcceleration)),
        background(look.Find<wxChoice>(prefs_layout::kGraphBackground)),
        updateSpeed(look.Find<wxSlider>(prefs_layout::kGraphUpdateSpeed)) {}
};

void PreferencesWindow::ApplyGraph() {
  ControlLookup look = Lookup();
  const PreferencesGraphControls c(look);
  if (!look.Complete("ApplyGraph")) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  frame_->SetAutoScaleY(c.autoScaling->GetValue());
  // Only the time axis's mode is this group's.
  frame_->SetPlotAxisModes(settings.plotUpdateFFTlogaritmicFreq, settings.plotUpdateFFTlogaritmic,
                           !c.minutes->GetValue());
  // Entry 1 is the white background. Entry 0, and also no selection at all (-1), count as not
  // white. The frame is called only when this differs from the setting.
  const bool white = c.background->GetSelection() == 1;
  if (white != settings.plotBackgroundWhite) frame_->SetPlotBackgroundWhite(white);
  frame_->SetPlotGrid(c.gridX->GetValue(), c.gridY->GetValue());
  // Where rendering off the GUI thread is not possible the box is off and
  // disabled: the stored choice stays for a platform that can.
  const bool threaded =
      mpWindow::CanUseThread() ? c.multithread->GetValue() : settings.multithreadRendering;
  // The slider holds a position, not a time: the rules turn it into the interval here, and
  // RevertGraph() uses the opposite conversion to place the slider.
  frame_->SetPlotUpdateInterval(prefs_rules::IntervalOfSpeedPosition(c.updateSpeed->GetValue()),
                                threaded);
  settings.plotLossAsGap = c.gaps->GetValue();
  // The type comes from the entry's text, not its index, since the entries are only the renderers
  // on offer. When neither it nor anti-aliasing has changed, the method returns without setting
  // the renderer again. Anything added to this method belongs before that return, or it would be
  // skipped in just that case.
  const int type = mpWindow::GetRendererType(c.renderer->GetStringSelection());
  if (type == settings.graphicsRenderer && c.antiAliasing->GetValue() == settings.antiAliasing)
    return;
  frame_->SetGraphicsRenderer(type, c.antiAliasing->GetValue());
}

void PreferencesWindow::RevertGraph() {
  ControlLookup look = Lookup();
  const PreferencesGraphControls c(look);
  if (!look.Complete("RevertGraph")) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  c.autoScaling->SetValue(settings.autoScaleY);
  // The box means minutes while the setting means seconds, so the value is negated here and again
  // in ApplyGraph(): plotXaxisSeconds true shows as an empty box, and an empty box is applied as
  // true.
  c.minutes->SetValue(!settings.plotXaxisSeconds);
  c.gridX->SetValue(settings.xAxisGrid);
  c.gridY->SetValue(settings.yAxisGrid);
  c.gaps->SetValue(settings.plotLossAsGap);
  c.antiAliasing->SetValue(settings.antiAliasing);
  const bool threads = mpWindow::CanUseThread();
  c.multithread->Enable(threads);
  // Without thread support the box shows off even when the stored choice is on, so the box alone
  // does not tell what is stored.
  c.multithread->SetValue(threads && settings.multithreadRendering);
  // Looked up by name because the entry's index is not the renderer's type. If the name is not on
  // offer, the present selection stays.
  const int entry = c.renderer->FindString(mpWindow::GetRendererName(settings.graphicsRenderer));
  if (entry != wxNOT_FOUND) c.renderer->SetSelection(entry);
  c.background->SetSelection(settings.plotBackgroundWhite ? 1 : 0);
  c.updateSpeed->SetValue(prefs_rules::SpeedPositionOfInterval(settings.plotUpdateInterval));
  wxCommandEvent update;
  OnSliderUpdateSpeed(update);
}

void PreferencesWindow::OnSliderUpdateSpeed(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* slider = look.Find<wxSlider>(prefs_layout::kGraphUpdateSpeed);
  auto* label = look.Find<wxStaticText>(prefs_layout::kGraphUpdateSpeedVal);
  if (!look.Complete("OnSliderUpdateSpeed")) return;
  label->SetLabel(prefs_rules::SpeedLabel(slider->GetValue()));
}

void PreferencesWindow::ApplyAdvanced() {
  ControlLookup look = Lookup();
  auto* level = look.Find<wxChoice>(prefs_layout::kAdvancedDebugLevel);
  auto* pdr = look.Find<wxCheckBox>(prefs_layout::kPdrEnable);
  if (!look.Complete("ApplyAdvanced")) return;
  // A text that names no debug level, as with no selection, leaves the library's level unchanged.
  if (const auto chosen = prefs_rules::DebugLevelOf(level->GetStringSelection()))
    velmora::debug::SetLevel(*chosen);
  frame_->GetSettings().pdrEnabled = pdr->GetValue();
  // The setting is stored first, so that a map dialog told to set up its PDR again finds the new
  // value. Without a map dialog only the setting changes.
  if (MapDialog* map = frame_->Map()) map->InitializePDR();
}

void PreferencesWindow::RevertAdvanced() {
  ControlLookup look = Lookup();
  auto* level = look.Find<wxChoice>(prefs_layout::kAdvancedDebugLevel);
  auto* pdr = look.Find<wxCheckBox>(prefs_layout::kPdrEnable);
  if (!look.Complete("RevertAdvanced")) return;
  // The level is the library's, read back: the dialog does not keep it.
  level->SetSelection(static_cast<int>(
      prefs_rules::DebugLevelEntry(PreferencesChoiceTexts(*level), velmora::debug::GetLevel())));
  pdr->SetValue(frame_->GetSettings().pdrEnabled);
}

void PreferencesWindow::OnPDRParameters(wxCommandEvent&) {
  // Made at the first press and then kept, so later presses show the same window where the user
  // left it; it is centred only once. It is a child of this window, and wxWidgets deletes children
  // with their parent.
  if (!pdrParameters_) {
    pdrParameters_ = new PDRParametersDialog(this, *frame_);
    pdrParameters_->CentreOnParent(wxBOTH);
  }
  pdrParameters_->Show();
  pdrParameters_->SetFocus();
}

void PreferencesWindow::OnShow(wxShowEvent& event) {
  // The fit waits until the show has been handled; later shows keep the
  // size the user gave the window.
  if (event.IsShown() && firstShow_) {
    firstShow_ = false;
    CallAfter([this] { Fit(); });
  }
  event.Skip();
}

void PreferencesWindow::OnSize(wxSizeEvent& event) {
  Refresh();
  event.Skip();
}

void PreferencesWindow::OnClose(wxCloseEvent&) {
  // Consumed: closing only hides.
  Hide();
  // Puts the stored values back while the window is hidden, so the next show does not start with
  // edits that were never applied. Pending node and body edits are dropped as well.
  RevertAll();
}

void PreferencesWindow::OnButtonClose(wxCommandEvent&) {
  Hide();
  RevertAll();
}

// The orientation group's controls, but for the two parameter buttons.
struct PreferencesOrientationControls {
  wxCheckBox* enable;
  wxCheckBox* useCompass;
  wxCheckBox* resetInRest;
  wxTextCtrl* yaw;
  wxChoice* algorithm;

  explicit PreferencesOrientationControls(ControlLookup& look)
      : enable(look.Find<wxCheckBox>(prefs_layout::kOrientationEnable)),
        useCompass(look.Find<wxCheckBox>(prefs_layout::kOrientationUseCompass)),
        resetInRest(look.Find<wxCheckBox>(prefs_layout::kOrientationResetInRest)),
        yaw(look.Find<wxTextCtrl>(prefs_layout::kOrientationDefaultYaw)),
        algorithm(look.Find<wxChoice>(prefs_layout::kOrientationAlgorithm)) {}
};

void PreferencesWindow::ApplyOrientation() {
  ControlLookup look = Lookup();
  const PreferencesOrientationControls c(look);
  if (!look.Complete("ApplyOrientation")) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  velmora::OrientationSettings& orientation = settings.orientationSettings;
  settings.enableOrientation = c.enable->GetValue();
  orientation.useCompass = c.useCompass->GetValue();
  orientation.resetInRest = c.resetInRest->GetValue();
  // With nothing selected the stored algorithm stays. Without the test, -1 would be cast to
  // 4294967295 and stored as the algorithm.
  if (c.algorithm->GetSelection() != wxNOT_FOUND)
    orientation.algorithm = static_cast<uint32_t>(c.algorithm->GetSelection());
  // A yaw that is not a number keeps the one in force, without a word.
  if (const auto yaw = parameter_rules::ParseNumber(c.yaw->GetValue()))
    orientation.initialYaw = *yaw;
  // The settings record is complete by now, and the library is given the same values in two calls.
  // Both run at every Apply, whether or not something changed.
  velmora::OrientationEnable(settings.enableOrientation);
  velmora::OrientationUpdateSettings(orientation);
}

void PreferencesWindow::RevertOrientation() {
  ControlLookup look = Lookup();
  const PreferencesOrientationControls c(look);
  if (!look.Complete("RevertOrientation")) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const velmora::OrientationSettings& orientation = settings.orientationSettings;
  c.enable->SetValue(settings.enableOrientation);
  c.useCompass->SetValue(orientation.useCompass);
  c.resetInRest->SetValue(orientation.resetInRest);
  // Replaces whatever was typed, including a text that ApplyOrientation() did not take as a
  // number.
  c.yaw->ChangeValue(parameter_rules::FormatNumber(orientation.initialYaw));
  // A stored algorithm beyond the entries of the choice leaves the selection as it is. The value
  // is unsigned, so this one comparison covers the whole range.
  if (orientation.algorithm < c.algorithm->GetCount())
    c.algorithm->SetSelection(static_cast<int>(orientation.algorithm));
}

void PreferencesWindow::OnOrientationParameters(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* algorithm = look.Find<wxChoice>(prefs_layout::kOrientationAlgorithm);
  if (!look.Complete("OnOrientationParameters")) return;
  if (!orientationParameters_) {
    orientationParameters_ = new OrientationParametersDialog(this, *frame_);
    orientationParameters_->CentreOnParent(wxBOTH);
  }
  // One page per algorithm in the choice's order, then the bias page.
  const bool algorithmPage =
      event.GetId() == PreferencesControlId(prefs_layout::kOrientationAlgorithmParameters);
  // With three algorithms and the second one selected, the algorithm button opens page 1 and the
  // bias button page 3. With nothing selected (-1) the algorithm button opens page 0. The
  // selection on show counts here, applied or not.
  const int selected = algorithm->GetSelection();
  const unsigned page = algorithmPage ? static_cast<unsigned>(selected < 0 ? 0 : selected)
                                      : static_cast<unsigned>(algorithm->GetCount());
  orientationParameters_->ShowTab(page);
}

// The spectrum group's controls.
struct PreferencesFftControls {
  wxChoice* window;
  wxSpinCtrl* power;
  wxChoice* scaleX;
  wxChoice* scaleY;
  wxTextCtrl* interval;
  wxCheckBox* removeDC;
  wxTextCtrl* averaging;

  explicit PreferencesFftControls(ControlLookup& look)
      : window(look.Find<wxChoice>(prefs_layout::kFftWindow)),
        power(look.Find<wxSpinCtrl>(prefs_layout::kFftPower)),
        scaleX(look.Find<wxChoice>(prefs_layout::kFftScaleX)),
        scaleY(look.Find<wxChoice>(prefs_layout::kFftScaleY)),
        interval(look.Find<wxTextCtrl>(prefs_layout::kFftInterval)),
        removeDC(look.Find<wxCheckBox>(prefs_layout::kFftRemoveDc)),
        averaging(look.Find<wxTextCtrl>(prefs_layout::kFftAveraging)) {}
};

namespace {

// The null colour gives the field its normal background back, so no earlier colour has to be
// remembered. The refresh makes the new colour visible at once.
void ShowPreferenceValidity(wxTextCtrl* field, bool valid) {
  field->SetBackgroundColour(valid ? wxNullColour : wxColour(255, 0, 0, wxALPHA_OPAQUE));
  field->Refresh();
}

}  // namespace

void PreferencesWindow::ApplyFFT() {
  ControlLookup look = Lookup();
  const PreferencesFftControls c(look);
  if (!look.Complete("ApplyFFT")) return;
  // Both texts are read and both fields coloured before either result is acted on, so the user
  // sees two mistakes at once and not one after the other.
  const auto interval = prefs_rules::FftIntervalOf(c.interval->GetValue());
  const auto averaging = prefs_rules::FftAveragingOf(c.averaging->GetValue());
  ShowPreferenceValidity(c.interval, interval.has_value());
  ShowPreferenceValidity(c.averaging, averaging.has_value());
  Refresh();
  // One bad field holds back the whole group: window, power, scales and DC removal also stay as
  // they were until both texts are valid.
  if (!interval || !averaging) return;

  VelmoraStudioConfig& settings = frame_->GetSettings();
  const auto window = static_cast<int32_t>(c.window->GetSelection());
  const auto power = static_cast<int32_t>(c.power->GetValue());
  // Compared before the assignments below overwrite the old values; moved after them, it would
  // find no difference. The interval and DC removal join in further down in the same way.
  bool changed = settings.plotUpdateFFTwindow != window || settings.plotUpdateFFTpower != power;
  settings.plotUpdateFFTwindow = window;
  settings.plotUpdateFFTpower = power;
  // Only the two scale modes belong to this group. The time axis's mode is passed on as stored,
  // the counterpart of what ApplyGraph() does with the scales.
  frame_->SetPlotAxisModes(c.scaleX->GetSelection() == 1, c.scaleY->GetSelection() == 1,
                           settings.plotXaxisSeconds);
  const auto milliseconds = static_cast<int32_t>(*interval);
  changed = changed || settings.plotUpdateFFTinterval != milliseconds ||
            settings.plotUpdateFFTremoveDC != c.removeDC->GetValue();
  settings.plotUpdateFFTinterval = milliseconds;
  settings.plotUpdateFFTremoveDC = c.removeDC->GetValue();
  settings.plotUpdateFFTaveraging = static_cast<int32_t>(*averaging);
  // The averaging count and the axis scales alone leave the transforms be.
  if (changed) {
    // Takes its arguments from the settings just stored, so the transforms and the record agree. A
    // power changed from 10 to 11 leads here; an averaging count changed from 1 to 4 is only
    // stored.
    velmora::FFTInit(static_cast<uint32_t>(settings.plotUpdateFFTpower),
                     static_cast<uint32_t>(settings.plotUpdateFFTinterval),
                     static_cast<velmora::FFTWindowFunction>(settings.plotUpdateFFTwindow),
                     settings.plotUpdateFFTremoveDC);
  }
}

void PreferencesWindow::RevertFFT() {
  ControlLookup look = Lookup();
  const PreferencesFftControls c(look);
  if (!look.Complete("RevertFFT")) return;
  // Not const, unlike in the other groups' revert steps, because the interval may be raised below.
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // The stored value is signed, so a negative one is ruled out before the cast. Outside the
  // entries, the choice keeps its selection.
  if (settings.plotUpdateFFTwindow >= 0 &&
      static_cast<unsigned>(settings.plotUpdateFFTwindow) < c.window->GetCount())
    c.window->SetSelection(settings.plotUpdateFFTwindow);
  c.power->SetValue(static_cast<int>(settings.plotUpdateFFTpower));
  c.scaleX->SetSelection(settings.plotUpdateFFTlogaritmicFreq ? 1 : 0);
  c.scaleY->SetSelection(settings.plotUpdateFFTlogaritmic ? 1 : 0);
  // The record itself takes the raised interval.
  constexpr auto kShortest = static_cast<int32_t>(prefs_rules::kFftMinimumInterval);
  if (settings.plotUpdateFFTinterval < kShortest) settings.plotUpdateFFTinterval = kShortest;
  c.interval->ChangeValue(
      prefs_rules::FftIntervalText(static_cast<uint32_t>(settings.plotUpdateFFTinterval)));
  // The text now comes from the settings, so the red left by a refused Apply no longer belongs to
  // it.
  ShowPreferenceValidity(c.interval, true);
  c.removeDC->SetValue(settings.plotUpdateFFTremoveDC);
  c.averaging->ChangeValue(
      wxString::Format("%u", static_cast<unsigned>(settings.plotUpdateFFTaveraging)));
  ShowPreferenceValidity(c.averaging, true);
  Refresh();
}

namespace {

wxColour PreferencesColourOf(const RgbaColour& colour) {
  return wxColour(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha());
}

RgbaColour PreferencesRgbaOf(const wxColour& colour) {
  return RgbaColour(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha());
}

}  // namespace

std::optional<uint64_t> PreferencesWindow::ChosenNode(const wxChoice& choice) const {
  // Entry i of the node box stands for nodeKeys_[i]. No selection (-1) or an index past the keys
  // gives no node, and the handlers then leave settings and pending edits alone.
  const int selected = choice.GetSelection();
  if (selected < 0 || static_cast<size_t>(selected) >= nodeKeys_.size()) return std::nullopt;
  return nodeKeys_[static_cast<size_t>(selected)];
}

void PreferencesWindow::FillNodeBox() {
  ControlLookup look = Lookup();
  auto* nodes = look.Find<wxChoice>(prefs_layout::kNodeId);
  if (!look.Complete("FillNodeBox")) return;
  // Adds, never removes: the entries and nodeKeys_ stay side by side.
  for (const auto& [id, info] : frame_->GetSettings().nodeInfo) {
    // The record under id 0 gets no entry, so it cannot be chosen or edited here.
    if (id == 0) continue;
    const wxString text = prefs_rules::NodeEntryText(info.nodeID, id);
    // A node counts as listed when its text is there, so this can be called again at any time and
    // adds just the new nodes.
    if (nodes->FindString(text, false) != wxNOT_FOUND) continue;
    // Read again for each node, because every insertion moves the entries behind it.
    std::vector<wxString> entries;
    for (unsigned i = 0; i < nodes->GetCount(); ++i) entries.push_back(nodes->GetString(i));
    const size_t at = prefs_rules::NodeEntryPosition(entries, info.nodeID);
    nodes->Insert(text, static_cast<unsigned>(at));
    // The id goes in at the same index as its text. With keys a and c and position 1 for b, both
    // lists become a, b, c. Inserting into only one of them would make later choices edit the
    // wrong node.
    nodeKeys_.insert(nodeKeys_.begin() + static_cast<std::ptrdiff_t>(at), id);
  }
  // Only a box without a selection gets its first entry chosen. That raises no event, so the
  // caller has to show the node's values itself, as RevertNodes() does.
  if (nodes->GetCount() > 0 && nodes->GetSelection() == wxNOT_FOUND) nodes->SetSelection(0);
}

void PreferencesWindow::OnChoiceNode(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* nodes = look.Find<wxChoice>(prefs_layout::kNodeId);
  auto* description = look.Find<wxTextCtrl>(prefs_layout::kNodeDescription);
  auto* colour = look.Find<wxColourPickerCtrl>(prefs_layout::kNodeColour);
  if (!look.Complete("OnChoiceNode")) return;
  const auto id = ChosenNode(*nodes);
  if (!id) return;
  NodeInfo& info = frame_->GetSettings().GetNodeInfo(0, *id);
  // A pending edit goes before the stored value, here and for the colour, so that going to another
  // node and back shows what the user had entered.
  const auto pendingText = pendingDescriptions_.find(*id);
  // Raises the text event: the shown text becomes the node's pending one.
  description->SetValue(pendingText != pendingDescriptions_.end() ? pendingText->second
                                                                  : info.description);
  const auto pendingColour = pendingColours_.find(*id);
  // Setting the picker from code raises no event, so a colour becomes pending only when the user
  // picks one, other than the description above.
  colour->SetColour(pendingColour != pendingColours_.end() ? pendingColour->second
                                                           : PreferencesColourOf(info.colour));
}

void PreferencesWindow::OnNodeDescription(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* nodes = look.Find<wxChoice>(prefs_layout::kNodeId);
  auto* description = look.Find<wxTextCtrl>(prefs_layout::kNodeDescription);
  if (!look.Complete("OnNodeDescription")) return;
  // Runs on every change of the text, typed or set by OnChoiceNode(), and replaces the node's
  // earlier pending text. It relies on the box already being on the node whose text is shown.
  if (const auto id = ChosenNode(*nodes)) pendingDescriptions_[*id] = description->GetValue();
}

void PreferencesWindow::OnSelectColour(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* nodes = look.Find<wxChoice>(prefs_layout::kNodeId);
  auto* colour = look.Find<wxColourPickerCtrl>(prefs_layout::kNodeColour);
  if (!look.Complete("OnSelectColour")) return;
  if (const auto id = ChosenNode(*nodes)) pendingColours_[*id] = colour->GetColour();
}

void PreferencesWindow::OnResetDescription(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* nodes = look.Find<wxChoice>(prefs_layout::kNodeId);
  if (!look.Complete("OnResetDescription")) return;
  const auto id = ChosenNode(*nodes);
  if (!id) return;
  // The pending text has to go before OnChoiceNode() runs, or that would show it again in place of
  // the cleared one. The stored description is cleared at once, so Close does not bring it back.
  pendingDescriptions_.erase(*id);
  frame_->GetSettings().GetNodeInfo(0, *id).description.clear();
  frame_->RefreshNodeColours();
  OnChoiceNode(event);
}

void PreferencesWindow::OnResetColour(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  auto* nodes = look.Find<wxChoice>(prefs_layout::kNodeId);
  if (!look.Complete("OnResetColour")) return;
  const auto id = ChosenNode(*nodes);
  if (!id) return;
  // As with the description, a pending colour left here would be shown by OnChoiceNode() and
  // written back by the next Apply.
  pendingColours_.erase(*id);
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // Unset, then fetched again: the record gives it its derived colour.
  settings.GetNodeInfo(0, *id).colour = RgbaColour();
  settings.GetNodeInfo(0, *id);
  frame_->RefreshNodeColours();
  OnChoiceNode(event);
}

void PreferencesWindow::OnResetAll(wxCommandEvent& event) {
  // Emptied first, since the refresh of the page below prefers pending values. This drops the
  // edits of all nodes, not just of the one shown.
  pendingColours_.clear();
  pendingDescriptions_.clear();
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // Goes through the settings' records and not the entries of the box, so the record under id 0 is
  // reset too.
  for (auto& [id, info] : settings.nodeInfo) {
    info.colour = RgbaColour();
    info.description.clear();
    // Called for its effect on the record, which receives its derived colour now that the colour
    // is unset.
    settings.GetNodeInfo(0, id);
  }
  OnChoiceNode(event);
  frame_->RefreshNodeColours();
}

void PreferencesWindow::ApplyNodes() {
  // Needs no controls: each edit was put into the pending maps when it was made, together with its
  // node id. So all edited nodes are written, whichever one is shown.
  VelmoraStudioConfig& settings = frame_->GetSettings();
  for (const auto& [id, colour] : pendingColours_)
    settings.GetNodeInfo(0, id).colour = PreferencesRgbaOf(colour);
  pendingColours_.clear();
  for (const auto& [id, text] : pendingDescriptions_)
    settings.GetNodeInfo(0, id).description = text;
  // Emptied once written, so a later Apply does not write the same edits over newer values in the
  // settings. The display is refreshed once, after both loops.
  pendingDescriptions_.clear();
  frame_->RefreshNodeColours();
}

void PreferencesWindow::RevertNodes() {
  pendingColours_.clear();
  pendingDescriptions_.clear();
  // Filling comes before showing: on the first call it chooses an entry, and without a selection
  // OnChoiceNode() would show nothing. The pending maps are empty by then, so the stored values
  // appear.
  FillNodeBox();
  wxCommandEvent show;
  OnChoiceNode(show);
}

// The tracker group's controls, but for the file and reset buttons.
struct PreferencesTrackerControls {
  wxCheckBox* nodes;
  wxCheckBox* angles;
  wxCheckBox* frame;
  wxCheckBox* axes;
  wxColourPickerCtrl* colour;
  wxCheckBox* custom;
  wxTextCtrl* file;
  wxSlider* scale;

  explicit PreferencesTrackerControls(ControlLookup& look)
      : nodes(look.Find<wxCheckBox>(prefs_layout::kTrackerShowNodes)),
        angles(look.Find<wxCheckBox>(prefs_layout::kTrackerShowAngles)),
        frame(look.Find<wxCheckBox>(prefs_layout::kTrackerShowFrame)),
        axes(look.Find<wxCheckBox>(prefs_layout::kTrackerShowAxes)),
        colour(look.Find<wxColourPickerCtrl>(prefs_layout::kTrackerColour)),
        custom(look.Find<wxCheckBox>(prefs_layout::kTrackerCustomEnable)),
        file(look.Find<wxTextCtrl>(prefs_layout::kTrackerCustomFileTextbox)),
        scale(look.Find<wxSlider>(prefs_layout::kTrackerScaleFactor)) {}
};

namespace {

// Converts by way of the colour's CSS text. A text that cannot be read gives a default RgbaColour
// and no error.
RgbaColour PreferencesCssColour(const wxColour& colour) {
  return RgbaColour::FromCssText(colour.GetAsString(wxC2S_CSS_SYNTAX)).value_or(RgbaColour());
}

}  // namespace

void PreferencesWindow::ApplyTracker() {
  ControlLookup look = Lookup();
  const PreferencesTrackerControls c(look);
  if (!look.Complete("ApplyTracker")) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  settings.showTrackerNodes = c.nodes->GetValue();
  settings.showTrackerAngles = c.angles->GetValue();
  settings.showTrackerAxes = c.axes->GetValue();
  settings.showTrackerFrame = c.frame->GetValue();
  settings.trackerBackgroundColor = PreferencesCssColour(c.colour->GetColour());
  // Decides below whether the file is looked at. With the box off the model is neither checked nor
  // stored, no message appears, and the name in the settings stays for the next time the box is
  // on.
  settings.showTrackerCustomObj = c.custom->GetValue();
  settings.trackerScaleFactor = c.scale->GetValue();
  // A refused model leaves the one in use (the box stays on).
  if (settings.showTrackerCustomObj && ValidateCustomObject(c.file->GetValue()))
    settings.trackerObjName = c.file->GetValue();
  // Told last, when all values are stored. Without a tracker dialog the settings alone change.
  if (TrackerDialog* tracker = frame_->Tracker()) tracker->UpdateSettings();
}

void PreferencesWindow::RevertTracker() {
  ControlLookup look = Lookup();
  const PreferencesTrackerControls c(look);
  if (!look.Complete("RevertTracker")) return;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  c.nodes->SetValue(settings.showTrackerNodes);
  c.angles->SetValue(settings.showTrackerAngles);
  c.frame->SetValue(settings.showTrackerFrame);
  c.axes->SetValue(settings.showTrackerAxes);
  c.colour->SetColour(PreferencesColourOf(settings.trackerBackgroundColor));
  c.custom->SetValue(settings.showTrackerCustomObj);
  c.file->ChangeValue(settings.trackerObjName);
  // The stored name replaces the text in the field, so the red of a refused model is taken off
  // with it.
  ShowPreferenceValidity(c.file, true);
  c.scale->SetValue(settings.trackerScaleFactor);
  if (TrackerDialog* tracker = frame_->Tracker()) tracker->UpdateSettings();
  // Setting the box from code raises no checkbox event, so the handler is called to enable or
  // disable the file field and its button to match.
  wxCommandEvent check;
  OnCheckCustomObj(check);
}

void PreferencesWindow::OnCheckCustomObj(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* custom = look.Find<wxCheckBox>(prefs_layout::kTrackerCustomEnable);
  auto* file = look.Find<wxTextCtrl>(prefs_layout::kTrackerCustomFileTextbox);
  auto* choose = look.Find<wxButton>(prefs_layout::kTrackerCustomFileButton);
  if (!look.Complete("OnCheckCustomObj")) return;
  file->Enable(custom->GetValue());
  choose->Enable(custom->GetValue());
}

void PreferencesWindow::OnResetTrackerBackground(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* colour = look.Find<wxColourPickerCtrl>(prefs_layout::kTrackerColour);
  if (!look.Complete("OnResetTrackerBackground")) return;
  // At once: Close does not bring the old colour back.
  VelmoraStudioConfig& settings = frame_->GetSettings();
  // The colour to return to is this dialog's own background, not a fixed one.
  settings.trackerBackgroundColor = PreferencesCssColour(GetBackgroundColour());
  // The picker shows the colour read back from the settings, so it cannot differ from what was
  // stored.
  colour->SetColour(PreferencesColourOf(settings.trackerBackgroundColor));
  if (TrackerDialog* tracker = frame_->Tracker()) tracker->UpdateSettings();
}

void PreferencesWindow::OnButtonSelectFile(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* file = look.Find<wxTextCtrl>(prefs_layout::kTrackerCustomFileTextbox);
  if (!look.Complete("OnButtonSelectFile")) return;
  // Splits the present text so that the file dialog starts in its folder with its name filled in.
  const wxFileName current(file->GetValue());
  const wxString chosen =
      Prompter::AskOpenPath(this, "Open file...", current.GetPath(), current.GetFullName(),
                            "Wavefront OBJ File (*.obj)|*.obj;*.OBJ|All Files (*.*)|*.*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // An empty answer keeps the present path and its colour. A chosen path is only put in the field:
  // it is checked and stored by ApplyTracker(), and until then the red of the former file is taken
  // off.
  if (!chosen.empty()) {
    file->ChangeValue(chosen);
    ShowPreferenceValidity(file, true);
  }
  Refresh();
}

bool PreferencesWindow::ValidateCustomObject(const wxString& path) {
  ControlLookup look = Lookup("PreferencesDialog");
  auto* file = look.Find<wxTextCtrl>(prefs_layout::kTrackerCustomFileTextbox);
  // Without the field the model counts as refused, and ApplyTracker() keeps the stored one.
  if (!look.Complete("ValidateCustomObject")) return false;
  namespace check = custom_object_check;
  const check::Result result = check::CheckModelFile(path.utf8_string());
  const auto tell = [](const wxString& message) {
    Prompter::Ask(message, "Message", wxOK | wxCENTRE);
  };
  // The cases only choose the message. Whether the model is taken rests on result.Accepted()
  // alone, which also sets the field's colour, so a new verdict has to be dealt with in both
  // places.
  switch (result.verdict) {
    case check::Verdict::CannotOpen: tell("Unable to open the custom object file."); break;
    case check::Verdict::TooLarge:
      tell("The custom object file is too large (maximum is 10MB).");
      break;
    case check::Verdict::UnsupportedFaces:
      tell(
          "This custom object file contains faces in an unsupported format.\nCheck the manual "
          "for more information on using custom object files.\n\nFirst offending line:\n" +
          wxString::FromUTF8(result.offendingLine));
      break;
    case check::Verdict::AcceptedWithUnsupported:
      tell(
          "This custom object file contains unsupported elements and might not load "
          "correctly.\nCheck the manual for more information on using custom object files.");
      break;
    case check::Verdict::Accepted: break;
  }
  ShowPreferenceValidity(file, result.Accepted());
  Refresh();
  return result.Accepted();
}

// The body group's controls, but for the defaults button.
struct PreferencesBodyControls {
  wxChoice* part;
  wxComboBox* node;
  wxSlider* length;
  wxSlider* width;
  wxSlider* depth;
  wxChoice* offset;

  explicit PreferencesBodyControls(ControlLookup& look)
      : part(look.Find<wxChoice>(prefs_layout::kBodyPart)),
        node(look.Find<wxComboBox>(prefs_layout::kBodyNode)),
        length(look.Find<wxSlider>(prefs_layout::kBodyLength)),
        width(look.Find<wxSlider>(prefs_layout::kBodyWidth)),
        depth(look.Find<wxSlider>(prefs_layout::kBodyDepth)),
        offset(look.Find<wxChoice>(prefs_layout::kBodyOffset)) {}

  // What the controls show of segment `index`; none when the node field
  // holds no whole number of 0 or more.
  std::optional<BodySettings> Shown(int index) const {
    // The node number is the only typed value and so the only one that can fail; the callers must
    // handle an empty result before recording anything.
    const auto nodeID = body_part_rules::NodeOf(node->GetValue());
    if (!nodeID) return std::nullopt;
    // With no offset selected (-1) the segment is recorded with offset 0; without the max() the
    // cast would make a huge number of it.
    return BodySettings(wxString::FromUTF8(BodySegment::GetName(index)), *nodeID,
                        static_cast<uint32_t>(length->GetValue()),
                        static_cast<uint32_t>(width->GetValue()),
                        static_cast<uint32_t>(depth->GetValue()),
                        static_cast<uint32_t>(std::max(0, offset->GetSelection())));
  }
  // Changes the controls only, neither the settings nor the pending values. The caller sets
  // shownBodyPart_ to match, because the next change of segment files the controls' values under
  // that index.
  void Show(const BodySettings& values) const {
    const wxString number = wxString::Format("%u", values.nodeID);
    // A number not yet in the list is added at its place in the order, so the node of a stored
    // segment can be picked again later.
    if (node->FindString(number) == wxNOT_FOUND) {
      std::vector<wxString> entries;
      for (unsigned i = 0; i < node->GetCount(); ++i) entries.push_back(node->GetString(i));
      node->Insert(number,
                   static_cast<unsigned>(prefs_rules::NodeEntryPosition(entries, values.nodeID)));
    }
    node->ChangeValue(number);
    length->SetValue(static_cast<int>(values.length));
    width->SetValue(static_cast<int>(values.width));
    depth->SetValue(static_cast<int>(values.depth));
    // An offset beyond the entries leaves the selection where it was for the segment shown before.
    if (values.orientation < offset->GetCount())
      offset->SetSelection(static_cast<int>(values.orientation));
  }
};

void PreferencesWindow::OnChoiceBodyPart(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const PreferencesBodyControls c(look);
  if (!look.Complete("OnChoiceBodyPart")) return;
  const int selected = c.part->GetSelection();
  if (selected < 0 || selected >= BodySegment::kCount) return;
  // The choice is already on the new segment while the other controls still hold the old one, so
  // their values are filed under shownBodyPart_. Going from segment 2 to 5 puts the controls'
  // values into pendingBody_[2] before those of 5 are shown. An index of -1 means that the
  // controls hold no segment worth keeping.
  if (shownBodyPart_ >= 0) {
    const auto shown = c.Shown(shownBodyPart_);
    // The segment shown so far cannot be recorded: it stays shown.
    if (!shown) {
      // Puts the choice back to match the other controls. This raises no event, so the handler
      // does not run again.
      c.part->SetSelection(shownBodyPart_);
      return;
    }
    pendingBody_[shownBodyPart_] = *shown;
  }
  const auto& stored = frame_->GetSettings().bodyParts;
  BodySettings values;
  // Pending edits come first, then the stored settings, then the segment table. Chosen again, the
  // segment just recorded finds its own pending values, which is what OnDefaultBodyPart() relies
  // on.
  if (const auto pending = pendingBody_.find(selected); pending != pendingBody_.end()) {
    values = pending->second;
  } else if (const auto saved = stored.find(static_cast<uint32_t>(selected));
             saved != stored.end()) {
    values = saved->second;
  } else {
    // The segment table is the source for a segment without stored settings. The offset selected
    // at the moment is carried over for it.
    values =
        body_part_rules::SettingsOf(selected, BodySegment::Get(selected),
                                    static_cast<uint32_t>(std::max(0, c.offset->GetSelection())));
  }
  c.Show(values);
  // Set only after the values are shown, so the index and the controls always speak of the same
  // segment.
  shownBodyPart_ = selected;
}

void PreferencesWindow::OnDefaultBodyPart(wxCommandEvent& event) {
  ControlLookup look = Lookup();
  const PreferencesBodyControls c(look);
  if (!look.Complete("OnDefaultBodyPart")) return;
  const int selected = c.part->GetSelection();
  if (selected < 0 || selected >= BodySegment::kCount) return;
  // The second argument asks for the segment's default values, and the offset goes to entry 0.
  c.Show(body_part_rules::SettingsOf(selected, BodySegment::Get(selected, true), 0));
  // Set before the handler runs, so that it files the defaults under this segment. They reach the
  // settings and the segment table only with Apply.
  shownBodyPart_ = selected;
  // Records the defaults shown as the segment's pending values.
  OnChoiceBodyPart(event);
}

void PreferencesWindow::ApplyBody() {
  ControlLookup look = Lookup();
  const PreferencesBodyControls c(look);
  if (!look.Complete("ApplyBody")) return;
  const int selected = c.part->GetSelection();
  if (selected < 0 || selected >= BodySegment::kCount) return;
  // The segment on show has no up-to-date pending entry, since edits are recorded only when the
  // user changes segment. It is therefore read from the controls here.
  const auto shown = c.Shown(selected);
  if (!shown) {
    frame_->AddStatusMessage(1, "Preferences: invalid nodeID: " + c.node->GetValue());
    // Nothing is written in this case, not even the valid pending values of other segments. They
    // stay pending for the next Apply.
    return;
  }
  pendingBody_[selected] = *shown;
  auto& stored = frame_->GetSettings().bodyParts;
  for (const auto& [index, values] : pendingBody_) {
    // Each segment goes both into the settings and into the segment table, so the two agree. The
    // pending values are kept afterwards, and later Applies write them again until RevertBody()
    // drops them.
    stored[static_cast<uint32_t>(index)] = values;
    BodySegment::Set(body_part_rules::SegmentOf(index, values));
  }
}

void PreferencesWindow::RevertBody() {
  pendingBody_.clear();
  // Must come before OnChoiceBodyPart(): with a segment still marked as shown, that would record
  // the unapplied values in the controls as pending again, and the revert would have no effect on
  // it.
  shownBodyPart_ = -1;
  wxCommandEvent show;
  OnChoiceBodyPart(show);
  // The segment tables follow the stored settings again.
  for (const auto& [index, values] : frame_->GetSettings().bodyParts) {
    // Settings may hold an index that no segment has, and such an entry is passed over.
    if (static_cast<int>(index) < BodySegment::kCount)
      BodySegment::Set(body_part_rules::SegmentOf(static_cast<int>(index), values));
  }
}
