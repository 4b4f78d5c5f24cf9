#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "wx/about/AboutLayout.h"
#include "wx/calibration/CalibrationLayout.h"
#include "wx/connection/ConnectionDialogLayout.h"
#include "wx/convert/ConvertLayout.h"
#include "wx/convert/VmlogLayout.h"
#include "wx/download/DownloadLayout.h"
#include "wx/expert/ExpertAnalogLayout.h"
#include "wx/expert/ExpertAxisLayout.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/expert/ExpertMotionLayout.h"
#include "wx/expert/ExpertNodePagesLayout.h"
#include "wx/expert/ExpertSystemPagesLayout.h"
#include "wx/expert/ExpertTooltips.h"
#include "wx/expert/ExpertZuvoItemRules.h"
#include "wx/exportsettings/BVHSettingsLayout.h"
#include "wx/exportsettings/CSVSettingsLayout.h"
#include "wx/exportsettings/ColumnMapper.h"
#include "wx/exportsettings/MATSettingsLayout.h"
#include "wx/exportsettings/V3DSettingsLayout.h"
#include "wx/fillloss/FillLossLayout.h"
#include "wx/firmware/FirmwareLayout.h"
#include "wx/ioconfig/IOConfigLayout.h"
#include "wx/logging/LoggingLayout.h"
#include "wx/map/MapLayout.h"
#include "wx/nodeconfirm/NodeConfirmLayout.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/novice/NoviceTooltips.h"
#include "wx/plot/MinMaxPopupLayout.h"
#include "wx/plotlayout/LayoutConfigLayout.h"
#include "wx/plotlayout/LayoutGraphLayout.h"
#include "wx/preferences/ParameterLayout.h"
#include "wx/preferences/ParameterRules.h"
#include "wx/preferences/PreferencesLayout.h"
#include "wx/preferences/PreferencesTooltips.h"
#include "wx/project/ProjectLayout.h"
#include "wx/replay/ReplayLayout.h"
#include "wx/scheduler/SchedulerLayout.h"
#include "wx/scheduler/SchedulerRequests.h"
#include "wx/sensor/ADCFieldRules.h"
#include "wx/service/ServiceLayout.h"
#include "wx/shell/MainFrameLayout.h"
#include "wx/shell/XrcHandlerClasses.h"
#include "wx/socket/SocketLayout.h"
#include "wx/tracker/TrackerLayout.h"
#include "wx/upload/UploadLayout.h"

namespace velmora::xrc_contract_test {

struct LayoutObject {
  std::string xrcClass;
  std::string parent;  // nearest named ancestor
  bool hasSizer = false;
  std::string menuTitle;  // for menu entries: the title of the top menu
  std::string submenu;    // for menu entries: the named submenu holding it
};

struct Layout {
  std::map<std::string, LayoutObject> named;
  std::set<std::string> classes;
  // Names met twice within one top-level object. Two dialogs may use one
  // name (the export and download dialogs share theirs): a window looks its
  // controls up among its own children.
  std::vector<std::string> duplicates;
  std::map<std::string, std::set<std::string>> namesOfTop;
};

std::string ChildText(const wxXmlNode* node, const wxString& child) {
  for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == child)
      return c->GetNodeContent().ToStdString();
  }
  return {};
}

bool IsSizerClass(const std::string& xrcClass) {
  return xrcClass.size() > 5 && xrcClass.compare(xrcClass.size() - 5, 5, "Sizer") == 0;
}

void Collect(const wxXmlNode* node, const std::string& parent, const std::string& menuTitle,
             const std::string& submenu, const std::string& top, Layout& layout) {
  for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE || c->GetName() != "object") continue;
    const std::string xrcClass = c->GetAttribute("class").ToStdString();
    const std::string name = c->GetAttribute("name").ToStdString();
    layout.classes.insert(xrcClass);
    std::string title = menuTitle;
    std::string sub = submenu;
    if (xrcClass == "wxMenu" && menuTitle.empty()) title = ChildText(c, "label");
    if (!name.empty()) {
      LayoutObject object{xrcClass, parent, false, menuTitle, submenu};
      for (const wxXmlNode* g = c->GetChildren(); g; g = g->GetNext()) {
        if (g->GetType() == wxXML_ELEMENT_NODE && g->GetName() == "object" &&
            IsSizerClass(g->GetAttribute("class").ToStdString()))
          object.hasSizer = true;
      }
      const std::string owner = top.empty() ? name : top;
      if (!layout.namesOfTop[owner].insert(name).second) layout.duplicates.push_back(name);
      layout.named.emplace(name, object);
      if (xrcClass == "wxMenu" && !menuTitle.empty()) sub = name;
    }
    Collect(c, name.empty() ? parent : name, title, sub,
            top.empty() && parent.empty() && !name.empty() ? name : top, layout);
  }
}

// Reads a layout file's text, or of one top-level object only; a document
// that does not parse gives no objects.
Layout ReadLayout(const wxString& text, const std::string& object = {}) {
  Layout layout;
  wxLogNull quiet;  // a broken document is a case of its own, not a log line
  wxStringInputStream input(text);
  wxXmlDocument document;
  if (!document.Load(input) || !document.GetRoot()) return layout;
  if (object.empty()) {
    Collect(document.GetRoot(), "", "", "", "", layout);
    return layout;
  }
  for (const wxXmlNode* c = document.GetRoot()->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE || c->GetAttribute("name") != object) continue;
    layout.named.emplace(object,
                         LayoutObject{c->GetAttribute("class").ToStdString(), "", false, "", ""});
    Collect(c, object, "", "", object, layout);
  }
  return layout;
}

// Everything in which a layout breaks a window's contract, one line each.
std::vector<std::string> ContractProblems(const Layout& layout,
                                          const std::vector<XrcControl>& controls,
                                          const std::vector<XrcMenuEntry>& menu) {
  std::vector<std::string> problems;
  for (const auto& name : layout.duplicates) problems.push_back("twice: " + name);
  // The object of that name when the layout has one, its class checked.
  const auto present = [&](const std::string& name,
                           std::string_view xrcClass) -> const LayoutObject* {
    const auto found = layout.named.find(name);
    if (found == layout.named.end()) {
      problems.push_back("missing: " + name);
      return nullptr;
    }
    if (found->second.xrcClass != xrcClass)
      problems.push_back("class of " + name + ": " + found->second.xrcClass);
    return &found->second;
  };
  for (const auto& control : controls) {
    const std::string name(control.name);
    const LayoutObject* found = present(name, control.xrcClass);
    if (!found) continue;
    if (found->parent != control.parent)
      problems.push_back("parent of " + name + ": " + found->parent);
    if (control.hasSizer && !found->hasSizer) problems.push_back("no sizer: " + name);
  }
  for (const auto& entry : menu) {
    const std::string name(entry.name);
    const LayoutObject* found = present(name, entry.xrcClass);
    if (!found) continue;
    if (found->menuTitle != entry.menuTitle)
      problems.push_back("menu of " + name + ": " + found->menuTitle);
    if (found->submenu != entry.submenu)
      problems.push_back("submenu of " + name + ": " + found->submenu);
  }
  std::set<std::string_view> handled;
  for (const auto& handler : RegisteredXrcHandlers())
    handled.insert(handler.classes.begin(), handler.classes.end());
  for (const auto& xrcClass : layout.classes) {
    if (!handled.count(xrcClass)) problems.push_back("no handler: " + xrcClass);
  }
  return problems;
}

wxString ReadResource(const std::string& file) {
  wxString text;
  wxFile in(wxString(VELMORA_RESOURCE_SOURCE_DIR "/") + file);
  EXPECT_TRUE(in.IsOpened()) << file;
  if (in.IsOpened()) in.ReadAll(&text);
  return text;
}

std::vector<XrcControl> MainFrameControls() {
  return {main_frame_layout::kControls.begin(), main_frame_layout::kControls.end()};
}
std::vector<XrcMenuEntry> MainFrameMenu() {
  return {main_frame_layout::kMenuEntries.begin(), main_frame_layout::kMenuEntries.end()};
}

// wxXmlDocument converts through the toolkit's string machinery, which wants
// the toolkit initialised (wxBase only; no display).
class XrcContract : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wxInitialize()); }
  static void TearDownTestSuite() { wxUninitialize(); }
};

TEST_F(XrcContract, MainFrameLayoutHoldsEveryControlAndMenuEntry) {
  const Layout layout = ReadLayout(ReadResource(std::string(main_frame_layout::kLayoutFile)));
  ASSERT_FALSE(layout.named.empty());
  EXPECT_EQ(ContractProblems(layout, MainFrameControls(), MainFrameMenu()),
            std::vector<std::string>{});
  std::set<std::string> titles;
  for (const auto& [name, object] : layout.named) {
    if (!object.menuTitle.empty()) titles.insert(object.menuTitle);
  }
  EXPECT_EQ(titles, (std::set<std::string>{main_frame_layout::kMenuTitles.begin(),
                                           main_frame_layout::kMenuTitles.end()}));
}

TEST_F(XrcContract, AxisRangeDialogLayoutHoldsEveryControl) {
  const Layout layout = ReadLayout(ReadResource(std::string(min_max_popup_layout::kLayoutFile)));
  ASSERT_FALSE(layout.named.empty());
  const std::vector<XrcControl> controls(min_max_popup_layout::kControls.begin(),
                                         min_max_popup_layout::kControls.end());
  EXPECT_EQ(ContractProblems(layout, controls, {}), std::vector<std::string>{});
}

// The object of a layout file with that name, null when there is none.
const wxXmlNode* FindNamed(const wxXmlNode* node, const wxString& name) {
  for (const wxXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE) continue;
    if (c->GetName() == "object" && c->GetAttribute("name") == name) return c;
    if (const wxXmlNode* found = FindNamed(c, name)) return found;
  }
  return nullptr;
}

