/*
 * Drives the 3D tracker dialog: its controls, its settings and the OpenGL pane that draws the
 * nodes. The constructor loads the layout and restores the settings, but the pane is made in Init
 * when the window is first shown, so the methods that use it check pane_ first. Init then hands it
 * the zoom, nodes and settings gathered so far. The entries of the node choice and nodeIDs_ run in
 * parallel, and UpdateNodeID and RemoveNodeID keep them so. Several event handlers are also called
 * directly with made-up events, which is how a change made in code takes the same path as one by
 * the user.
 */
#include "wx/TrackerWindow.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <utility>

#include "data/SensorInfo.h"
#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/DipScaling.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/GlPane.h"
#include "wx/tracker/TrackerLayout.h"
#include "wx/tracker/TrackerRules.h"

namespace {

// Gives null both when the control is absent from the layout and when it has another type, so one
// null check at the caller covers both.
template <class Control>
Control* TrackerControl(wxWindow* window, const char* name) {
  return dynamic_cast<Control*>(window->FindWindow(XRCID(name)));
}

}  // namespace

// The layout is loaded into this object, not into a new dialog. If one of the three controls
// needed here is missing, the problem is reported and no handler is bound.
TrackerWindow::TrackerWindow(std::unique_ptr<TrackerFrame> frame) : frame_(std::move(frame)) {
  wxXmlResource::Get()->LoadDialog(this, frame_->Window(), tracker_layout::kObject);
  auto* view = TrackerControl<wxChoice>(this, "tracker_view");
  auto* angles = TrackerControl<wxStaticText>(this, "tracker_angles");
  auto* zoom = TrackerControl<wxSlider>(this, "tracker_zoom");
  if (!view || !angles || !zoom) {
    Unavailable("Constructor");
    return;
  }
  Bind(wxEVT_SHOW, &TrackerWindow::OnShow, this);
  Bind(wxEVT_CLOSE_WINDOW, &TrackerWindow::OnClose, this);
  Bind(wxEVT_BUTTON, &TrackerWindow::OnButtonReset, this, XRCID("tracker_button_reset"));
  Bind(wxEVT_BUTTON, &TrackerWindow::OnButtonClose, this, XRCID("tracker_button_close"));
  Bind(wxEVT_BUTTON, &TrackerWindow::OnButtonOrder, this, XRCID("tracker_button_order"));
  Bind(wxEVT_CHOICE, &TrackerWindow::OnChangeNode, this, XRCID("tracker_node"));
  Bind(wxEVT_CHOICE, &TrackerWindow::OnChangeView, this, XRCID("tracker_view"));
  Bind(wxEVT_SLIDER, &TrackerWindow::OnSliderZoom, this, XRCID("tracker_zoom"));

  VelmoraStudioConfig& settings = frame_->GetSettings();
  for (const wxString& name :
       tracker_rules::OfferedViews(frame_->GetUserMode(), settings.trackerView))
    view->Append(name);
  // A provisional choice: OnChangeView below replaces it with the stored view, but returns early
  // for a name it does not know, and then this entry stays selected.
  view->SetSelection(1);

  wxFont font = angles->GetFont();
  font.SetPointSize(12);
  angles->SetFont(font);
  // Hidden until UpdateSettings or UpdateNode finds that the angles are to be shown.
  angles->Hide();

  // Selecting an entry in code sends no event, so the handler is called with one that carries the
  // stored name.
  wxCommandEvent change(wxEVT_CHOICE);
  change.SetString(settings.trackerView);
  OnChangeView(change);
  // This sends no event either; Init calls OnSliderZoom once there is a pane to take the value.
  zoom->SetValue(settings.trackerZoom);

  Move(settings.trackerX, settings.trackerY);
  // Never smaller than the controls need and a 3D view one can read (a first
  // start's 200 x 200 left the view a strip of 60 pixels).
  const wxSize usable = ScaleSizeFromDIP(this, wxSize(560, 480));
  const wxSize saved =
      ScaleSizeFromDIP(this, wxSize(settings.trackerWidth, settings.trackerHeight));
  const wxSize best = GetBestSize();
  // Width and height are each the largest of the three: at 100% scaling, a saved 800 x 300 with a
  // best size of 400 x 350 gives 800 x 480.
  SetSize(std::max({saved.x, usable.x, best.x}), std::max({saved.y, usable.y, best.y}));
  // Comes after Move and SetSize, so that it works on the restored position and the final size.
  FitToScreen(this);
  Layout();
  InitializeTooltips();
}

