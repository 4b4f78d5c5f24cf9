// The plot layout dialog and its graph chooser in the running program, and
// their two small controls: the layout choice with its separator lines and
// the layout-name validator.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wx/GraphSpec.h"
#include "wx/LayoutConfigDialog.h"
#include "wx/LayoutWizardWindow.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpScaleY.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/myTextValidator.h"
#include "wx/wxSeparatedComboBox.h"

namespace velmora::layout_dialogs_test {

using gui_shell_fixture::GuiShell;
using velmora::GroupFunction;
using velmora::ValueFunction;
using velmora::ValueType;

const wxString kNineAxes = "9D: Accelerometer, Compass, Gyroscope";

// ---------------------------------------------------------------- controls

// The drawing callbacks are the control's own; a test reaches them here.
class DrawnComboBox : public wxSeparatedComboBox {
public:
  using wxSeparatedComboBox::OnDrawBackground;
  using wxSeparatedComboBox::OnDrawItem;
  using wxSeparatedComboBox::OnMeasureItem;
  using wxSeparatedComboBox::wxSeparatedComboBox;
};

// Draws one row of the list into a white bitmap and returns it.
wxImage DrawRow(const DrawnComboBox& box, int item, int flags, bool background) {
  wxBitmap bitmap(120, 20, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxRect rect(0, 0, 120, 20);
    if (background) {
      box.OnDrawBackground(dc, rect, item, flags);
    } else {
      box.OnDrawItem(dc, rect, item, flags);
    }
  }
  return bitmap.ConvertToImage();
}

size_t NonWhitePixels(const wxImage& image) {
  size_t count = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetRed(x, y) != 255 || image.GetGreen(x, y) != 255 || image.GetBlue(x, y) != 255)
        ++count;
    }
  }
  return count;
}

TEST(LayoutChoiceControl, SeparatorsAreThinGreyLinesNeverHighlighted) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "combo");
  auto* box = new DrawnComboBox(frame);
  EXPECT_EQ(box->GetName(), "comboBox");
  EXPECT_TRUE(box->HasFlag(wxCB_READONLY));
  box->Append("Built-in");
  box->Append("");
  box->Append("Saved");

  EXPECT_EQ(box->OnMeasureItem(1), 8);
  EXPECT_NE(box->OnMeasureItem(0), 8);
  EXPECT_EQ(box->OnMeasureItem(0), box->OnMeasureItem(2));

  // The line: light grey across the middle row (y = 10 of 20), from x = 2
  // to the width less 2; nothing else is drawn (the ends may be blended).
  const wxImage line = DrawRow(*box, 1, 0, false);
  for (int y = 0; y < line.GetHeight(); ++y) {
    for (int x = 0; x < line.GetWidth(); ++x) {
      const bool white =
          line.GetRed(x, y) == 255 && line.GetGreen(x, y) == 255 && line.GetBlue(x, y) == 255;
      const bool grey =
          line.GetRed(x, y) == 192 && line.GetGreen(x, y) == 192 && line.GetBlue(x, y) == 192;
      if (y != 10 || x < 2 || x > 118) {
        EXPECT_TRUE(white) << x << "," << y;
      } else if (x > 2 && x < 118) {
        EXPECT_TRUE(grey) << x << "," << y;
      }
    }
  }

  // A selected separator keeps a white background; a selected item does not.
  EXPECT_EQ(NonWhitePixels(DrawRow(*box, 1, wxODCB_PAINTING_SELECTED, true)), 0u);
  EXPECT_GT(NonWhitePixels(DrawRow(*box, 0, wxODCB_PAINTING_SELECTED, true)), 0u);
  // Items with text, and the control with no selection, draw as the base does.
  EXPECT_GT(NonWhitePixels(DrawRow(*box, 0, 0, false)), 0u);
  frame->Destroy();
}