// The names of the objects a book's pages of that class hold, in order.
std::vector<std::string> PagesOfClass(const wxXmlNode* book, const wxString& pageClass) {
  std::vector<std::string> pages;
  for (const wxXmlNode* c = book->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE || c->GetAttribute("class") != pageClass) continue;
    for (const wxXmlNode* p = c->GetChildren(); p; p = p->GetNext()) {
      if (p->GetType() == wxXML_ELEMENT_NODE && p->GetName() == "object")
        pages.push_back(p->GetAttribute("name").ToStdString());
    }
  }
  return pages;
}

// The names of a simple book's pages, and of a notebook's, in order.
std::vector<std::string> SimplebookPages(const wxXmlNode* book) {
  return PagesOfClass(book, "simplebookpage");
}
std::vector<std::string> NotebookPages(const wxXmlNode* book) {
  return PagesOfClass(book, "notebookpage");
}

// The item texts of a choice object.
std::vector<std::string> ChoiceItems(const wxXmlNode* choice) {
  std::vector<std::string> items;
  for (const wxXmlNode* c = choice ? choice->GetChildren() : nullptr; c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE || c->GetName() != "content") continue;
    for (const wxXmlNode* i = c->GetChildren(); i; i = i->GetNext()) {
      if (i->GetType() == wxXML_ELEMENT_NODE && i->GetName() == "item")
        items.push_back(i->GetNodeContent().ToStdString());
    }
  }
  return items;
}

// A window's layout file as its contract test reads it: the text, read as
// a layout and checked against the window's tables, and its document, whose
// objects are looked up by their rows.
class LayoutFile {
public:
  explicit LayoutFile(std::string_view file) : text_(ReadResource(std::string(file))) {
    wxStringInputStream input(text_);
    parsed_ = document_.Load(input) && document_.GetRoot();
  }

  // Whether the document parses.
  bool Parsed() const { return parsed_; }
  const wxXmlNode* Root() const { return document_.GetRoot(); }
  // The object of that name, or of the row's; null when there is none.
  const wxXmlNode* Named(std::string_view name) const {
    return FindNamed(Root(), wxString(std::string(name)));
  }
  const wxXmlNode* Named(const XrcControl& control) const { return Named(control.name); }
  // The file's layout, or one top-level object's.
  Layout Read(const std::string& object = {}) const { return ReadLayout(text_, object); }
  const wxString& Text() const { return text_; }
  // Everything in which the file, or one top-level object of it, breaks the
  // contract of the tables' rows taken together.
  template <class... Tables>
  std::vector<std::string> Problems(const Tables&... tables) const {
    return ObjectProblems({}, tables...);
  }
  template <class... Tables>
  std::vector<std::string> ObjectProblems(const std::string& object,
                                          const Tables&... tables) const {
    std::vector<XrcControl> controls;
    (controls.insert(controls.end(), std::begin(tables), std::end(tables)), ...);
    return ContractProblems(Read(object), controls, {});
  }

private:
  wxString text_;
  wxXmlDocument document_;
  bool parsed_ = false;
};

// A table's texts, to compare with a layout's items.
template <class Items>
std::vector<std::string> Texts(const Items& items) {
  return std::vector<std::string>(std::begin(items), std::end(items));
}

TEST_F(XrcContract, ConnectionDialogLayoutHoldsEveryControlItemAndPage) {
  namespace layout = connection_dialog_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  const auto itemsOf = [&](const XrcControl& control) { return ChoiceItems(file.Named(control)); };
  // The flow control's item index is the setting's value.
  EXPECT_EQ(itemsOf(layout::kFlowControl),
            (std::vector<std::string>{std::string(layout::kFlowControlItems[0]),
                                      std::string(layout::kFlowControlItems[1])}));
  EXPECT_EQ(itemsOf(layout::kForcePVersion).size(), size_t{layout::kProtocolVersionItems});
  // Rates are decimal numbers and offer the library's default.
  const auto rates = itemsOf(layout::kRate);
  ASSERT_FALSE(rates.empty());
  for (const auto& rate : rates)
    EXPECT_EQ(rate.find_first_not_of("0123456789"), std::string::npos) << rate;
  EXPECT_NE(std::find(rates.begin(), rates.end(), std::string(layout::kDefaultRateItem)),
            rates.end());
  // Three pages in order: serial, Ethernet, Bluetooth LE.
  const wxXmlNode* book = file.Named(layout::kAdvancedBook);
  ASSERT_NE(book, nullptr);
  const std::vector<std::string> pages = SimplebookPages(book);
  EXPECT_EQ(pages, (std::vector<std::string>{std::string(layout::kPageSerial.name),
                                             std::string(layout::kPageEthernet.name),
                                             std::string(layout::kPageBle.name)}));
  EXPECT_EQ(pages.size(), size_t{layout::kBookPages});
}

TEST_F(XrcContract, TrackerLayoutHoldsEveryControl) {
  const LayoutFile file(tracker_layout::kLayoutFile);
  ASSERT_FALSE(file.Read().named.empty());
  EXPECT_EQ(file.Problems(tracker_layout::kControls), std::vector<std::string>{});
}

TEST_F(XrcContract, GraphChooserLayoutHoldsEveryControl) {
  namespace layout = layout_graph_layout;
  const LayoutFile file(layout::kLayoutFile);
  ASSERT_FALSE(file.Read().named.empty());
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
}

// The plot layout dialog reads both spin controls clamped to their range, and
// the grid allows no more than 4 rows and 4 columns: the layout's range must
// be exactly that one.
TEST_F(XrcContract, PlotLayoutDialogLayoutHoldsEveryControlAndTheGridRange) {
  namespace layout = layout_config_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  for (const XrcControl& spin : {layout::kRows, layout::kColumns}) {
    const std::string name(spin.name);
    const wxXmlNode* node = FindNamed(file.Root(), wxString(name));
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(ChildText(node, "min"), std::to_string(layout::kSpinMin)) << name;
    EXPECT_EQ(ChildText(node, "max"), std::to_string(layout::kSpinMax)) << name;
  }
}

TEST_F(XrcContract, DefaultModeSensorDialogLayoutHoldsEveryControlAndPage) {
  namespace layout = sensor_config_novice_layout;
  const LayoutFile file(layout::kLayoutFile);
  const Layout read = file.Read();
  ASSERT_FALSE(read.named.empty());
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
  // The book is filled in code: the layout gives it no pages of its own.
  for (const auto& [name, object] : read.named)
    EXPECT_NE(object.parent, std::string(layout::kBook.name)) << name;
}

// The object of that name in a layout document; null when absent.
const wxXmlNode* FindNamedObject(const wxXmlNode* node, const wxString& name) {
  for (const wxXmlNode* c = node ? node->GetChildren() : nullptr; c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE || c->GetName() != "object") continue;
    if (c->GetAttribute("name") == name) return c;
    if (const wxXmlNode* found = FindNamedObject(c, name)) return found;
  }
  return nullptr;
}

// The items of a choice or combo box object, in order.
std::vector<std::string> ObjectItems(const wxXmlNode* object) {
  std::vector<std::string> items;
  for (const wxXmlNode* c = object ? object->GetChildren() : nullptr; c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE || c->GetName() != "content") continue;
    for (const wxXmlNode* item = c->GetChildren(); item; item = item->GetNext())
      if (item->GetType() == wxXML_ELEMENT_NODE && item->GetName() == "item")
        items.push_back(item->GetNodeContent().ToStdString());
  }
  return items;
}

TEST_F(XrcContract, AnalogPagesGiveTheModesInOrderAndThreeStateBoxes) {
  namespace layout = sensor_config_novice_layout;
  const LayoutFile file(layout::kLayoutFile);
  ASSERT_TRUE(file.Parsed());
  const auto items = [&](const XrcControl& control) {
    return ObjectItems(FindNamedObject(file.Root(), wxString(std::string(control.name))));
  };
  EXPECT_EQ(items(layout::kAnalogMode), std::vector<std::string>(layout::kAnalogModeItems.begin(),
                                                                 layout::kAnalogModeItems.end()));
  EXPECT_EQ(items(layout::kAnalogAdcInputMode),
            std::vector<std::string>(layout::kAnalogAdcInputModeItems.begin(),
                                     layout::kAnalogAdcInputModeItems.end()));
  for (const XrcControl& box : layout::kAnalogThreeStateBoxes) {
    const wxXmlNode* object = FindNamedObject(file.Root(), wxString(std::string(box.name)));
    ASSERT_NE(object, nullptr) << box.name;
    EXPECT_NE(ChildText(object, "style").find("wxCHK_3STATE"), std::string::npos) << box.name;
  }
}

// The pages of a book object, in order, by their class.
std::vector<std::string> BookPages(const wxXmlNode* book) {
  std::vector<std::string> pages;
  for (const wxXmlNode* c = book ? book->GetChildren() : nullptr; c; c = c->GetNext()) {
    if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == "object")
      pages.push_back(c->GetAttribute("class").ToStdString());
  }
  return pages;
}