TrackerWindow::~TrackerWindow() = default;

void TrackerWindow::Unavailable(const wxString& operation) {
  frame_->AddStatusMessage(4, MissingControlText("TrackerDialog", operation));
}

// The four controls are looked up before the first tooltip is set; if one is missing, none gets a
// tooltip.
void TrackerWindow::InitializeTooltips() {
  auto* node = TrackerControl<wxChoice>(this, "tracker_node");
  auto* view = TrackerControl<wxChoice>(this, "tracker_view");
  auto* reset = TrackerControl<wxButton>(this, "tracker_button_reset");
  auto* close = TrackerControl<wxButton>(this, "tracker_button_close");
  if (!node || !view || !reset || !close) {
    Unavailable("InitializeTooltips");
    return;
  }
  node->SetToolTip("Select the node(s) for which to show the tracker.");
  view->SetToolTip("Select which type of tracker to show.");
  reset->SetToolTip("Reset the orientation algorithms to their initial orientation.");
  close->SetToolTip("Close the tracker.");
}

// Showing a hidden window leads through OnShow to Init; for a window already visible, Raise brings
// it to the front.
void TrackerWindow::ShowTracker() {
  Show();
  Raise();
}

void TrackerWindow::OnShow(wxShowEvent& event) {
  if (event.IsShown()) Init();
  event.Skip();
}

// Runs at each showing. The pane is made once, but zoom, nodes and settings are sent again each
// time, which also catches up with calls that found no pane.
void TrackerWindow::Init() {
  auto* panel = TrackerControl<wxPanel>(this, "tracker_panel");
  if (!panel) {
    Unavailable("Init");
    return;
  }
  // If neither format is supported, pane_ stays null: the window works without a 3D view and the
  // next showing tries again.
  if (!pane_) {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().Defaults().EndList();  // RGBA, double buffer, depth, 4 samples
    if (!wxGLCanvas::IsDisplaySupported(attributes)) {
      // No multisampling: the plain format.
      attributes.Reset();
      attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    }
    if (wxGLCanvas::IsDisplaySupported(attributes)) {
      pane_ = new BasicGLPane(panel, attributes);
      if (!panel->GetSizer()) panel->SetSizer(new wxBoxSizer(wxVERTICAL));
      panel->GetSizer()->Add(pane_, 1, wxEXPAND);
    } else {
      frame_->AddStatusMessage(0, "Unable to create OpenGL context for tracker.");
    }
  }
  wxCommandEvent zoom(wxEVT_SLIDER);
  OnSliderZoom(zoom);
  // Loops over a copy, because UpdateNodeID hands nodeIDs_ on to be updated, and a change to the
  // vector would invalidate the loop's iterators.
  for (uint32_t key : std::vector<uint32_t>(nodeIDs_)) UpdateNodeID(static_cast<int>(key));
  UpdateSettings();
}

// The event is not skipped, so closing hides the window instead of destroying it, and the pane and
// node list survive until the next showing.
void TrackerWindow::OnClose(wxCloseEvent&) {
  SaveGeometry();
  Hide();
}

void TrackerWindow::OnButtonClose(wxCommandEvent&) {
  SaveGeometry();
  Hide();
}

// The size is stored in device-independent pixels and the position as it is, matching how the
// constructor reads them back.
void TrackerWindow::SaveGeometry() {
  VelmoraStudioConfig& settings = frame_->GetSettings();
  const wxPoint position = GetPosition();
  const wxSize size = GetSize();
  settings.trackerWidth = ScaleToDIP(this, size.x);
  settings.trackerHeight = ScaleToDIP(this, size.y);
  settings.trackerX = position.x;
  settings.trackerY = position.y;
}