TEST(LayoutNameValidator, EmptyAndReservedNamesRefused) {
  const myTextValidator validator({kNineAxes, "Custom Layout"});
  EXPECT_TRUE(validator.HasFlag(wxFILTER_EMPTY));
  EXPECT_TRUE(validator.HasFlag(wxFILTER_EXCLUDE_LIST));
  // The text control keeps a copy: it checks alike.
  const std::unique_ptr<wxObject> copy(validator.Clone());
  const auto* cloned = dynamic_cast<const myTextValidator*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"", "Empty name not allowed."},
      {"Custom Layout", "This name is already in use."},
      {"9D: Accelerometer, Compass, Gyroscope", "This name is already in use."},
      {"custom layout", ""},  // letter case counts
      {"   ", ""},            // blanks are a name
      {"mine", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validator.IsValid(c.name), c.error) << c.name;
    EXPECT_EQ(cloned->IsValid(c.name), c.error) << c.name;
  }
}

// ------------------------------------------------------- the running program

class LayoutDialogsShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      if (level == 4) missing.push_back(text.utf8_string());
    });
  }
  void TearDown() override {
    GuiShell::TearDown();
    VelmoraStudio::SetStatusObserver(previousObserver_);
    Prompter::SetCheckedTextScript({});
  }

  // A fresh program with settings of its own; expert mode with mode 2.
  VelmoraStudio* StartProgram(const std::wstring& mode = L"1",
                              const std::map<wxString, std::string>* archive = nullptr) {
    const auto staged = gui_shell_fixture::StagedResources();
    const std::map<wxString, std::string> portable{{"config.ini", "portable=1\n"}};
    MakeResources(archive ? archive : &staged, nullptr, &portable);
    if (!Start({L"-n", L"-m", mode})) return nullptr;
    return Window();
  }

  LayoutWizardWindow* Wizard() const {
    return dynamic_cast<LayoutWizardWindow*>(Window()->GetLayoutWizardDialog().get());
  }
  LayoutConfigDialog* Chooser() const { return Wizard()->GetGraphChooser(); }

  template <class T>
  static T* Control(const wxWindow* top, const char* name) {
    return dynamic_cast<T*>(top->FindWindow(wxXmlResource::GetXRCID(name)));
  }
  static void Click(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    RunQueuedCalls();
  }
  void ClickWizard(const char* name) { Click(Control<wxButton>(Wizard(), name)); }
  void ClickChooser(const char* name) { Click(Control<wxButton>(Chooser(), name)); }

  // Picks an entry of the layout choice as the user does.
  void Pick(int entry) {
    wxSeparatedComboBox* choice = Wizard()->GetLayoutChoice();
    choice->SetSelection(entry);
    wxCommandEvent event(wxEVT_COMBOBOX, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(entry);
    choice->GetEventHandler()->ProcessEvent(event);
  }
  void PickName(const wxString& name) {
    const int entry = Wizard()->GetLayoutChoice()->FindString(name, true);
    ASSERT_NE(entry, wxNOT_FOUND) << name;
    Pick(entry);
  }
  wxString Selected() const {
    const wxSeparatedComboBox* choice = Wizard()->GetLayoutChoice();
    const int selection = choice->GetSelection();
    return selection == wxNOT_FOUND ? wxString() : choice->GetString(selection);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    const wxSeparatedComboBox* choice = Wizard()->GetLayoutChoice();
    for (unsigned i = 0; i < choice->GetCount(); ++i)
      entries.push_back(choice->GetString(i).utf8_string());
    return entries;
  }

  void Spin(const char* name, int value) {
    auto* spin = Control<wxSpinCtrl>(Wizard(), name);
    ASSERT_NE(spin, nullptr) << name;
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    event.SetPosition(value);
    spin->GetEventHandler()->ProcessEvent(event);
  }
  int SpinValue(const char* name) const { return Control<wxSpinCtrl>(Wizard(), name)->GetValue(); }

  // Cell (r, c)'s "Change": opens the chooser on the cell's graph.
  void Change(unsigned cell) {
    wxPanel* panel = Wizard()->GetCell(cell);
    ASSERT_NE(panel, nullptr);
    wxButton* change = nullptr;
    for (wxWindow* child : panel->GetChildren()) {
      if (auto* button = dynamic_cast<wxButton*>(child)) change = button;
    }
    Click(change);
  }
  std::string CellLabel(unsigned cell) const {
    return Wizard()->GetCellLabel(cell)->GetLabel().utf8_string();
  }
  std::vector<bool> ShownCells() const {
    std::vector<bool> shown;
    for (unsigned cell = 0; cell < 16; ++cell) shown.push_back(Wizard()->GetCell(cell)->IsShown());
    return shown;
  }
  std::vector<bool> ShownPlots() const {
    std::vector<bool> shown;
    for (mpWindow* plot : Window()->GetPlots()) shown.push_back(plot->IsShown());
    return shown;
  }

  // The chooser's tree: the item at a path of texts below the root.
  wxTreeItemId Item(const std::vector<wxString>& path) const {
    auto* tree = Control<wxTreeCtrl>(Chooser(), "layout_graph_tree");
    wxTreeItemId item = tree->GetRootItem();
    for (const wxString& text : path) {
      wxTreeItemIdValue cookie;
      wxTreeItemId found;
      for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
           child = tree->GetNextChild(item, cookie)) {
        if (tree->GetItemText(child) == text) found = child;
      }
      if (!found.IsOk()) return found;
      item = found;
    }
    return item;
  }
  void Choose(const std::vector<wxString>& path) {
    const wxTreeItemId item = Item(path);
    ASSERT_TRUE(item.IsOk()) << path.back();
    Control<wxTreeCtrl>(Chooser(), "layout_graph_tree")->SelectItem(item);
  }
  std::vector<std::string> Groups() const {
    std::vector<std::string> groups;
    auto* tree = Control<wxTreeCtrl>(Chooser(), "layout_graph_tree");
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) return groups;
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk();
         child = tree->GetNextChild(root, cookie))
      groups.push_back(tree->GetItemText(child).utf8_string());
    return groups;
  }
  wxString SelectedItemText() const {
    auto* tree = Control<wxTreeCtrl>(Chooser(), "layout_graph_tree");
    return tree->GetSelection().IsOk() ? tree->GetItemText(tree->GetSelection()) : wxString();
  }
  wxTextCtrl* LabelField() const { return Control<wxTextCtrl>(Chooser(), "layout_graph_label"); }

  // Lets the window paint (GTK paints on its frame clock: the loop runs
  // until a paint of the watched child came), then saves what it shows.
  static void ShootWindow(wxWindow* window, wxWindow* watched, const std::string& name) {
    ASSERT_TRUE(window && watched);
    auto paints = std::make_shared<int>(0);
    watched->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
      ++*paints;
      event.Skip();
    });
    window->Refresh();
    window->Update();
    gui_shell_fixture::RunUntil([&] { return *paints > 0; }, std::chrono::seconds(10));
    EXPECT_GT(*paints, 0) << name;
    const wxSize size = window->GetClientSize();
    wxBitmap shot(size);
    {
      wxClientDC screen(window);
      wxMemoryDC memory(shot);
      memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    const std::string path = gui_shell_fixture::ScreenshotFolder() + "/screenshot-" + name + ".png";
    EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  }

  std::vector<std::string> missing;