TEST_F(XrcContract, DefaultModeDaqAndBlockPagesHoldTheirControls) {
  namespace layout = sensor_config_novice_layout;
  const LayoutFile file(layout::kLayoutFile);
  const Layout read = file.Read();
  EXPECT_EQ(file.Problems(layout::kDaqAndBlockPageControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // A choice's item index is what the pages read: item 0 sets the flag, the
  // range's index is the range, the RTC unit's index 1 means seconds.
  for (const XrcControl* twoItems :
       {&layout::kZuvoChannelLowVoltageMode, &layout::kZuvoChannelLowVoltageInputImp,
        &layout::kZuvoChannelLowVoltageCoupling, &layout::kZuvoChannelHighVoltageCoupling,
        &layout::kZuvoChannelChargeMode, &layout::kRtcSamplingRateType})
    EXPECT_EQ(ChoiceItems(file.Named(*twoItems)).size(), 2u) << twoItems->name;
  EXPECT_EQ(ChoiceItems(file.Named(layout::kZuvoChannelChargeRange)).size(), 4u);
  EXPECT_EQ(ChoiceItems(file.Named(layout::kRtcSamplingRateType))[1], "Interval [s]");
  EXPECT_EQ(ChildText(file.Named(layout::kGpsConstellation), "enabled"), "0");
  EXPECT_EQ(ChildText(file.Named(layout::kZuvoChannelNone), "hidden"), "1");
  EXPECT_EQ(BookPages(file.Named(layout::kZuvoChannelBook)),
            std::vector<std::string>(layout::kZuvoChannelBookPages, "simplebookpage"));
  // The five front ends and the hidden "none" are one group: the first
  // opens it.
  EXPECT_EQ(ChildText(file.Named(layout::kZuvoChannelLowVoltage), "style"), "wxRB_GROUP");
  for (const XrcControl* radio :
       {&layout::kZuvoChannelHighVoltage, &layout::kZuvoChannelIepe, &layout::kZuvoChannelCharge,
        &layout::kZuvoChannel420ma, &layout::kZuvoChannelNone})
    EXPECT_EQ(ChildText(file.Named(*radio), "style"), "") << radio->name;
}

TEST_F(XrcContract, DefaultModeTooltipTargetsAreInTheLayout) {
  namespace layout = sensor_config_novice_layout;
  const Layout read = ReadLayout(ReadResource(std::string(layout::kLayoutFile)));
  // The dialog's own controls and every page.
  const std::vector<std::string> landed{
      "tree",   "apply",    "close", "request",   "restore",      "store",
      "ima_",   "rtc_",     "gps_",  "status_",   "analog_",      "iepe_",
      "accel_", "compass_", "gyro_", "pressure_", "temperature_", "global_"};
  size_t checked = 0;
  for (const auto& [name, text] : novice_tooltips::Rows()) {
    const std::string suffix = name.substr(std::string("sensor_settings_novice_").size());
    const bool isLanded = std::any_of(landed.begin(), landed.end(), [&](const std::string& p) {
      return suffix.rfind(p, 0) == 0;
    });
    if (!isLanded) continue;
    ++checked;
    EXPECT_EQ(read.named.count(name), 1u) << name;
  }
  EXPECT_EQ(checked, 8u + 6u + 6u + 17u + 2u + 13u + 2u + 4u + 27u + 32u + 7u);
}

// The named objects directly held by an object's sizers (through nested
// sizers and their items, not through named windows).
std::vector<std::string> SizerWindows(const wxXmlNode* object) {
  std::vector<std::string> names;
  for (const wxXmlNode* c = object->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE || c->GetName() != "object") continue;
    const std::string xrcClass = c->GetAttribute("class").ToStdString();
    if (IsSizerClass(xrcClass) || xrcClass == "sizeritem") {
      const auto inner = SizerWindows(c);
      names.insert(names.end(), inner.begin(), inner.end());
    } else if (c->HasAttribute("name")) {
      names.push_back(c->GetAttribute("name").ToStdString());
    }
  }
  return names;
}

// The top sizer's own items (no nested sizer's).
std::vector<std::string> TopSizerItems(const wxXmlNode* object) {
  std::vector<std::string> names;
  for (const wxXmlNode* sizer = object->GetChildren(); sizer; sizer = sizer->GetNext()) {
    if (sizer->GetType() != wxXML_ELEMENT_NODE ||
        !IsSizerClass(sizer->GetAttribute("class").ToStdString()))
      continue;
    for (const wxXmlNode* item = sizer->GetChildren(); item; item = item->GetNext()) {
      if (item->GetType() != wxXML_ELEMENT_NODE || item->GetAttribute("class") != "sizeritem")
        continue;
      for (const wxXmlNode* w = item->GetChildren(); w; w = w->GetNext()) {
        if (w->GetType() == wxXML_ELEMENT_NODE && w->HasAttribute("name"))
          names.push_back(w->GetAttribute("name").ToStdString());
      }
    }
  }
  return names;
}

// The placeholders that are not among the dialog's own sizer items (the info
// bar takes a placeholder's place there).
std::vector<std::string> NotInTopSizer(const wxXmlNode* dialog,
                                       std::initializer_list<const XrcControl*> placeholders) {
  const std::vector<std::string> top = dialog ? TopSizerItems(dialog) : std::vector<std::string>{};
  std::vector<std::string> missing;
  for (const XrcControl* placeholder : placeholders) {
    if (std::find(top.begin(), top.end(), std::string(placeholder->name)) == top.end())
      missing.emplace_back(placeholder->name);
  }
  return missing;
}

// How many simplebook pages a book object holds.
size_t SimpleBookPageCount(const wxXmlNode* book) {
  size_t pages = 0;
  for (const wxXmlNode* c = book ? book->GetChildren() : nullptr; c; c = c->GetNext()) {
    pages += c->GetType() == wxXML_ELEMENT_NODE && c->GetAttribute("class") == "simplebookpage";
  }
  return pages;
}

TEST_F(XrcContract, MapLayoutHoldsEveryControlItemAndPage) {
  const LayoutFile file(map_layout::kLayoutFile);
  EXPECT_EQ(file.Problems(map_layout::kControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The filter's item index is the setting's value; the book has a page per view.
  EXPECT_EQ(ChoiceItems(file.Named(map_layout::kGpsFilter)).size(), map_layout::kGpsFilterItems);
  EXPECT_EQ(BookPages(file.Named(map_layout::kPanels)),
            std::vector<std::string>(map_layout::kPanelPages, "simplebookpage"));
  // The filter's sizer is where default mode puts a spacer: the choice sits in one.
  const wxXmlNode* filter = file.Named(map_layout::kGpsFilter);
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->GetParent(), nullptr);
  EXPECT_EQ(filter->GetParent()->GetAttribute("class"), "sizeritem");
}

TEST_F(XrcContract, ExpertSensorDialogLayoutHoldsEveryControlAndPagePanel) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  const std::vector<XrcControl> controls(layout::kControls.begin(), layout::kControls.end());
  EXPECT_EQ(ContractProblems(file.Read(), controls, {}), std::vector<std::string>{});
  // Every page panel has its row.
  for (const char* panel : layout::kPagePanels) {
    EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&](const XrcControl& c) {
      return c.name == panel && c.xrcClass == "wxPanel" && c.parent.empty();
    })) << panel;
  }

  ASSERT_TRUE(file.Parsed());
  // The info bar takes a placeholder's place in the dialog's top sizer; the
  // node list goes into its placeholder's sizer on the panel.
  EXPECT_EQ(
      NotInTopSizer(file.Named(layout::kDialog), {&layout::kInfoBarTop, &layout::kInfoBarBottom}),
      std::vector<std::string>{});
  EXPECT_EQ(SizerWindows(file.Named(layout::kNodeListPanel)),
            std::vector<std::string>{std::string(layout::kNodeListPlaceholder.name)});
  // The configuration book gets its pages in code; the inner books have an
  // empty first page, settings and capabilities.
  EXPECT_EQ(SimpleBookPageCount(file.Named(layout::kSensors)), 0u);
  EXPECT_EQ(SimpleBookPageCount(file.Named(layout::kZuvoBook)), 3u);
  EXPECT_EQ(SimpleBookPageCount(file.Named(layout::kPowerBook)), 3u);
}

// The names of the objects below a layout object.
std::set<std::string> NamedBelow(const wxXmlNode* node) {
  std::set<std::string> names;
  for (const wxXmlNode* c = node ? node->GetChildren() : nullptr; c; c = c->GetNext()) {
    if (c->GetType() != wxXML_ELEMENT_NODE) continue;
    if (c->GetName() == "object" && !c->GetAttribute("name").empty())
      names.insert(c->GetAttribute("name").ToStdString());
    const std::set<std::string> below = NamedBelow(c);
    names.insert(below.begin(), below.end());
  }
  return names;
}

// The simplebook pages of a book object, in order.
std::vector<const wxXmlNode*> SimpleBookPages(const wxXmlNode* book) {
  std::vector<const wxXmlNode*> pages;
  for (const wxXmlNode* c = book ? book->GetChildren() : nullptr; c; c = c->GetNext()) {
    if (c->GetType() == wxXML_ELEMENT_NODE && c->GetAttribute("class") == "simplebookpage")
      pages.push_back(c);
  }
  return pages;
}