void TrackerWindow::OnButtonReset(wxCommandEvent&) {
  if (pane_) pane_->ResetOrientation(frame_->GetSelectedPort());
}

// The three lists run in parallel, one entry per node. The order list carries both the position
// and the hidden flag of each entry, so FromRearranged can derive the new keys and flags from it.
// Cancelling the prompt leaves the pane's order untouched.
void TrackerWindow::OnButtonOrder(wxCommandEvent&) {
  if (!pane_) return;
  std::vector<unsigned> keys;
  std::vector<bool> hidden;
  std::vector<std::string> labels;
  pane_->GetNodeOrder(keys, hidden, labels);
  std::vector<int> order = tracker_rules::RearrangeOrder(hidden);
  wxArrayString items;
  for (const std::string& label : labels) items.push_back(wxString::FromUTF8(label));
  if (!Prompter::Rearrange("Sort or hide nodes", order, items)) return;
  const tracker_rules::NodeOrder chosen = tracker_rules::FromRearranged(order, keys, labels);
  pane_->SetNodeOrder(chosen.keys, chosen.hidden);
}

// Takes the selection from the choice and ignores the event, so an empty event will do for a
// direct call.
void TrackerWindow::OnChangeNode(wxCommandEvent&) {
  auto* angles = TrackerControl<wxStaticText>(this, "tracker_angles");
  auto* order = TrackerControl<wxButton>(this, "tracker_button_order");
  if (!angles || !order) {
    Unavailable("OnChangeNode");
    return;
  }
  const uint32_t node = GetNodeID();
  if (pane_) pane_->SetSelectedNode(static_cast<int>(node));
  // Removes the angles of the node shown before. UpdateNode sees the empty label and lays the
  // window out when it writes the next text.
  angles->SetLabel("");
  // Sorting makes sense with several nodes in view, so the button needs selection 0; OnChangeView
  // applies the matching rule when the view changes.
  order->Show(node == 0 && frame_->GetSettings().trackerView != "Body");
  Refresh();
}

// Takes the view's name from the event, not from the choice, so that the constructor can pass a
// stored name.
void TrackerWindow::OnChangeView(wxCommandEvent& event) {
  auto* view = TrackerControl<wxChoice>(this, "tracker_view");
  auto* order = TrackerControl<wxButton>(this, "tracker_button_order");
  if (!view || !order) {
    Unavailable("OnChangeView");
    return;
  }
  int type = -1;
  // Turns the name into the pane's view number. An unknown name leaves -1, is logged, and changes
  // neither settings nor view.
  for (int v = 0; v < 5; ++v)
    if (BasicGLPane::GetViewName(v) == event.GetString()) type = v;
  if (type < 0) {
    VM_LOG(0, "Tracker: incorrect tracker view: " << event.GetString().ToStdWstring());
    return;
  }
  VelmoraStudioConfig& settings = frame_->GetSettings();
  settings.trackerView = BasicGLPane::GetViewName(type);
  // After a direct call the choice may still show another entry; after a user's choice the two
  // already agree.
  if (view->GetStringSelection() != settings.trackerView)
    view->SetStringSelection(settings.trackerView);
  if (pane_) pane_->SetViewType(type);
  order->Show(GetNodeID() == 0 && type != 4);
  Refresh();
}

// Reads the slider itself and ignores the event. The setting is stored even without a pane, and
// the slider's maximum goes along because the distance depends on both.
void TrackerWindow::OnSliderZoom(wxCommandEvent&) {
  auto* zoom = TrackerControl<wxSlider>(this, "tracker_zoom");
  if (!zoom) {
    frame_->AddStatusMessage(4, MissingControlText("", "OnSliderZoom"));
    return;
  }
  frame_->GetSettings().trackerZoom = zoom->GetValue();
  if (pane_) pane_->SetZoom(tracker_rules::ZoomDistance(zoom->GetValue(), zoom->GetMax()));
}