private:
  VelmoraStudio::StatusObserver previousObserver_;
};

const std::vector<std::string> kGroupsWithoutCustom{"Acceleration", "Acceleration (High G)",
                                                    "Compass",      "Gyroscope",
                                                    "Pressure",     "Temperature",
                                                    "ADC",          "IMA",
                                                    "Orientation",  "Status",
                                                    "GNSS"};

TEST_F(LayoutDialogsShell, ChooserTreeFollowsTheFilterAndTheUserMode) {
  VelmoraStudio* window = StartProgram(L"2");
  ASSERT_NE(window, nullptr);
  ASSERT_NE(Wizard(), nullptr);
  ASSERT_NE(Chooser(), nullptr);
  EXPECT_TRUE(VelmoraStudio::GetBitmapBundle("edit-undo-5", wxSize(16, 16), false).IsOk());
  EXPECT_TRUE(Control<wxBitmapButton>(Chooser(), "layout_graph_label_default")->GetBitmap().IsOk());

  // Expert mode, filter off: every group, an empty "Custom" one last.
  std::vector<std::string> expert = kGroupsWithoutCustom;
  expert.push_back("Custom");
  EXPECT_EQ(Groups(), expert);
  EXPECT_TRUE(Item({"Custom"}).IsOk());
  EXPECT_FALSE(
      Control<wxTreeCtrl>(Chooser(), "layout_graph_tree")->ItemHasChildren(Item({"Custom"})));
  // minAdcInputs 4 with no node reporting inputs.
  EXPECT_TRUE(Item({"ADC", "Input 4", "FFT"}).IsOk());
  EXPECT_FALSE(Item({"ADC", "Input 5"}).IsOk());

  // Filter on, and no port has reported anything: only the root. The label
  // shows "Disabled" and cannot be used.
  auto* onlyAvailable = Control<wxCheckBox>(Chooser(), "layout_graph_only_available");
  onlyAvailable->SetValue(true);
  wxCommandEvent check(wxEVT_CHECKBOX, onlyAvailable->GetId());
  check.SetEventObject(onlyAvailable);
  onlyAvailable->GetEventHandler()->ProcessEvent(check);
  EXPECT_TRUE(window->GetSettings().showAvailableSensorsOnly);
  EXPECT_EQ(Groups(), std::vector<std::string>{});
  EXPECT_EQ(LabelField()->GetValue(), "Disabled");
  EXPECT_FALSE(LabelField()->IsEnabled());
  EXPECT_FALSE(Control<wxBitmapButton>(Chooser(), "layout_graph_label_default")->IsEnabled());
  EXPECT_FALSE(Control<wxButton>(Chooser(), "layout_graph_ok")->IsEnabled());

  // Off again: the controls come back, the first group selected.
  onlyAvailable->SetValue(false);
  onlyAvailable->GetEventHandler()->ProcessEvent(check);
  EXPECT_EQ(Groups(), expert);
  EXPECT_TRUE(LabelField()->IsEnabled());
  EXPECT_EQ(SelectedItemText(), "Acceleration");
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(LayoutDialogsShell, DefaultModeOffersNoCustomGroup) {
  ASSERT_NE(StartProgram(L"1"), nullptr);
  Change(0);
  EXPECT_EQ(Groups(), kGroupsWithoutCustom);
}

TEST_F(LayoutDialogsShell, ChooserAppliesGraphsAndLabels) {
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  VelmoraStudioConfig& settings = window->GetSettings();
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();
  ASSERT_EQ(Selected(), kNineAxes);
  EXPECT_EQ(CellLabel(0), "Acceleration X (m/s²)");

  // A cell's graph is found again and its label shown.
  Change(4);
  EXPECT_TRUE(Chooser()->IsShown());
  EXPECT_EQ(SelectedItemText(), "x");
  EXPECT_EQ(LabelField()->GetValue(), "Compass X (gauss)");

  // A group item is the disabled graph: only "Disabled" is accepted for it.
  Choose({"Acceleration"});
  LabelField()->ChangeValue("Nothing here");
  ClickChooser("layout_graph_ok");
  EXPECT_EQ(Prompts(), std::vector<wxString>{"Label Nothing here is already in use!"});
  EXPECT_TRUE(Chooser()->IsShown());
  EXPECT_EQ(CellLabel(4), "Compass X (gauss)");
  // Another graph's label is refused the same way.
  Choose({"GNSS", "Latitude"});
  LabelField()->ChangeValue(wxString::FromUTF8("Acceleration X (m/s²)"));
  ClickChooser("layout_graph_ok");
  EXPECT_EQ(Prompts().size(), 2u);
  EXPECT_EQ(CellLabel(4), "Compass X (gauss)");

  Choose({"Acceleration"});
  LabelField()->ChangeValue("Disabled");
  ClickChooser("layout_graph_ok");
  EXPECT_FALSE(Chooser()->IsShown());
  EXPECT_EQ(CellLabel(4), "Disabled");
  EXPECT_TRUE(Wizard()->GetGrid().Cell(4).IsDisabled());
  // An edit of a built-in layout continues in "Custom Layout".
  EXPECT_EQ(Selected(), "Custom Layout");

  // A new label for a graph relabels every cell that shows it.
  Change(0);
  EXPECT_EQ(SelectedItemText(), "x");
  LabelField()->ChangeValue("Forward");
  ClickChooser("layout_graph_ok");
  EXPECT_EQ(CellLabel(0), "Forward");
  EXPECT_EQ(settings.GetGraphLabel(
                GraphSpec(ValueType::Acceleration, 0, GroupFunction::None, ValueFunction::None)),
            "Forward");
  // The default-label button brings the built-in label back (and records it).
  Change(0);
  Click(Control<wxBitmapButton>(Chooser(), "layout_graph_label_default"));
  EXPECT_EQ(LabelField()->GetValue(), wxString::FromUTF8("Acceleration X (m/s²)"));
  // Close drops the edit: neither the cell nor another label changes.
  LabelField()->ChangeValue("Sideways");
  ClickChooser("layout_graph_close");
  EXPECT_FALSE(Chooser()->IsShown());
  EXPECT_EQ(CellLabel(0), "Forward");
  // The default button recorded the built-in label, so "Forward" names no
  // graph any more; the cell still holds its graph and offers it again.
  EXPECT_TRUE(settings.GetGraphSpec("Forward").IsDisabled());
  Change(0);
  EXPECT_EQ(SelectedItemText(), "x");
  EXPECT_EQ(LabelField()->GetValue(), wxString::FromUTF8("Acceleration X (m/s²)"));
  ClickChooser("layout_graph_close");

  // OK with the label unchanged changes only the edited cell.
  Change(1);
  Choose({"GNSS", "Number of Satellites"});
  const wxString satellites = LabelField()->GetValue();
  ClickChooser("layout_graph_ok");
  EXPECT_EQ(CellLabel(1), satellites.utf8_string());
  EXPECT_EQ(CellLabel(2), "Acceleration Z (m/s²)");
  // A GNSS graph chosen earlier is selected again for its cell.
  Change(1);
  EXPECT_EQ(SelectedItemText(), "Number of Satellites");
  EXPECT_EQ(LabelField()->GetValue(), satellites);
  ClickChooser("layout_graph_close");
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(LayoutDialogsShell, LayoutsFillApplyAndHidePlots) {
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  VelmoraStudioConfig& settings = window->GetSettings();
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();
  // Six built-in layouts and "Custom Layout"; no separator without saves.
  ASSERT_EQ(Entries().size(), 7u);
  EXPECT_EQ(Entries()[6], "Custom Layout");

  // "Custom Layout" never saved is the 3 x 3 nine-axes grid.
  PickName("Custom Layout");
  EXPECT_EQ(SpinValue("wizard_layout_change_rows"), 3);
  EXPECT_EQ(SpinValue("wizard_layout_change_columns"), 3);
  EXPECT_EQ(CellLabel(10), "Gyroscope Z (°/s)");
  EXPECT_FALSE(Control<wxButton>(Wizard(), "wizard_layout_delete")->IsEnabled());

  // Layout 2 fills all 16 cells; its last column ends with battery and RSSI.
  PickName(
      "9D+: Accelerometer, Compass, Gyroscope, High-G Accelerometer, Pressure, Battery, "
      "Temperature, RSSI");
  EXPECT_EQ(ShownCells(), std::vector<bool>(16, true));
  EXPECT_EQ(CellLabel(11), "Battery (V)");
  EXPECT_EQ(CellLabel(15), "RSSI (dBm)");
  ClickWizard("wizard_layout_finish");
  EXPECT_FALSE(Wizard()->IsShown());
  EXPECT_EQ(ShownPlots(), std::vector<bool>(16, true));
  EXPECT_EQ(settings.plotSpecs[15],
            GraphSpec(ValueType::Status, 3, GroupFunction::None, ValueFunction::None));
  EXPECT_EQ(settings.layoutWizardPage, 1);

  // Layout 4 from the Layout menu (the dialog hidden): plots 0, 1, 4 and 5.
  Wizard()->ApplyPlotLayout("Analog Inputs + FFTs (2x)");
  std::vector<bool> four(16, false);
  four[0] = four[1] = four[4] = four[5] = true;
  EXPECT_EQ(ShownPlots(), four);
  std::vector<bool> hidden(16, true);
  hidden[0] = hidden[1] = hidden[4] = hidden[5] = false;
  EXPECT_EQ(settings.plotHidden, hidden);
  EXPECT_EQ(settings.layoutWizardPage, 3);
  EXPECT_EQ(settings.plotSpecs[5],
            GraphSpec(ValueType::ADC, 1, GroupFunction::None, ValueFunction::FFT));

  // "Empty Screen": nothing shown, every plot hidden, both spins at 0.
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();
  EXPECT_EQ(Selected(), "Analog Inputs + FFTs (2x)");
  PickName("Empty Screen");
  EXPECT_EQ(SpinValue("wizard_layout_change_rows"), 0);
  EXPECT_EQ(SpinValue("wizard_layout_change_columns"), 0);
  EXPECT_EQ(ShownCells(), std::vector<bool>(16, false));
  ClickWizard("wizard_layout_finish");
  EXPECT_EQ(ShownPlots(), std::vector<bool>(16, false));
  EXPECT_EQ(settings.plotHidden, std::vector<bool>(16, true));
  // Built-in layouts are applied as built in, never stored.
  EXPECT_TRUE(settings.plotLayouts.empty());
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(LayoutDialogsShell, EditsSavesAndDeletes) {
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  VelmoraStudioConfig& settings = window->GetSettings();
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();

  // Shrinking a built-in grid continues in "Custom Layout"; growing it again
  // within the showing brings the hidden cells' graphs back.
  Spin("wizard_layout_change_rows", 1);
  EXPECT_EQ(Selected(), "Custom Layout");
  std::vector<bool> firstRow(16, false);
  firstRow[0] = firstRow[1] = firstRow[2] = true;
  EXPECT_EQ(ShownCells(), firstRow);
  Spin("wizard_layout_change_rows", 3);
  EXPECT_EQ(CellLabel(9), "Gyroscope Y (°/s)");
  Spin("wizard_layout_change_columns", 2);
  // Finish stores "Custom Layout" once and applies it; it is listed once.
  ClickWizard("wizard_layout_finish");
  ASSERT_EQ(settings.plotLayouts.size(), 1u);
  EXPECT_EQ(settings.plotLayouts[0].name, "Custom Layout");
  EXPECT_EQ(settings.plotLayouts[0].rows, 3u);
  EXPECT_EQ(settings.plotLayouts[0].columns, 2u);
  EXPECT_EQ(Entries().size(), 7u);
  std::vector<bool> shown(16, false);
  for (const unsigned plot : {0u, 1u, 4u, 5u, 8u, 9u}) shown[plot] = true;
  EXPECT_EQ(ShownPlots(), shown);

  // Saving: the validator keeps the prompt open on reserved names.
  std::vector<std::string> refusals;
  std::vector<wxString> initials;
  std::vector<wxString> answers{"Custom Layout", "", "beta"};
  Prompter::SetCheckedTextScript([&](const wxString& message, const wxString& caption,
                                     const wxString& initial, const wxTextValidator& validator) {
    EXPECT_EQ(message, "Provide a unique name.");
    EXPECT_EQ(caption, "Save Layout...");
    initials.push_back(initial);
    for (const wxString& answer : answers) {
      const wxString error = validator.IsValid(answer);
      if (error.empty()) return answer;
      refusals.push_back(error.utf8_string());
    }
    return wxString();
  });
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();
  ClickWizard("wizard_layout_save");
  EXPECT_EQ(refusals,
            (std::vector<std::string>{"This name is already in use.", "Empty name not allowed."}));
  EXPECT_EQ(Selected(), "beta");
  EXPECT_TRUE(Control<wxButton>(Wizard(), "wizard_layout_delete")->IsEnabled());
  answers = {"Alpha"};
  refusals.clear();
  ClickWizard("wizard_layout_save");
  // The prompt starts from the selected entry.
  EXPECT_EQ(initials, (std::vector<wxString>{"Custom Layout", "beta"}));
  // Saved names after a separator, by character code.
  std::vector<std::string> entries = Entries();
  EXPECT_EQ(std::vector<std::string>(entries.begin() + 7, entries.end()),
            (std::vector<std::string>{"", "Alpha", "beta"}));
  ASSERT_EQ(settings.plotLayouts.size(), 3u);

  // The separator (entry 7) is stepped over the way the selection moved.
  PickName("Custom Layout");
  Pick(7);
  EXPECT_EQ(Selected(), "Alpha");
  Pick(7);
  EXPECT_EQ(Selected(), "Custom Layout");

  // Deleting the selected saved layout shows "Custom Layout"; built-ins and
  // "Custom Layout" cannot be deleted.
  PickName("beta");
  ClickWizard("wizard_layout_delete");
  EXPECT_EQ(Selected(), "Custom Layout");
  EXPECT_EQ(settings.plotLayouts.size(), 2u);
  entries = Entries();
  EXPECT_EQ(std::vector<std::string>(entries.begin() + 7, entries.end()),
            (std::vector<std::string>{"", "Alpha"}));
  EXPECT_FALSE(Control<wxButton>(Wizard(), "wizard_layout_delete")->IsEnabled());
  PickName(kNineAxes);
  EXPECT_FALSE(Control<wxButton>(Wizard(), "wizard_layout_delete")->IsEnabled());

  // A name differing from a reserved one only in letter case passes and is
  // stored under its own name, but selecting it by text finds the earlier
  // entry.
  answers = {"custom layout"};
  ClickWizard("wizard_layout_save");
  EXPECT_EQ(refusals, std::vector<std::string>{});
  EXPECT_EQ(settings.plotLayouts.back().name, "custom layout");
  EXPECT_EQ(Entries().back(), "custom layout");
  EXPECT_EQ(Selected(), "Custom Layout");

  // Cancel drops the grid's edits: the next showing shows the layout as
  // stored.
  PickName("Alpha");
  Spin("wizard_layout_change_columns", 4);
  ClickWizard("wizard_layout_cancel");
  EXPECT_FALSE(Wizard()->IsShown());
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();
  PickName("Alpha");
  EXPECT_EQ(SpinValue("wizard_layout_change_columns"), 2);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

// The layout with one control taken out: the dialogs report the missing
// control once and ignore later calls.
// The toolbar's Layout menu lists the built-in layouts, "Custom Layout" and
// the saved ones, in that order, and marks one: the selected entry, and
// after a choice the layout chosen, which it applies. (Its items are check
// items kept as one radio group: the toolkit's radio groups grew with the
// square of thousands of saved layouts.)
TEST_F(LayoutDialogsShell, TheLayoutMenuListsEveryLayoutAndMarksOnlyTheOneChosen) {
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  VelmoraStudioConfig& settings = window->GetSettings();
  PlotLayout alpha("Alpha");
  alpha.rows = 1;
  alpha.columns = 2;
  alpha.graphs = {GraphSpec(ValueType::Gyroscope, 0, GroupFunction::None, ValueFunction::None),
                  GraphSpec(ValueType::Gyroscope, 1, GroupFunction::None, ValueFunction::None)};
  PlotLayout beta("beta");
  beta.rows = 1;
  beta.columns = 1;
  beta.graphs = {GraphSpec(ValueType::Compass, 2, GroupFunction::None, ValueFunction::None)};
  settings.plotLayouts = {beta, alpha};
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();
  PickName(kNineAxes);
  wxMenu* menu = window->GetLayoutMenu();
  ASSERT_NE(menu, nullptr);
  const auto items = [&] {
    std::vector<std::string> out;
    for (const wxMenuItem* item : menu->GetMenuItems())
      out.push_back((item->IsChecked() ? "* " : "  ") + item->GetItemLabelText().utf8_string());
    return out;
  };
  std::vector<std::string> expected;
  for (const std::string& entry : Entries()) {
    if (!entry.empty()) expected.push_back((entry == kNineAxes ? "* " : "  ") + entry);
  }
  ASSERT_EQ(expected.size(), 9u);  // six built in, "Custom Layout", two saved
  EXPECT_EQ(items(), expected);

  const wxMenuItem* chosen = nullptr;
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    if (item->GetItemLabelText() == "Alpha") chosen = item;
  }
  ASSERT_NE(chosen, nullptr);
  // As the toolkit hands over a click on the item.
  menu->SendEvent(chosen->GetId());
  RunQueuedCalls();
  std::vector<std::string> marked;
  for (const std::string& item : items()) {
    if (item.rfind("* ", 0) == 0) marked.push_back(item);
  }
  EXPECT_EQ(marked, std::vector<std::string>{"* Alpha"});
  std::vector<bool> shown(16, false);
  shown[0] = shown[1] = true;
  EXPECT_EQ(ShownPlots(), shown);
  EXPECT_EQ(settings.plotSpecs[1], alpha.graphs[1]);
}

TEST_F(LayoutDialogsShell, MissingControlsAreReported) {
  const auto resources = gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "VelmoraStudio.xrc",
      "name=\"wizard_layout_change_rows\"", "name=\"wizard_layout_rows_gone\"");
  VelmoraStudio* window = StartProgram(L"1", &resources);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(Wizard(), nullptr);
  EXPECT_FALSE(Wizard()->IsConstructed());
  EXPECT_EQ(Wizard()->GetGraphChooser(), nullptr);
  EXPECT_EQ(missing, std::vector<std::string>{"LayoutConfig: Constructor resource unavailable"});
  const std::vector<GraphSpec> before = window->GetSettings().plotSpecs;
  Wizard()->ApplyPlotLayout("Empty Screen");
  Wizard()->ShowLayoutWizard();
  RunQueuedCalls();
  EXPECT_FALSE(Wizard()->IsShown());
  EXPECT_EQ(window->GetSettings().plotSpecs, before);
  EXPECT_EQ(missing.size(), 1u);
}

TEST_F(LayoutDialogsShell, MissingDeleteButtonIsReported) {
  const auto resources = gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "VelmoraStudio.xrc", "name=\"wizard_layout_delete\"",
      "name=\"wizard_layout_delete_gone\"");
  ASSERT_NE(StartProgram(L"1", &resources), nullptr);
  ASSERT_TRUE(Wizard()->IsConstructed());
  // Construction rebuilds the list (delete button) and sets the tool tips.
  EXPECT_EQ(missing,
            (std::vector<std::string>{"LayoutConfig: UpateDeleteButton resource unavailable",
                                      "LayoutConfig: InitializeTooltips resource unavailable"}));
}

TEST_F(LayoutDialogsShell, MissingChooserCheckBoxStopsTheChooser) {
  const auto resources = gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "VelmoraStudio.xrc",
      "name=\"layout_graph_only_available\"", "name=\"layout_graph_only_gone\"");
  ASSERT_NE(StartProgram(L"1", &resources), nullptr);
  EXPECT_EQ(missing, std::vector<std::string>{"LayoutConfig: Constructor resource unavailable"});
  // Its later calls do nothing: the tree stays empty, nothing is reported.
  Change(0);
  EXPECT_EQ(Groups(), std::vector<std::string>{});
  EXPECT_EQ(missing.size(), 1u);
}