TEST_F(XrcContract, ExpertAxisPagesHoldTheirControlsAndEachChannelItemOnItsKindsPage) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  std::vector<XrcControl> controls(layout::kAxisControls.begin(), layout::kAxisControls.end());
  controls.insert(controls.end(), layout::kGnssModeBoxes.begin(), layout::kGnssModeBoxes.end());
  controls.insert(controls.end(), layout::kGnssNumbers.begin(), layout::kGnssNumbers.end());
  controls.insert(controls.end(), layout::kGnssFieldBoxes.begin(), layout::kGnssFieldBoxes.end());
  for (const ZuvoItemField& field : ZuvoItemFields()) {
    const bool box =
        field.form == ZuvoFieldForm::Check || field.form == ZuvoFieldForm::InvertedCheck;
    controls.push_back({field.control,
                        box                                   ? "wxCheckBox"
                        : field.form == ZuvoFieldForm::Choice ? "wxChoice"
                                                              : "wxTextCtrl",
                        layout::kZuvoChannelsBook.name});
  }
  EXPECT_EQ(ContractProblems(file.Read(), controls, {}), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The item book: one page per kind in kind order, then a blank one; each
  // field on its kind's page, each choice with an item per wire code.
  const std::vector<const wxXmlNode*> pages =
      SimpleBookPages(file.Named(layout::kZuvoChannelsBook.name));
  ASSERT_EQ(pages.size(), size_t{kZuvoItemKinds} + 1);
  EXPECT_EQ(NamedBelow(pages.back()), std::set<std::string>{});
  for (const ZuvoItemField& field : ZuvoItemFields()) {
    EXPECT_EQ(NamedBelow(pages[static_cast<size_t>(field.kind)]).count(field.control), 1u)
        << field.control;
    if (field.form == ZuvoFieldForm::Choice) {
      std::vector<std::string> codes;
      for (uint32_t code = 0; code <= field.highest; ++code) codes.push_back(std::to_string(code));
      EXPECT_EQ(ChoiceItems(file.Named(field.control)), codes) << field.control;
    }
  }
  // The page's own book: the item list with the settings, the text of the
  // capabilities on the next page.
  const std::vector<const wxXmlNode*> views = SimpleBookPages(file.Named(layout::kZuvoBook.name));
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(NamedBelow(views[layout::kZuvoSettingsPage])
                .count(std::string(layout::kZuvoChannelsList.name)),
            1u);
  EXPECT_EQ(NamedBelow(views[layout::kZuvoCapabilitiesPage]),
            std::set<std::string>{std::string(layout::kZuvoCapabilitiesText.name)});
  // The difference choice's index is the record's value; the code fills the
  // range and mode choices.
  EXPECT_EQ(ChoiceItems(file.Named(layout::kPressureDiff.name)).size(), layout::kPressureDiffItems);
  for (const XrcControl* choice : {&layout::kPressureRange, &layout::kPressureMode,
                                   &layout::kTemperatureRange, &layout::kZuvoRange})
    EXPECT_EQ(ChoiceItems(file.Named(choice->name)), std::vector<std::string>{}) << choice->name;
}

TEST_F(XrcContract, ServiceDialogLayoutHoldsEveryControlWithChoicesLeftToTheCode) {
  namespace layout = service_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  for (const XrcControl* choice : {&layout::kNode, &layout::kCommand, &layout::kVersion})
    EXPECT_EQ(ChoiceItems(file.Named(*choice)), std::vector<std::string>{}) << choice->name;
}

TEST_F(XrcContract, SchedulerDialogLayoutHoldsOneRadioGroupSixPagesAndChoicesByValue) {
  namespace layout = scheduler_layout;
  const LayoutFile file(layout::kLayoutFile);
  std::vector<XrcControl> controls(layout::kControls.begin(), layout::kControls.end());
  for (const SchedulerCommandRow& command : SchedulerCommandTable())
    controls.push_back({command.button, "wxRadioButton", layout::kRequests.name});
  for (const std::string_view page : layout::kPages)
    controls.push_back({page, "wxPanel", layout::kBook.name});
  EXPECT_EQ(ContractProblems(file.Read(), controls, {}), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The pages in order; each command's controls sit on the page it shows.
  const wxXmlNode* book = file.Named(layout::kBook.name);
  ASSERT_NE(book, nullptr);
  const std::vector<std::string> pages = SimplebookPages(book);
  EXPECT_EQ(pages, std::vector<std::string>(layout::kPages.begin(), layout::kPages.end()));
  EXPECT_EQ(pages.size(), kSchedulerPages);
  // The choices' index is the value sent; both open on item 0.
  EXPECT_EQ(ChoiceItems(file.Named(layout::kRecurrence.name)).size(), layout::kRecurrenceItems);
  EXPECT_EQ(ChoiceItems(file.Named(layout::kOperatingMode.name)).size(),
            layout::kOperatingModeItems);
  EXPECT_EQ(ChildText(file.Named(layout::kRecurrence.name), "selection"), "0");
  EXPECT_EQ(ChildText(file.Named(layout::kOperatingMode.name), "selection"), "0");
  // One group, opened by the first command, which starts set.
  const auto& commands = SchedulerCommandTable();
  for (size_t i = 0; i < commands.size(); ++i) {
    const wxXmlNode* radio = file.Named(commands[i].button);
    ASSERT_NE(radio, nullptr) << commands[i].button;
    EXPECT_EQ(ChildText(radio, "style"), i == 0 ? "wxRB_GROUP" : "") << commands[i].button;
    EXPECT_EQ(ChildText(radio, "value"), i == 0 ? "1" : "") << commands[i].button;
  }
}

TEST_F(XrcContract, SocketDialogLayoutHoldsEveryControlAndClientBeforeServer) {
  namespace layout = socket_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  EXPECT_EQ(ChoiceItems(file.Named(layout::kClientServer)),
            std::vector<std::string>(layout::kClientServerItems.begin(),
                                     layout::kClientServerItems.end()));
}

// The sampling and the scale and offset blocks of the expert pages: each
// row's controls as (name, class).
std::vector<std::pair<std::string, std::string>> ExpertBlockControls(
    const sensor_config_expert_layout::SamplingBlock& block) {
  const std::string p = block.prefix;
  std::vector<std::pair<std::string, std::string>> controls{{p + "enable_sampling", "wxCheckBox"},
                                                            {p + "enable_transmit", "wxCheckBox"},
                                                            {p + "enable_logging", "wxCheckBox"},
                                                            {p + "sampling_rate", "wxComboBox"}};
  if (block.sampler) {
    controls.insert(controls.end(), {{p + "ext_panel", "wxPanel"},
                                     {p + "ext_instance_mask", "wxComboBox"},
                                     {p + "ext_channel", "wxComboBox"}});
  }
  if (block.wordSize) controls.push_back({p + "ext_word_size", "wxComboBox"});
  if (block.valueMask) {
    controls.insert(controls.end(), {{p + "ext_value_mask", "wxComboBox"},
                                     {p + "ext_value_mask_text", "wxStaticText"}});
  }
  return controls;
}

std::vector<std::pair<std::string, std::string>> ExpertBlockControls(
    const sensor_config_expert_layout::ScaleOffsetBlockRow& block) {
  const std::string p = block.prefix;
  std::vector<std::pair<std::string, std::string>> controls{{p + "adjust_scaling", "wxCheckBox"},
                                                            {p + "adjust_offset", "wxCheckBox"}};
  for (const char* axis : {"X", "Y", "Z"}) {
    if (controls.size() == 2 + 2 * block.axes) break;
    controls.push_back({p + "scaling_" + axis, "wxComboBox"});
    controls.push_back({p + "offset_" + axis, "wxComboBox"});
  }
  return controls;
}

// A placed block's controls lie on its page panel with their classes; the
// controls of a block not yet placed are nowhere, so placing one without
// its row (or the reverse) is caught.
template <class Row>
std::vector<std::string> ExpertBlockProblems(const wxXmlNode* root, const Layout& layout,
                                             const Row& block) {
  std::vector<std::string> problems;
  const wxXmlNode* panel = FindNamed(root, block.panel);
  for (const auto& [name, xrcClass] : ExpertBlockControls(block)) {
    const wxXmlNode* found = FindNamed(root, name);
    if (!block.placed) {
      if (found) problems.push_back("placed but its row says not: " + name);
      continue;
    }
    const auto named = layout.named.find(name);
    if (!found || named == layout.named.end()) {
      problems.push_back("missing: " + name);
      continue;
    }
    if (named->second.xrcClass != xrcClass)
      problems.push_back("class of " + name + ": " + named->second.xrcClass);
    if (!panel || FindNamed(panel, name) != found)
      problems.push_back("not on " + std::string(block.panel) + ": " + name);
  }
  return problems;
}

TEST_F(XrcContract, ExpertSensorPagesPlaceTheirSamplingAndScaleBlocksAsTheirRowsSay) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  const Layout read = file.Read();
  ASSERT_TRUE(file.Parsed());
  for (const auto& block : layout::kSamplingBlocks) {
    EXPECT_EQ(ExpertBlockProblems(file.Root(), read, block), std::vector<std::string>{})
        << block.prefix;
    if (!block.placed) continue;
    // The analog inputs' boxes show a third state the program sets.
    for (const char* box : {"enable_sampling", "enable_transmit", "enable_logging"}) {
      const wxXmlNode* node = FindNamed(file.Root(), std::string(block.prefix) + box);
      ASSERT_NE(node, nullptr);
      const std::string style = ChildText(node, "style");
      EXPECT_EQ(style.find("wxCHK_3STATE") != std::string::npos, block.threeState)
          << block.prefix << box << " " << style;
      EXPECT_EQ(style.find("wxCHK_ALLOW_3RD_STATE_FOR_USER"), std::string::npos)
          << block.prefix << box;
    }
  }
  for (const auto& block : layout::kScaleOffsetBlocks) {
    EXPECT_EQ(ExpertBlockProblems(file.Root(), read, block), std::vector<std::string>{})
        << block.prefix;
  }
  // The checker sees a block placed without its row (a row no page has, so
  // that it stays unplaced whichever pages are laid out).
  const layout::ScaleOffsetBlockRow unplaced{"sensor_settings_unplaced_", "AnalogPanel", 1, false};
  wxString withBox = file.Text();
  withBox.Replace("name=\"sensor_settings_analog_title\"",
                  "name=\"sensor_settings_unplaced_adjust_offset\"");
  wxStringInputStream changedInput(withBox);
  wxXmlDocument changed;
  ASSERT_TRUE(changed.Load(changedInput));
  EXPECT_EQ(ExpertBlockProblems(changed.GetRoot(), ReadLayout(withBox), unplaced),
            std::vector<std::string>{
                "placed but its row says not: sensor_settings_unplaced_adjust_offset"});
}