// Adds or refreshes one node; -1 stands for no single node and clears the pane's nodes. The choice
// and nodeIDs_ are updated together, and at the end the pane learns the resulting selection.
void TrackerWindow::UpdateNodeID(int node) {
  auto* choice = TrackerControl<wxChoice>(this, "tracker_node");
  if (!choice) {
    Unavailable("UpdateNodeID");
    return;
  }
  // With no nodes listed, the choice may hold the placeholder "All" added below. It has to go
  // first, or the entries would sit one position behind nodeIDs_.
  if (nodeIDs_.empty()) choice->Clear();
  const wxString port = frame_->GetSelectedPort();
  if (pane_) {
    if (node == -1) {
      pane_->ClearNodes();
    } else {
      const uint32_t key = static_cast<uint32_t>(node);
      pane_->SetNodeInfo(node, frame_->GetDeviceInfo(port, key), frame_->GetNodeColour(key));
    }
  }
  // The view of all nodes stays that view as nodes join: the one node listed
  // alone was all there was, not a choice of it, and the list may put a
  // joining node before it (the data-acquisition node heard first left the
  // view on that node alone, which has nothing to draw).
  const bool allShown = nodeIDs_.size() <= 1 || GetNodeID() == 0;
  frame_->UpdateNodeChoice(choice, nodeIDs_, node, wxString());
  if (allShown && !nodeIDs_.empty()) choice->SetSelection(0);
  // Changes just the label of entry 0; the entry still stands for the first element of nodeIDs_,
  // so positions stay aligned.
  if (!nodeIDs_.empty() && frame_->GetDeviceInfo(port, nodeIDs_.front()).IsGateway())
    choice->SetString(0, "All");
  // Keeps the choice from being blank. nodeIDs_ stays empty, which is how the next call knows to
  // clear this entry.
  if (nodeIDs_.empty()) {
    choice->Append("All");
    choice->SetSelection(0);
  }
  // The selections set above send no event, so the pane, the angles and the order button are
  // brought up to date here.
  wxCommandEvent change(wxEVT_CHOICE);
  OnChangeNode(change);
}

// Also returns 0 when the choice is missing; callers treat 0 as no single node selected.
uint32_t TrackerWindow::GetNodeID() {
  auto* choice = TrackerControl<wxChoice>(this, "tracker_node");
  if (!choice) {
    Unavailable("GetNodeID");
    return 0;
  }
  return tracker_rules::SelectedNode(nodeIDs_, choice->GetSelection());
}

// Deletes the same position from both lists: with nodes 0, 5 and 9, removing 5 takes entry 1 from
// each and leaves 0 and 9 aligned. A node that is not listed changes nothing.
void TrackerWindow::RemoveNodeID(int node) {
  auto* choice = TrackerControl<wxChoice>(this, "tracker_node");
  if (!choice) {
    Unavailable("RemoveNodeID");
    return;
  }
  for (size_t p = 0; p < nodeIDs_.size(); ++p)
    if (nodeIDs_[p] == static_cast<uint32_t>(node)) {
      choice->Delete(static_cast<unsigned>(p));
      nodeIDs_.erase(nodeIDs_.begin() + static_cast<std::ptrdiff_t>(p));
      // Stops at the match, since the erase has moved the later elements down.
      return;
    }
}

// On the selected port a removed node leaves the list, and another update adds or refreshes it.
// From a different port just -1 gets through: node 7 there is ignored. With -1 the removed flag
// has no effect, as there is no node to take out.
void TrackerWindow::OnNodeUpdate(const wxString& port, int node, bool removed) {
  const bool selected = port == frame_->GetSelectedPort();
  if (selected && node >= 0 && removed)
    RemoveNodeID(node);
  else if (selected || node == -1)
    UpdateNodeID(node);
}

void TrackerWindow::OnSerialUpdate() { UpdateNodeID(-1); }