// What the user does: the Layout tool opens the dialog, a cell's "Change"
// the graph chooser; ADC / Input 3 / FFT, OK, Finish; the main window shows
// the layout.
TEST_F(LayoutDialogsShell, ChoosingAGraphAndFinishingShowsItInTheMainWindow) {
  VelmoraStudio* window = StartProgram();
  ASSERT_NE(window, nullptr);
  window->GetLayoutWizardDialog()->ShowLayoutWizard();
  RunQueuedCalls();
  ASSERT_TRUE(Wizard()->IsShown());
  Change(4);
  ASSERT_TRUE(Chooser()->IsShown());
  Choose({"ADC", "Input 3", "FFT"});
  EXPECT_EQ(LabelField()->GetValue(), "ADC 3 FFT");
  ShootWindow(Chooser(), Control<wxTreeCtrl>(Chooser(), "layout_graph_tree"), "layout-graph");
  ClickChooser("layout_graph_ok");
  EXPECT_EQ(CellLabel(4), "ADC 3 FFT");
  EXPECT_EQ(Selected(), "Custom Layout");
  ShootWindow(Wizard(), Wizard()->GetCell(4), "layout-config");
  ClickWizard("wizard_layout_finish");
  EXPECT_FALSE(Wizard()->IsShown());
  EXPECT_FALSE(Chooser()->IsShown());

  const VelmoraStudioConfig& settings = window->GetSettings();
  EXPECT_EQ(settings.plotSpecs[4],
            GraphSpec(ValueType::ADC, 2, GroupFunction::None, ValueFunction::FFT));
  EXPECT_EQ(settings.plotSpecs[0],
            GraphSpec(ValueType::Acceleration, 0, GroupFunction::None, ValueFunction::None));
  std::vector<bool> nine(16, false);
  for (const unsigned plot : {0u, 1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u}) nine[plot] = true;
  EXPECT_EQ(ShownPlots(), nine);
  EXPECT_EQ(settings.layoutWizardPage, 6);
  // The plot's y axis is named by the graph's label.
  ASSERT_NE(window->GetPlots()[4]->GetScaleY(), nullptr);
  EXPECT_EQ(window->GetPlots()[4]->GetScaleY()->GetName(), "ADC 3 FFT");
  ShootWindow(window, window->GetPlots()[4], "layout-applied");
  EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace velmora::layout_dialogs_test