TEST_F(XrcContract, ExpertNodePagesHoldTheirControlsItemsAndRanges) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kNodePageControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The pages read these choices by position (and the channel by its text).
  EXPECT_EQ(ChoiceItems(file.Named(layout::kGlobalTransmitType)),
            Texts(layout::kGlobalTransmitTypeItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kGlobalTriggerSource)),
            Texts(layout::kGlobalTriggerSourceItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kGlobalTimerSource)),
            Texts(layout::kGlobalTimerSourceItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kRadioChannel)), Texts(layout::kRadioChannelItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kRadioChip)), Texts(layout::kRadioChipItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kRadioGain)), Texts(layout::kRadioGainItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kRadioTransmitPower)),
            Texts(layout::kRadioTransmitPowerItems));
  // The chip is the node's: shown, never edited.
  EXPECT_EQ(ChildText(file.Named(layout::kRadioChip), "enabled"), "0");
  // The spin ranges keep the correlation record's bytes within what the
  // node takes; the minimum history's upper bound is set in code.
  for (const auto& range : layout::kCorrelationRanges) {
    const std::string name(range.control.name);
    EXPECT_EQ(ChildText(file.Named(range.control), "min"), std::to_string(range.min)) << name;
    EXPECT_EQ(ChildText(file.Named(range.control), "max"), std::to_string(range.max)) << name;
  }
  EXPECT_EQ(ChildText(file.Named(layout::kCorrMinHistory), "min"), "1");
}

TEST_F(XrcContract, ExpertAnalogPagesHoldTheirControlsAndItemsByPosition) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kAnalogPageControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The pages read these choices by position.
  EXPECT_EQ(ChoiceItems(file.Named(layout::kAnalogMode)), Texts(layout::kAnalogModeItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kAnalogAdcInputMode)),
            Texts(layout::kAnalogAdcInputModeItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kAdcFirstChannel)),
            Texts(layout::kAdcFirstChannelItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kAdcSecondChannel)),
            Texts(layout::kAdcSecondChannelItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kAdcFirstChannel)).size(),
            size_t{kADCFirstChannelItems});
  EXPECT_EQ(ChoiceItems(file.Named(layout::kAdcSecondChannel)).size(),
            size_t{kADCSecondChannelItems});
  // Only the program sets the adjust boxes' third state.
  for (const XrcControl& box : layout::kAnalogAdcThreeStateBoxes) {
    const std::string style = ChildText(file.Named(box), "style");
    EXPECT_NE(style.find("wxCHK_3STATE"), std::string::npos) << box.name;
    EXPECT_EQ(style.find("wxCHK_ALLOW_3RD_STATE_FOR_USER"), std::string::npos) << box.name;
  }
  // Shown, never edited.
  for (const XrcControl* shown :
       {&layout::kAnalogAdcIndex, &layout::kAnalogAdcSamplingChannel, &layout::kAnalogAdcInputMode})
    EXPECT_EQ(ChildText(file.Named(*shown), "enabled"), "0") << shown->name;
}

TEST_F(XrcContract, ExpertMotionPagesHoldTheirControlsAndTheItemsTheCodeReadsByIndex) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kMotionControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  const auto items = [&](const XrcControl& control) { return ChoiceItems(file.Named(control)); };
  // The selected index is the record's value.
  EXPECT_EQ(items(layout::kGyroFilter).size(), layout::kGyroFilterItems);
  EXPECT_EQ(items(layout::kAccelHpfFreq),
            std::vector<std::string>(layout::kAccelHpfFreqItems.begin(),
                                     layout::kAccelHpfFreqItems.end()));
  // The code fills these by hardware type or sensor: the layout leaves them
  // empty.
  for (const XrcControl* choice :
       {&layout::kAccelRange, &layout::kAccelRate, &layout::kAccelMode, &layout::kCompassRange,
        &layout::kCompassRate, &layout::kGyroRange}) {
    EXPECT_EQ(items(*choice), std::vector<std::string>{}) << choice->name;
  }
  // Every control the two sets switch is on one of the pages.
  const Layout read = file.Read();
  for (const char* name : layout::kLegacyMotionControls)
    EXPECT_EQ(read.named.count(name), 1u) << name;
  for (const char* name : layout::kTripleAxisMotionControls)
    EXPECT_EQ(read.named.count(name), 1u) << name;
}

TEST_F(XrcContract, ExpertSystemPagesHoldTheirControlsItemsAndBooks) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kSystemPageControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The pages read these choices by position.
  EXPECT_EQ(ChoiceItems(file.Named(layout::kLoggingLogType)).size(), layout::kLoggingLogTypeItems);
  EXPECT_EQ(ChoiceItems(file.Named(layout::kRtcSamplingRateType)),
            std::vector<std::string>(layout::kRtcSamplingRateTypeItems.begin(),
                                     layout::kRtcSamplingRateTypeItems.end()));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kSchedulerRecurrence)).size(),
            layout::kSchedulerRecurrenceItems);
  EXPECT_EQ(ChoiceItems(file.Named(layout::kCustomDataType)).size(), layout::kCustomDataTypeItems);
  EXPECT_EQ(ChoiceItems(file.Named(layout::kCustomConfigType)).size(),
            layout::kCustomConfigTypeItems);
  // The channels book: unipolar, bipolar, charger and a blank page.
  EXPECT_EQ(SimpleBookPageCount(file.Named(layout::kPowerChannelsBook)),
            layout::kPowerChannelsBookPages);
  // Capabilities are shown, never typed.
  const std::string style = ChildText(file.Named(layout::kPowerCapabilitiesText), "style");
  EXPECT_NE(style.find("wxTE_MULTILINE"), std::string::npos) << style;
  EXPECT_NE(style.find("wxTE_READONLY"), std::string::npos) << style;
}

// Where a tooltip row's control must be: on its page when the table marks
// the page laid out, nowhere while it does not.
std::map<std::string, bool> ExpertTooltipPages() {
  std::map<std::string, bool> laidOut;
  for (const auto& page : expert_tooltips::kPages) laidOut[std::string(page.panel)] = page.laidOut;
  return laidOut;
}

std::vector<std::string> ExpertTooltipProblems(const wxXmlNode* root,
                                               const std::vector<expert_tooltips::TooltipRow>& rows,
                                               std::map<std::string, bool> laidOut) {
  std::vector<std::string> problems;
  for (const auto& row : rows) {
    const wxXmlNode* found = FindNamed(root, row.name);
    if (!laidOut[row.panel]) {
      if (found) problems.push_back("laid out but its page says not: " + row.name);
      continue;
    }
    const wxXmlNode* panel = FindNamed(root, row.panel);
    // The dialog's own controls lie in the dialog object.
    if (!panel && row.panel == expert_tooltips::kDialogPanel)
      panel = FindNamed(root, "SensorSettingsExpert");
    if (!found) {
      problems.push_back("missing: " + row.name);
    } else if (!panel || FindNamed(panel, row.name) != found) {
      problems.push_back("not on " + row.panel + ": " + row.name);
    }
  }
  return problems;
}

TEST_F(XrcContract, ExpertTooltipRowsNameControlsOfThePagesTheirTableLaysOut) {
  namespace layout = sensor_config_expert_layout;
  const LayoutFile file(layout::kLayoutFile);
  ASSERT_TRUE(file.Parsed());
  EXPECT_EQ(ExpertTooltipProblems(file.Root(), expert_tooltips::AllRows(), ExpertTooltipPages()),
            std::vector<std::string>{});
  // The checker sees a control placed before its page is marked laid out,
  // and a laid-out page's control gone.
  wxString changed = file.Text();
  changed.Replace("name=\"sensor_settings_custom_title\"", "name=\"sensor_settings_later\"");
  changed.Replace("name=\"sensor_settings_rtc_transmit\"", "name=\"sensor_settings_rtc_send\"");
  wxStringInputStream changedInput(changed);
  wxXmlDocument broken;
  ASSERT_TRUE(broken.Load(changedInput));
  const std::vector<expert_tooltips::TooltipRow> rows{
      {"sensor_settings_rtc_transmit", "RTCPanel", "Transmit."},
      {"sensor_settings_later", "LaterPanel", "Later."}};
  EXPECT_EQ(
      ExpertTooltipProblems(broken.GetRoot(), rows, {{"RTCPanel", true}, {"LaterPanel", false}}),
      (std::vector<std::string>{"missing: sensor_settings_rtc_transmit",
                                "laid out but its page says not: sensor_settings_later"}));
}

// Every name the expert dialog's code and tables use, with its class where
// a table gives one.
std::map<std::string, std::string> ExpertDialogNames() {
  namespace layout = sensor_config_expert_layout;
  std::map<std::string, std::string> names;
  const auto add = [&](const auto& table) {
    for (const XrcControl& control : table)
      names[std::string(control.name)] = std::string(control.xrcClass);
  };
  add(layout::kControls);
  add(layout::kNodePageControls);
  add(layout::kMotionControls);
  add(layout::kAnalogPageControls);
  add(layout::kSystemPageControls);
  add(layout::kAxisControls);
  add(layout::kGnssModeBoxes);
  add(layout::kGnssNumbers);
  add(layout::kGnssFieldBoxes);
  for (const ZuvoItemField& field : ZuvoItemFields()) names.emplace(field.control, std::string());
  for (const auto& block : layout::kSamplingBlocks) {
    if (!block.placed) continue;
    for (const auto& [name, xrcClass] : ExpertBlockControls(block)) names[name] = xrcClass;
  }
  for (const auto& block : layout::kScaleOffsetBlocks) {
    if (!block.placed) continue;
    for (const auto& [name, xrcClass] : ExpertBlockControls(block)) names[name] = xrcClass;
  }
  for (const auto& row : expert_tooltips::Rows()) names.emplace(row.name, std::string());
  return names;
}