// Does nothing before the pane exists; Init calls it again once there is one.
void TrackerWindow::UpdateSettings() {
  if (!pane_) return;
  auto* view = TrackerControl<wxChoice>(this, "tracker_view");
  auto* angles = TrackerControl<wxStaticText>(this, "tracker_angles");
  if (!view || !angles) {
    Unavailable("UpdateSettings");
    return;
  }
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  angles->Show(settings.showTrackerAngles);
  // An empty name tells the pane that no custom model is wanted, whatever name the settings still
  // hold.
  const wxString model = settings.showTrackerCustomObj ? settings.trackerObjName : wxString();
  const wxString background = settings.trackerBackgroundColor.ToCssText();
  wxColour colour;
  colour.Set(background);
  UpdateBackgroundColour(colour);
  pane_->ApplySettings(settings.showTrackerNodes, settings.showTrackerFrame,
                       settings.showTrackerAxes, model, background, settings.trackerScaleFactor);
  // Sends the current view through its handler again, so that the pane and the order button match
  // the choice.
  wxCommandEvent change(wxEVT_CHOICE);
  change.SetString(view->GetStringSelection());
  OnChangeView(change);
  // Node colours reach the pane through UpdateNodeID, so each listed node is sent again, from a
  // copy as in Init.
  for (uint32_t key : std::vector<uint32_t>(nodeIDs_)) UpdateNodeID(static_cast<int>(key));
  Layout();
}

// Picks black or white text by the background's colour, so the labels stay readable on it. The
// three labels are needed together: if one is missing, the background is not changed either.
void TrackerWindow::UpdateBackgroundColour(const wxColour& colour) {
  auto* nodeText = TrackerControl<wxStaticText>(this, "tracker_node_text");
  auto* viewText = TrackerControl<wxStaticText>(this, "tracker_view_text");
  auto* angles = TrackerControl<wxStaticText>(this, "tracker_angles");
  if (!nodeText || !viewText || !angles) {
    Unavailable("UpdateBackgroundColour");
    return;
  }
  SetBackgroundColour(colour);
  // An invalid colour (text that does not parse) counts as black: white labels.
  const bool black =
      colour.IsOk() && tracker_rules::BlackLabels(colour.Red(), colour.Green(), colour.Blue());
  const wxColour text = black ? wxColour(0, 0, 0, 255) : wxColour(255, 255, 255, 255);
  for (wxStaticText* label : {nodeText, viewText, angles}) label->SetForegroundColour(text);
}

// Ends a plot tick: the samples are in, so the pane is redrawn once, and the flag lets the next
// tick write the angles once.
void TrackerWindow::Update() {
  updateAngles_ = true;
  if (pane_) pane_->Refresh(true);
}

// Passes the sample to the pane and, at most once between two calls of Update, writes the angles.
// Redrawing is left to Update, so several nodes cost one redraw.
void TrackerWindow::UpdateNode(int node, const velmora::Sample& sample) {
  auto* angles = TrackerControl<wxStaticText>(this, "tracker_angles");
  if (!angles) {
    Unavailable("UpdateNode");
    return;
  }
  if (!pane_) return;
  pane_->UpdateOrientation(node, sample);
  // With orientation disabled the selected node is not used as a filter, and 0 accepts a sample of
  // whichever node comes first.
  const uint32_t focus = velmora::OrientationIsEnabled() ? GetNodeID() : 0;
  // With up to two entries listed the angles show without a choice; with three, a single node has
  // to be selected, as it would be unclear whose angles they are.
  const bool show = frame_->GetSettings().showTrackerAngles && (nodeIDs_.size() <= 2 || focus != 0);
  bool layout = false;
  if (show != angles->IsShown()) {
    angles->Show(show);
    layout = true;
  }
  // The flag is cleared by the first matching sample, so with no node selected the later nodes of
  // the same tick do not overwrite the text.
  if (updateAngles_ && show && (focus == 0 || focus == static_cast<uint32_t>(node))) {
    updateAngles_ = false;
    // An empty label takes no width, so its first text needs a new layout; later texts replace it
    // in place.
    if (angles->GetLabel().empty()) layout = true;
    if (sample.hasEuler) angles->SetLabel(tracker_rules::AnglesText(sample.euler));
  }
  // Gathers both reasons into one layout, and skips it on the many ticks where just the digits
  // change.
  if (layout) Layout();
}