TEST_F(XrcContract, ExpertLayoutNamesNoObjectTheDialogDoesNotKnow) {
  namespace layout = sensor_config_expert_layout;
  const Layout read = ReadLayout(ReadResource(std::string(layout::kLayoutFile)));
  ASSERT_FALSE(read.named.empty());
  const std::map<std::string, std::string> known = ExpertDialogNames();
  std::vector<std::string> problems;
  for (const auto& [name, object] : read.named) {
    const auto found = known.find(name);
    if (found == known.end()) {
      problems.push_back("unknown: " + name);
    } else if (!found->second.empty() && found->second != object.xrcClass) {
      problems.push_back("class of " + name + ": " + object.xrcClass);
    }
  }
  for (const auto& [name, xrcClass] : known) {
    if (!read.named.count(name)) problems.push_back("missing: " + name);
  }
  EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(XrcContract, CalibrationLayoutHoldsEveryControlAndThreeResultPages) {
  namespace layout = calibration_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The info bar takes a placeholder's place in the dialog's own sizer.
  EXPECT_EQ(
      NotInTopSizer(file.Named(layout::kDialog), {&layout::kInfoBarTop, &layout::kInfoBarBottom}),
      std::vector<std::string>{});
  // The book's page index is the calibration sensor: accelerometer,
  // compass, gyroscope.
  const wxXmlNode* book = file.Named(layout::kResults);
  ASSERT_NE(book, nullptr);
  const std::vector<std::string> pages = NotebookPages(book);
  EXPECT_EQ(pages, (std::vector<std::string>{std::string(layout::kAccelPage.name),
                                             std::string(layout::kCompassPage.name),
                                             std::string(layout::kGyroPage.name)}));
  EXPECT_EQ(pages.size(), size_t{layout::kResultPages});
  // Each page's labels are its own; the number boxes take typed values.
  const std::array pageNames{layout::kAccelPage.name, layout::kCompassPage.name,
                             layout::kGyroPage.name};
  for (size_t sensor = 0; sensor < pageNames.size(); ++sensor) {
    for (const XrcControl* label : layout::kResultLabels[sensor])
      EXPECT_EQ(label->parent, pageNames[sensor]) << label->name;
  }
  for (const XrcControl* field : layout::kFields)
    EXPECT_EQ(ChildText(file.Named(*field), "style").find("wxCB_READONLY"), std::string::npos)
        << field->name;
}

TEST_F(XrcContract, IOConfigLayoutHoldsEveryControlPageAndItem) {
  namespace layout = io_config_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls, layout::kCapabilityBoxes), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The pages of a book, by the names of the objects they hold.
  const auto pagesOf = [&](const XrcControl& book) {
    const wxXmlNode* node = file.Named(book);
    return node ? SimplebookPages(node) : std::vector<std::string>{};
  };
  const auto names = [](const auto& rows) {
    std::vector<std::string> out;
    for (const XrcControl& row : rows) out.emplace_back(row.name);
    return out;
  };
  EXPECT_EQ(pagesOf(layout::kSpecificCommon), names(layout::kSpecificCommonPages));
  EXPECT_EQ(pagesOf(layout::kModeBook), names(layout::kModePages));
  EXPECT_EQ(pagesOf(layout::kTriggerInOutBook), names(layout::kTriggerInOutPages));
  EXPECT_EQ(pagesOf(layout::kSyncInOutBook), names(layout::kSyncInOutPages));
  // The direction boxes: input first.
  for (const XrcControl* direction : {&layout::kTriggerInOut, &layout::kSyncInOut}) {
    const auto items = ChoiceItems(file.Named(*direction));
    ASSERT_EQ(items.size(), size_t{layout::kDirectionItems}) << direction->name;
    EXPECT_EQ(items[0], "Input") << direction->name;
  }
  EXPECT_EQ(ChoiceItems(file.Named(layout::kOutputCommand)).size(),
            size_t{layout::kOutputCommandItems});
  // The info bar takes a placeholder's place in the dialog's top sizer.
  EXPECT_EQ(
      NotInTopSizer(file.Named(layout::kDialog), {&layout::kInfoBarTop, &layout::kInfoBarBottom}),
      std::vector<std::string>{});
}

// The firmware dialog: every control, the tree's placeholder in a sizer of
// the dialog itself (the tree is the dialog's child), the panels the code
// fills with sizers of their own, and a label for every shown text.
TEST_F(XrcContract, FirmwareLayoutHoldsEveryControlAndThePlaceholderInASizer) {
  namespace layout = firmware_layout;
  const LayoutFile file(layout::kLayoutFile);
  const std::vector<XrcControl> controls(layout::kControls.begin(), layout::kControls.end());
  EXPECT_EQ(ContractProblems(file.Read(), controls, {}), std::vector<std::string>{});
  for (size_t i = 0; i < layout::kInfoLabels.size(); ++i) {
    const XrcControl* label = layout::kInfoLabels[i];
    EXPECT_EQ(label == nullptr, i == FirmwareDevice::kComponentTable) << i;
    if (label) {
      EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&](const XrcControl& c) {
        return c.name == label->name;
      })) << label->name;
    }
  }
  ASSERT_TRUE(file.Parsed());
  const wxXmlNode* placeholder = file.Named(layout::kTreePlaceholder);
  ASSERT_NE(placeholder, nullptr);
  ASSERT_NE(placeholder->GetParent(), nullptr);
  EXPECT_EQ(placeholder->GetParent()->GetAttribute("class"), "sizeritem");
}

// The flash upload dialog (expert layouts only): every control, and a gauge
// that counts percent.
TEST_F(XrcContract, UploadLayoutHoldsEveryControlAndAPercentGauge) {
  namespace layout = upload_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  const wxXmlNode* gauge = file.Named(layout::kProgress);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(ChildText(gauge, "range"), std::to_string(layout::kProgressRange));
  // Not in the layout both modes load.
  EXPECT_EQ(ReadLayout(ReadResource("VelmoraStudio.xrc")).named.count("Upload"), 0u);
}

// The project dialogs (expert layouts only): every control of the manager,
// the create dialog and the name popup, and a sizer in the panel the
// toolbar goes into.
TEST_F(XrcContract, ProjectLayoutsHoldEveryControlOfTheThreeDialogs) {
  namespace layout = project_layout;
  const wxString text = ReadResource(std::string(layout::kLayoutFile));
  std::vector<XrcControl> controls(layout::kControls.begin(), layout::kControls.end());
  controls.insert(controls.end(), layout::kCreateControls.begin(), layout::kCreateControls.end());
  controls.insert(controls.end(), layout::kNameControls.begin(), layout::kNameControls.end());
  EXPECT_EQ(ContractProblems(ReadLayout(text), controls, {}), std::vector<std::string>{});
  const Layout defaultMode = ReadLayout(ReadResource("VelmoraStudio.xrc"));
  for (const char* object : {layout::kObject, layout::kCreateObject, layout::kNameObject})
    EXPECT_EQ(defaultMode.named.count(object), 0u) << object;
}

// The parameter dialogs: every row's control of its kind, the orientation
// notebook's pages in the algorithms' order then the bias page, the dead
// reckoning's dialog in the expert layout only.
TEST_F(XrcContract, ParameterDialogLayoutsHoldEveryRowAndThePagesInOrder) {
  namespace rules = parameter_rules;
  namespace orient = orientation_parameters_layout;
  namespace pdr = pdr_parameters_layout;
  std::vector<XrcControl> orientation = {orient::kDialog, orient::kNotebook};
  for (const auto& row : rules::OrientationNumbers()) orientation.push_back(row.control);
  for (const auto& row : rules::OrientationSwitches()) orientation.push_back(row.control);
  for (const auto& row : rules::OrientationButtons()) orientation.push_back(row.control);
  const LayoutFile file(orient::kLayoutFile);
  const Layout layout = file.Read();
  EXPECT_EQ(ContractProblems(layout, orientation, {}), std::vector<std::string>{});
  EXPECT_EQ(orientation.size(), 2u + 34u + 6u + 7u);
  const auto count = [&](const char* parentObject, const std::string& xrcClass) {
    // Named controls of a class under the dialog (its notebook included).
    return std::count_if(layout.named.begin(), layout.named.end(), [&](const auto& entry) {
      return entry.second.xrcClass == xrcClass &&
             (entry.second.parent == parentObject || entry.second.parent == "orientation_notebook");
    });
  };
  EXPECT_EQ(count(orient::kObject, "wxTextCtrl"), 34);
  EXPECT_EQ(count(orient::kObject, "wxCheckBox"), 6);
  EXPECT_EQ(count(orient::kObject, "wxButton"), 7);

  ASSERT_TRUE(file.Parsed());
  const wxXmlNode* book = FindNamed(file.Root(), std::string(orient::kNotebook.name));
  ASSERT_NE(book, nullptr);
  std::vector<std::string> pages;
  for (const wxXmlNode* c = book->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() == wxXML_ELEMENT_NODE && c->GetAttribute("class") == "notebookpage")
      pages.push_back(ChildText(c, "label"));
  }
  EXPECT_EQ(pages, std::vector<std::string>(orient::kPages.begin(), orient::kPages.end()));

  std::vector<XrcControl> deadReckoning = {pdr::kDialog};
  for (const auto& row : rules::PdrNumbers()) deadReckoning.push_back(row.control);
  deadReckoning.push_back(rules::PdrSwitch().control);
  for (const auto& row : rules::PdrButtons()) deadReckoning.push_back(row.control);
  const Layout expert = ReadLayout(ReadResource(std::string(pdr::kLayoutFile)));
  EXPECT_EQ(ContractProblems(expert, deadReckoning, {}), std::vector<std::string>{});
  for (const char* kind : {"wxTextCtrl", "wxCheckBox", "wxButton"}) {
    EXPECT_EQ(std::count_if(expert.named.begin(), expert.named.end(),
                            [&](const auto& entry) {
                              return entry.second.parent == pdr::kObject &&
                                     entry.second.xrcClass == kind;
                            }),
              std::string(kind) == "wxTextCtrl"   ? 10
              : std::string(kind) == "wxCheckBox" ? 1
                                                  : 3)
        << kind;
  }
  EXPECT_EQ(layout.named.count(pdr::kObject), 0u);
}

// The preferences window: every group's control of its kind, the pages with
// "Body" and "Advanced" among them, the sliders' and spins' ranges, and a
// tool tip row for each of the 58 controls that carry one, in the layout.
TEST_F(XrcContract, PreferencesLayoutHoldsEveryGroupsControlsRangesAndTooltipTargets) {
  namespace layout = preferences_layout;
  const LayoutFile file(layout::kLayoutFile);
  const Layout read = file.Read();
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  const wxXmlNode* tabs = file.Named(layout::kTabs);
  ASSERT_NE(tabs, nullptr);
  std::vector<std::string> pages;
  for (const wxXmlNode* c = tabs->GetChildren(); c; c = c->GetNext()) {
    if (c->GetType() == wxXML_ELEMENT_NODE && c->GetAttribute("class") == "notebookpage")
      pages.push_back(ChildText(c, "label"));
  }
  EXPECT_EQ(pages, std::vector<std::string>(layout::kPages.begin(), layout::kPages.end()));
  EXPECT_EQ(std::count(pages.begin(), pages.end(), std::string(layout::kBodyPage)), 1);
  EXPECT_EQ(std::count(pages.begin(), pages.end(), std::string(layout::kAdvancedPage)), 1);

  struct Range {
    XrcControl control;
    int min, max;
  };
  const Range ranges[] = {
      {layout::kGraphUpdateSpeed, 0, layout::kUpdateSpeedMax},
      {layout::kGlobalStatisticsPeriod, layout::kStatisticsMin, layout::kStatisticsMax},
      {layout::kGlobalHistory, layout::kHistoryMin, layout::kHistoryMax}};
  for (const auto& r : ranges) {
    const wxXmlNode* node = file.Named(r.control);
    ASSERT_NE(node, nullptr) << r.control.name;
    EXPECT_EQ(ChildText(node, "min"), std::to_string(r.min)) << r.control.name;
    EXPECT_EQ(ChildText(node, "max"), std::to_string(r.max)) << r.control.name;
  }
  // The background choice: 0 black, 1 white; the debug levels -2 to 3.
  EXPECT_EQ(ChoiceItems(file.Named(layout::kGraphBackground)),
            (std::vector<std::string>{"Black", "White"}));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kAdvancedDebugLevel)),
            (std::vector<std::string>{"-2", "-1", "0", "1", "2", "3"}));

  std::set<std::string> tipped;
  for (const auto& tip : preferences_tooltips::Tooltips()) {
    EXPECT_TRUE(tipped.insert(std::string(tip.control.name)).second) << tip.control.name;
    EXPECT_EQ(read.named.count(std::string(tip.control.name)), 1u) << tip.control.name;
  }
  EXPECT_EQ(tipped.size(), 58u);
  for (const XrcControl& untipped :
       {layout::kGlobalDownSamplingVal, layout::kGraphUpdateSpeedVal,
        layout::kTrackerCustomFileButton, layout::kApply, layout::kClose})
    EXPECT_EQ(tipped.count(std::string(untipped.name)), 0u) << untipped.name;
}

// The flash download dialog (both modes' layout): every control, a gauge
// that counts percent, a list in report view, the five exist rules.
TEST_F(XrcContract, DownloadLayoutHoldsEveryControlAPercentGaugeAndAReportList) {
  namespace layout = download_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.ObjectProblems("Download", layout::kControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  ASSERT_NE(file.Named(layout::kGauge), nullptr);
  EXPECT_EQ(ChildText(file.Named(layout::kGauge), "range"), std::to_string(layout::kGaugeRange));
  ASSERT_NE(file.Named(layout::kList), nullptr);
  EXPECT_TRUE(ChildText(file.Named(layout::kList), "style").find("wxLC_REPORT") !=
              std::string::npos);
  const wxXmlNode* exist = file.Named(layout::kExist);
  ASSERT_NE(exist, nullptr);
  int items = 0;
  for (const wxXmlNode* c = exist->GetChildren(); c; c = c->GetNext()) {
    if (c->GetName() != "content") continue;
    for (const wxXmlNode* i = c->GetChildren(); i; i = i->GetNext())
      items += i->GetName() == "item";
  }
  EXPECT_EQ(items, layout::kExistEntries);
}

// The replay dialog: every control; the placeholders in the dialog's own
// sizer; six hardware entries (five types, then the one for other files);
// the real-time page first, then the analysis page; real time chosen; a
// gauge that counts percent.
TEST_F(XrcContract, ReplayLayoutHoldsEveryControlTwoPagesAndSixHardwareEntries) {
  namespace layout = replay_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  EXPECT_EQ(
      NotInTopSizer(file.Named(layout::kDialog), {&layout::kInfoBarTop, &layout::kInfoBarBottom}),
      std::vector<std::string>{});
  EXPECT_EQ(ChoiceItems(file.Named(layout::kHardware)).size(), size_t{layout::kHardwareEntries});
  const wxXmlNode* book = file.Named(layout::kNotebook);
  ASSERT_NE(book, nullptr);
  const std::vector<std::string> pages = NotebookPages(book);
  std::vector<std::string> expected(2);
  expected[layout::kRealTimePageIndex] = std::string(layout::kRealTimePage.name);
  expected[layout::kAnalysisPageIndex] = std::string(layout::kAnalysisPage.name);
  EXPECT_EQ(pages, expected);
  EXPECT_EQ(ChildText(file.Named(layout::kRealTime), "value"), "1");
  EXPECT_EQ(ChildText(file.Named(layout::kAnalysis), "value"), "");
  EXPECT_EQ(ChildText(file.Named(layout::kProgress), "range"),
            std::to_string(layout::kProgressRange));
  EXPECT_NE(ChildText(file.Named(layout::kResults), "style").find("wxTE_MULTILINE"),
            std::string::npos);
}

// The node confirmation window: every control, the list's placeholder the
// only window in its panel's sizer.
TEST_F(XrcContract, NodeConfirmLayoutHoldsEveryControlAndThePlaceholderInItsPanel) {
  namespace layout = node_confirm_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  EXPECT_EQ(SizerWindows(file.Named(layout::kListPanel)),
            std::vector<std::string>{std::string(layout::kListPlaceholder.name)});
}

// The four export settings dialogs: each layout's own controls and the
// column mapper's check boxes (timestamp included) under the dialog's object.
TEST_F(XrcContract, ExportSettingsLayoutsHoldEveryControlAndTheColumnMappersBoxes) {
  const struct {
    const char* object;
    std::vector<XrcControl> controls;
    std::optional<ColumnDialog> columns;  // none: no column boxes
  } dialogs[] = {
      {csv_settings_layout::kObject,
       {csv_settings_layout::kControls.begin(), csv_settings_layout::kControls.end()},
       ColumnDialog::Csv},
      {bvh_settings_layout::kObject,
       {bvh_settings_layout::kControls.begin(), bvh_settings_layout::kControls.end()},
       std::nullopt},
      {mat_settings_layout::kObject,
       {mat_settings_layout::kControls.begin(), mat_settings_layout::kControls.end()},
       ColumnDialog::Mat},
      {v3d_settings_layout::kObject,
       {v3d_settings_layout::kControls.begin(), v3d_settings_layout::kControls.end()},
       ColumnDialog::V3d},
  };
  const LayoutFile file("VelmoraStudio.xrc");
  const Layout layout = file.Read();
  for (const auto& d : dialogs) {
    std::vector<XrcControl> controls = d.controls;
    std::optional<ColumnMapper> mapper;
    if (d.columns) {
      mapper.emplace(*d.columns);
      controls.push_back({mapper->Timestamp().name, "wxCheckBox", d.object});
      for (const auto& box : mapper->Boxes())
        controls.push_back({box.name, "wxCheckBox", d.object});
    }
    EXPECT_EQ(ContractProblems(layout, controls, {}), std::vector<std::string>{}) << d.object;
  }
  // V3D selects neither GNSS nor raw status.
  EXPECT_EQ(layout.named.count("v3d_column_gps"), 0u);
  EXPECT_EQ(layout.named.count("v3d_columns_status_raw"), 0u);

  ASSERT_TRUE(file.Parsed());
  namespace mat = mat_settings_layout;
  EXPECT_EQ(ChoiceItems(file.Named(mat::kVersion)), Texts(mat::kVersionEntries));
  EXPECT_EQ(ChoiceItems(file.Named(mat::kCompression)), Texts(mat::kCompressionEntries));
  // The info bar takes a placeholder's place in the dialog's own sizer.
  namespace bvh = bvh_settings_layout;
  const wxXmlNode* dialog = file.Named(bvh::kObject);
  ASSERT_NE(dialog, nullptr);
  const std::vector<std::string> top = TopSizerItems(dialog);
  for (const XrcControl& placeholder : {bvh::kInfoBarTop, bvh::kInfoBarBottom})
    EXPECT_EQ(std::count(top.begin(), top.end(), std::string(placeholder.name)), 1)
        << placeholder.name;
}

TEST_F(XrcContract, LoggingLayoutHoldsEveryControlItemAndPage) {
  namespace layout = logging_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The code reads and sets the exist choice by these texts, the other two
  // choices by position.
  EXPECT_EQ(ChoiceItems(file.Named(layout::kExistBehaviour)), Texts(layout::kExistItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kCompression)), Texts(layout::kCompressionItems));
  EXPECT_EQ(ChoiceItems(file.Named(layout::kIntervalType)), Texts(layout::kIntervalTypeItems));
  // The toolbar's tools select the book's pages by position.
  const wxXmlNode* book = file.Named(layout::kBook);
  ASSERT_NE(book, nullptr);
  const std::vector<std::string> pages = SimplebookPages(book);
  EXPECT_EQ(pages, Texts(layout::kBookPages));
  // The info bar replaces a placeholder among the dialog's own sizer items.
  EXPECT_EQ(
      NotInTopSizer(file.Named(layout::kDialog), {&layout::kInfoBarTop, &layout::kInfoBarBottom}),
      std::vector<std::string>{});
}

// The About dialog: every control, the Info and Licenses pages in the order
// its toolbar's tools select them.
TEST_F(XrcContract, AboutLayoutHoldsEveryControlAndTwoPagesInToolOrder) {
  namespace layout = about_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  const wxXmlNode* book = file.Named(layout::kBook);
  ASSERT_NE(book, nullptr);
  const std::vector<std::string> pages = SimplebookPages(book);
  EXPECT_EQ(pages, std::vector<std::string>(layout::kBookPages.begin(), layout::kBookPages.end()));
}

TEST_F(XrcContract, ExportLayoutsHoldEveryControlAndItem) {
  namespace convert = convert_layout;
  namespace vmlog = vmlog_layout;
  const LayoutFile file(convert::kLayoutFile);
  EXPECT_EQ(file.ObjectProblems("Export", convert::kControls), std::vector<std::string>{});
  EXPECT_EQ(file.ObjectProblems("VMLOGsettings", vmlog::kControls), std::vector<std::string>{});

  ASSERT_TRUE(file.Parsed());
  // The code reads the exist choice by its texts, the other two by position.
  EXPECT_EQ(ChoiceItems(file.Named(convert::kExistBehaviour)), Texts(convert::kExistItems));
  EXPECT_EQ(ChoiceItems(file.Named(convert::kCompression)), Texts(convert::kCompressionItems));
  EXPECT_EQ(ChoiceItems(file.Named(convert::kFlashDevice)), Texts(convert::kDeviceItems));
  // The file types are the library's: the layout offers none of its own.
  EXPECT_EQ(ChoiceItems(file.Named(convert::kFileType)), std::vector<std::string>{});
  const wxXmlNode* list = file.Named(convert::kList);
  ASSERT_NE(list, nullptr);
  EXPECT_NE(ChildText(list, "style").find("wxLC_REPORT"), std::string::npos);
  // The info bar replaces a placeholder among the dialog's own sizer items.
  EXPECT_EQ(NotInTopSizer(file.Named(convert::kDialog),
                          {&convert::kInfoBarTop, &convert::kInfoBarBottom}),
            std::vector<std::string>{});
}

// The lost-sample filling window and its popup: every control, the details
// list in report view, the progress panel's sizer empty for the pieces bar.
TEST_F(XrcContract, FillLossLayoutHoldsEveryControlAndThePopup) {
  namespace layout = fill_loss_layout;
  const LayoutFile file(layout::kLayoutFile);
  EXPECT_EQ(file.Problems(layout::kControls, layout::kPopupControls), std::vector<std::string>{});
  ASSERT_TRUE(file.Parsed());
  const wxXmlNode* list = file.Named(layout::kStatusList);
  ASSERT_NE(list, nullptr);
  EXPECT_NE(ChildText(list, "style").find("wxLC_REPORT"), std::string::npos);
  EXPECT_EQ(SizerWindows(file.Named(layout::kProgressPanel)), std::vector<std::string>{});
}

TEST_F(XrcContract, EveryLayoutUsesRegisteredHandlersOnly) {
  for (const char* file :
       {"VelmoraStudio.xrc", "ConfigNovice.xrc", "ConfigExpert.xrc", "VelmoraStudioExpert.xrc"}) {
    const LayoutFile layout(file);
    ASSERT_TRUE(layout.Parsed()) << file;
    ASSERT_EQ(layout.Root()->GetName(), "resource") << file;
    EXPECT_EQ(layout.Problems(), std::vector<std::string>{}) << file;
  }
}

TEST_F(XrcContract, HandlerTableHasThirtyOneDistinctHandlersAndClasses) {
  std::set<std::string_view> handlers;
  std::set<std::string_view> classes;
  size_t classCount = 0;
  for (const auto& handler : RegisteredXrcHandlers()) {
    handlers.insert(handler.handler);
    classes.insert(handler.classes.begin(), handler.classes.end());
    classCount += handler.classes.size();
  }
  EXPECT_EQ(handlers.size(), 31u);
  EXPECT_EQ(classes.size(), classCount);  // no class claimed by two handlers
  for (const char* foreign : {"wxToolBar", "wxAuiToolBar", "wxGrid", "wxHtmlWindow", "unknown",
                              "wxDataViewCtrl", "wxSpinButton"})
    EXPECT_FALSE(classes.count(foreign)) << foreign;
}

// The checker itself: small layouts that break the contract in one way each.
TEST_F(XrcContract, CheckerReportsEachKindOfBreach) {
  const std::vector<XrcControl> controls{
      {"top", "wxFrame", ""},
      {"split", "wxSplitterWindow", "top"},
      {"list_panel", "wxPanel", "split", true},
  };
  const std::vector<XrcMenuEntry> menu{
      {"File", "", "menu_quit", "wxMenuItem"},
      {"View", "menu_sub", "menu_zoom", "wxMenuItem"},
  };
  const auto wrap = [](const std::string& body) {
    return wxString::FromUTF8("<?xml version=\"1.0\"?><resource>" + body + "</resource>");
  };
  const std::string menuBar =
      "<object class=\"wxMenuBar\"><object class=\"wxMenu\"><label>File</label>"
      "<object class=\"wxMenuItem\" name=\"menu_quit\"/></object>"
      "<object class=\"wxMenu\"><label>View</label><object class=\"wxMenu\" name=\"menu_sub\">"
      "<object class=\"wxMenuItem\" name=\"menu_zoom\"/></object></object></object>";
  const std::string panel =
      "<object class=\"wxPanel\" name=\"list_panel\"><object class=\"wxBoxSizer\"/></object>";
  const struct {
    const char* what;
    std::string body;
    std::vector<std::string> problems;
  } cases[] = {
      {"sound",
       "<object class=\"wxFrame\" name=\"top\">" + menuBar +
           "<object class=\"wxSplitterWindow\" name=\"split\">" + panel + "</object></object>",
       {}},
      {"missing control",
       "<object class=\"wxFrame\" name=\"top\">" + menuBar +
           "<object class=\"wxSplitterWindow\" name=\"split\"/></object>",
       {"missing: list_panel"}},
      {"wrong class",
       "<object class=\"wxFrame\" name=\"top\">" + menuBar +
           "<object class=\"wxPanel\" name=\"split\">" + panel + "</object></object>",
       {"class of split: wxPanel"}},
      {"wrong parent",
       "<object class=\"wxFrame\" name=\"top\">" + menuBar +
           "<object class=\"wxPanel\" name=\"extra\"><object class=\"wxSplitterWindow\" "
           "name=\"split\">" +
           panel + "</object></object></object>",
       {"parent of split: extra"}},
      {"panel without sizer",
       "<object class=\"wxFrame\" name=\"top\">" + menuBar +
           "<object class=\"wxSplitterWindow\" name=\"split\"><object class=\"wxPanel\" "
           "name=\"list_panel\"/></object></object>",
       {"no sizer: list_panel"}},
      {"item in another menu",
       "<object class=\"wxFrame\" name=\"top\"><object class=\"wxMenuBar\">"
       "<object class=\"wxMenu\"><label>View</label><object class=\"wxMenuItem\" "
       "name=\"menu_quit\"/><object class=\"wxMenu\" name=\"menu_sub\"><object "
       "class=\"wxMenuItem\" name=\"menu_zoom\"/></object></object></object>"
       "<object class=\"wxSplitterWindow\" name=\"split\">" +
           panel + "</object></object>",
       {"menu of menu_quit: View"}},
      {"item outside its submenu",
       "<object class=\"wxFrame\" name=\"top\"><object class=\"wxMenuBar\">"
       "<object class=\"wxMenu\"><label>File</label><object class=\"wxMenuItem\" "
       "name=\"menu_quit\"/></object><object class=\"wxMenu\"><label>View</label>"
       "<object class=\"wxMenu\" name=\"menu_sub\"/><object class=\"wxMenuItem\" "
       "name=\"menu_zoom\"/></object></object>"
       "<object class=\"wxSplitterWindow\" name=\"split\">" +
           panel + "</object></object>",
       {"submenu of menu_zoom: "}},
      {"class without a registered handler",
       "<object class=\"wxFrame\" name=\"top\">" + menuBar +
           "<object class=\"wxSplitterWindow\" name=\"split\">" + panel +
           "</object><object class=\"wxToolBar\" name=\"tools\"/></object>",
       {"no handler: wxToolBar"}},
      {"name used twice",
       "<object class=\"wxFrame\" name=\"top\">" + menuBar +
           "<object class=\"wxSplitterWindow\" name=\"split\">" + panel +
           "</object><object class=\"wxPanel\" name=\"top\"/></object>",
       {"twice: top"}},
      {"not XML",
       "<object",
       {"missing: top", "missing: split", "missing: list_panel", "missing: menu_quit",
        "missing: menu_zoom"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContractProblems(ReadLayout(wrap(c.body)), controls, menu), c.problems) << c.what;
}

}  // namespace velmora::xrc_contract_test
