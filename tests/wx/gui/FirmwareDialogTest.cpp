// The firmware dialog on the display, made by the main window from the
// program's layout. Its devices are simulated nodes behind a gateway on a
// pseudo-terminal that the library opens as a serial port, each with its own
// reprogramming side; packages are written by the test. Where a test names
// the dialog's library calls, the dialog is made with a recorder in their
// place; where the library's own validation is the subject, the program's
// dialog runs and the test's listener hears the library's reports.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collheaderctrl.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"
#include "data/ServiceMessage.h"
#include "dll/ConnectionSettings.h"
#include "dll/FirmwareSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/RRPHandler.h"
#include "io/headers/RRPHeader.h"
#include "support/ConnectionKit.h"
#include "support/FwuWriter.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/SimulatedReprogramming.h"
#include "support/TempDir.h"
#include "wx/FirmwareWindow.h"
#include "wx/LayoutLookup.h"
#include "wx/MyTreeCtrl.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/firmware/FirmwareLayout.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtyNodePort.h"

namespace velmora::firmware_dialog_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
using Kind = test::RecordingListener::Kind;
namespace layout = firmware_layout;

std::string Text(const wxString& text) { return text.utf8_string(); }

// One call the dialog made of the library.
struct LibraryCall {
  std::string kind;  // "validate" or "reprogram"
  std::string port;
  uint32_t node = 0;
  FirmwareSettings settings;
};

// A package for the simulated node's hardware with one target.
FirmwareUpdateFile Package() {
  FirmwareUpdateFile p;
  p.packageVersion = 0x10800;
  p.formatVersion = 0x10800;
  p.hardwareType = 6;
  p.firmwareID = 0xFFFFFFFF;
  p.revisionMask = 0xFFFFFFFF;
  p.packageKind = 7;
  TargetComponent t;
  t.target = 0;
  t.version = 0x10000;
  t.pca = 0x123456;
  t.updateTime = 2;
  HexSegment loader;
  loader.kind = 5;
  loader.data = {0x10, 0x11, 0x12, 0x13};
  t.loaderImage.segments = {loader};
  HexSegment image;
  image.address = 0x8000;
  image.data = test::PatternBytes(300, 0x30);
  t.firmwareImage.segments = {image};
  p.targets = {t};
  return p;
}

// One line of a component table: index, device name, PCA, version, package
// name, PCA, version, data name.
std::string Component(const std::string& index, const std::string& deviceName,
                      const std::string& devicePca, const std::string& deviceVersion,
                      const std::string& fileName, const std::string& filePca,
                      const std::string& fileVersion, const std::string& dataName) {
  return index + "\t" + deviceName + "\t" + devicePca + "\t" + deviceVersion + "\t" + fileName +
         "\t" + filePca + "\t" + fileVersion + "\t" + dataName + "\n";
}

class FirmwareDialogShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    previousCreator_ = VelmoraStudio::SetDialogCreator<FirmwareDialog>(
        [this](VelmoraStudio* window) -> std::shared_ptr<FirmwareDialog> {
          return std::shared_ptr<FirmwareDialog>(new FirmwareWindow(window, RecordingCalls()));
        });
  }
  void TearDown() override {
    Prompter::SetPathScript({});
    GuiShell::TearDown();
    VelmoraStudio::SetDialogCreator<FirmwareDialog>(previousCreator_);
  }

  FirmwareCalls RecordingCalls() {
    const auto record = [this](const char* kind, FirmwareCalls::Call library) {
      return [this, kind, library](const std::wstring& port, uint32_t node,
                                   const FirmwareSettings& settings) {
        calls.push_back({kind, std::string(port.begin(), port.end()), node, settings});
        if (forward && library) library(port, node, settings);
      };
    };
    const FirmwareCalls library = FirmwareCalls::Library();
    return {record("validate", library.validate), record("reprogram", library.reprogram)};
  }
  VelmoraStudio::DialogCreator<FirmwareDialog> ProgramCreator() const { return previousCreator_; }

  // Starts the program in a user mode (0 default, 2 expert) and takes its
  // firmware dialog.
  void StartIn(int mode, std::vector<std::wstring> more = {}) {
    // A restart within a test keeps the resources of the first start.
    if (!wxDirExists("resource")) {
      const auto staged = gui_shell_fixture::StagedResources();
      MakeResources(&staged, nullptr);
    }
    std::vector<std::wstring> arguments{L"-n", L"-m", std::to_wstring(mode)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ASSERT_TRUE(Start(arguments));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<FirmwareWindow*>(window->GetFirmwareDialog().get());
    ASSERT_NE(dialog, nullptr);
    Settle();
  }

  // The gateway with these nodes (each with a reprogramming side) on the
  // pseudo-terminal port; returns once every node's identity has reached
  // the window.
  void OpenNodes(const std::vector<uint32_t>& ids, const std::set<uint32_t>& routed = {}) {
    std::vector<test::SimulatedNodeSpec> specs;
    for (uint32_t id : ids) {
      test::SimulatedNodeSpec spec = gui_shell_fixture::NodeSpec(id, routed.count(id) > 0);
      spec.reprogramming = std::make_shared<test::SimulatedReprogramming>();
      sides[id] = spec.reprogramming;
      specs.push_back(spec);
    }
    nodes.Open(*window, specs);
    port = nodes.Name();
    Settle();
  }

  // Waits until the library's run for the node has ended: the handler goes
  // at a tick of the "Serial" thread after its last report.
  bool WaitRunEnd(uint32_t node) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RRPHandler::Find(port.ToStdWstring(), node)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      test::DrainIoThread(AsyncThread::Serial);
    }
    return true;
  }
  // Waits until the library has reported this of the node on the port, then
  // until the dialog has it too (it comes on the same listen thread).
  bool Heard(uint32_t node, int type, const std::string& text) {
    const std::wstring on = port.ToStdWstring();
    const std::wstring wanted(text.begin(), text.end());
    const bool heard = recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        const auto p = std::dynamic_pointer_cast<RRPProgress>(e.response);
        return p && e.port == on && e.node == node && static_cast<int>(p->type) == type &&
               p->message == wanted;
      });
    });
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    return heard;
  }
  void CheckPackageResetSetting(int mode) {
    StartIn(mode);
    OpenNodes({6});
    ShowDialog();
    Hear(6, RRPInfoType::RunStarted, true, L"Validating...");
    Hear(6, RRPInfoType::PackageKind, true, L"2");
    Hear(6, RRPInfoType::Validation, true, L"OK");
    auto* reset = Control<wxCheckBox>(layout::kResetFactory);
    EXPECT_TRUE(reset->IsChecked());
    EXPECT_EQ(reset->IsEnabled(), mode == 2);
  }
  // The dialog hears one report of the node as the main window hands it on.
  void Hear(uint32_t node, RRPInfoType type, bool success, const std::wstring& message,
            const wxString& on = wxString()) {
    dialog->ReceivedServiceResponse(on.empty() ? port : on, node,
                                    std::make_shared<RRPProgress>(success, type, message));
    Settle();
  }
  std::vector<LibraryCall> Taken() {
    Settle();
    std::vector<LibraryCall> taken;
    taken.swap(calls);
    return taken;
  }

  template <class T>
  T* Control(const XrcControl& control) const {
    return FindLayoutControl<T>(dialog, control);
  }
  wxString Label(const XrcControl& control) const {
    return Control<wxStaticText>(control)->GetLabel();
  }
  // As the user's click on a box: its new state, then its event.
  void ClickBox(const XrcControl& control, bool value) {
    auto* box = Control<wxCheckBox>(control);
    ASSERT_NE(box, nullptr) << control.name;
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value);
    box->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  void ClickButton(const XrcControl& control) {
    auto* button = dynamic_cast<wxButton*>(Control<wxWindow>(control));
    ASSERT_NE(button, nullptr) << control.name;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  // As the user's click on a row's box in the component list.
  void ClickRow(long row) {
    wxCheckedListCtrl* list = dialog->GetComponentList();
    const bool was = list->IsChecked(row);
    list->Check(row, !was);
    wxListEvent toggled(was ? wxEVT_LIST_END_LABEL_EDIT : wxEVT_LIST_BEGIN_LABEL_EDIT,
                        list->GetId());
    toggled.SetEventObject(list);
    toggled.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(toggled);
    Settle();
  }
  void ToggleDetails() {
    wxCollapsibleHeaderCtrl* header = dialog->GetDetailsHeader();
    header->SetCollapsed(!header->IsCollapsed());
    wxCommandEvent changed(wxEVT_COLLAPSIBLEHEADER_CHANGED, header->GetId());
    changed.SetEventObject(header);
    header->GetEventHandler()->ProcessEvent(changed);
    Settle();
  }

  // The tree below the root: a port as "*text #icon" (bold), its devices
  // indented.
  Lines TreeLines() const {
    Lines lines;
    MyTreeCtrl* tree = dialog->GetTree();
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk()) return lines;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId p = tree->GetFirstChild(root, cookie); p.IsOk();
         p = tree->GetNextChild(root, cookie)) {
      lines.push_back((tree->IsBold(p) ? "*" : "") + PortName(tree->GetItemText(p)) + " #" +
                      std::to_string(tree->GetItemImage(p)));
      wxTreeItemIdValue inner;
      for (wxTreeItemId d = tree->GetFirstChild(p, inner); d.IsOk();
           d = tree->GetNextChild(p, inner))
        lines.push_back("  " + Text(tree->GetItemText(d)) + " #" +
                        std::to_string(tree->GetItemImage(d)));
    }
    return lines;
  }
  std::string PortName(const wxString& text) const { return text == port ? "pty" : Text(text); }
  wxTreeItemId DeviceItem(uint32_t node) const {
    MyTreeCtrl* tree = dialog->GetTree();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId p = tree->GetFirstChild(tree->GetRootItem(), cookie); p.IsOk();
         p = tree->GetNextChild(tree->GetRootItem(), cookie)) {
      wxTreeItemIdValue inner;
      for (wxTreeItemId d = tree->GetFirstChild(p, inner); d.IsOk();
           d = tree->GetNextChild(p, inner)) {
        const NodeTreeItem* data = tree->GetNodeItem(d);
        if (data && data->key.nodeID == static_cast<int>(node)) return d;
      }
    }
    return {};
  }
  // As the user's click on a device's item.
  void SelectNode(uint32_t node) {
    const wxTreeItemId item = DeviceItem(node);
    ASSERT_TRUE(item.IsOk()) << node;
    dialog->GetTree()->SelectItem(item);
    Settle();
  }
  // The device's texts shown again, and the controls brought in line, as
  // after a report.
  void Redisplay(FirmwareDevice& device) {
    dialog->ShowDeviceInfo(device, true);
    dialog->UpdateControlsState();
  }
  void ShowDialog() {
    dialog->Show();
    Settle();
  }

  // The component list's rows: "[x]" checked, "[-]" disabled, then the
  // texts of the columns.
  Lines ListRows() const {
    Lines rows;
    wxCheckedListCtrl* list = dialog->GetComponentList();
    for (long row = 0; row < list->GetItemCount(); ++row) {
      std::string line = std::string(list->IsChecked(row) ? "[x]" : "[ ]") +
                         (list->IsItemEnabled(row) ? "" : "-") + " " +
                         std::to_string(static_cast<long>(list->GetItemData(row)));
      for (int column = 1; column < list->GetColumnCount(); ++column)
        line += "|" + Text(list->GetItemText(row, column));
      rows.push_back(line);
    }
    return rows;
  }
  // The library reports on a port and node, as "type text".
  Lines Reports(const std::wstring& on, uint32_t node) const {
    Lines lines;
    for (const auto& e : recorder->Of(Kind::Service)) {
      const auto p = std::dynamic_pointer_cast<RRPProgress>(e.response);
      if (p && e.port == on && e.node == node)
        lines.push_back(std::to_string(static_cast<int>(p->type)) + " " +
                        std::string(p->message.begin(), p->message.end()));
    }
    return lines;
  }
  bool WaitReport(const std::wstring& on, uint32_t node, int type) const {
    return recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        const auto p = std::dynamic_pointer_cast<RRPProgress>(e.response);
        return p && e.port == on && e.node == node && static_cast<int>(p->type) == type;
      });
    });
  }
  std::wstring WritePackage(const std::string& name) {
    const std::wstring path = dir.File(name);
    test::WriteFileBytes(path, test::WriteFwu(Package()).bytes);
    return path;
  }
  size_t LevelFour() const {
    return static_cast<size_t>(std::count_if(statuses.begin(), statuses.end(),
                                             [](const auto& s) { return s.rfind("4 ", 0) == 0; }));
  }
  // What the dialog shows once its tree painted.
  void Screenshot(const std::string& name) {
    gui_shell_fixture::ShootWindow(dialog, dialog->GetTree(), name);
  }

  VelmoraStudio* window = nullptr;
  FirmwareWindow* dialog = nullptr;
  std::vector<LibraryCall> calls;
  bool forward = false;
  Lines statuses;
  gui_shell_fixture::StatusLines statusLines{statuses};
  wxString port;
  std::map<uint32_t, std::shared_ptr<test::SimulatedReprogramming>> sides;
  test::TempDir dir;
  test::IoThreadsGuard threads;
  gui_shell_fixture::PtyNodePort nodes;
  std::shared_ptr<test::RecordingListener>& recorder = nodes.recorder;

private:
  VelmoraStudio::DialogCreator<FirmwareDialog> previousCreator_;
};

TEST_F(FirmwareDialogShell, TheLayoutGivesEveryControlAndTheTreeAndListTakeTheirPlaces) {
  StartIn(0);
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
  EXPECT_EQ(Control<wxStaticText>(layout::kTreePlaceholder), nullptr);
  MyTreeCtrl* tree = dialog->GetTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetName(), "treeCtrl");
  EXPECT_TRUE(tree->HasFlag(wxTR_HIDE_ROOT));
  ASSERT_NE(tree->GetContainingSizer(), nullptr);
  EXPECT_EQ(tree->GetParent(), dialog);
  wxCheckedListCtrl* list = dialog->GetComponentList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetParent(), Control<wxPanel>(layout::kComponentsPanel));
  EXPECT_EQ(list->GetColumnCount(), 9);
  EXPECT_EQ(list->GetCheckColumn(), 0);
  Lines headings;
  for (int column = 1; column < list->GetColumnCount(); ++column) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(column, heading);
    headings.push_back(Text(heading.GetText()));
  }
  EXPECT_EQ(headings, (Lines{"Index", "Device Name", "File Name", "Device Version", "File Version",
                             "Device PCA", "File PCA", "Data Name"}));
  EXPECT_EQ(dialog->GetDetailsHeader()->GetParent(), Control<wxPanel>(layout::kDetailsPanel));
  // Nine icons of 24 pixels, the first one empty.
  EXPECT_EQ(dialog->GetImageList().GetImageCount(), 9);
  EXPECT_EQ(dialog->GetImageList().GetSize().x, dialog->FromDIP(24));
  // Every image the dialog names is one of the program's.
  std::vector<const char*> images(layout::kTreeImages.begin(), layout::kTreeImages.end());
  images.push_back(layout::kClearImage);
  images.push_back(layout::kRefreshImage);
  for (const char* image : images)
    EXPECT_TRUE(VelmoraStudio::GetBitmapBundle(image, wxSize(24, 24), false).IsOk()) << image;
  EXPECT_TRUE(Control<wxBitmapButton>(layout::kFileClear)->GetBitmap().IsOk());
  EXPECT_TRUE(Control<wxBitmapButton>(layout::kRefresh)->GetBitmap().IsOk());
  EXPECT_EQ(tree->GetToolTipText(), "Select the device to update its firmware.");
  EXPECT_EQ(Control<wxButton>(layout::kReprogram)->GetToolTipText(),
            "Reprogram (and/or reset) the firmware of the device.");
  EXPECT_EQ(Label(layout::kNodeID), "No device selected");
  // The checks start all on, the three single ones locked while they are.
  EXPECT_TRUE(Control<wxCheckBox>(layout::kValidateAll)->IsChecked());
  for (const XrcControl* box :
       {&layout::kValidateFwID, &layout::kValidateHwID, &layout::kValidateHwRev}) {
    EXPECT_TRUE(Control<wxCheckBox>(*box)->IsChecked()) << box->name;
    EXPECT_FALSE(Control<wxCheckBox>(*box)->IsEnabled()) << box->name;
  }
  // The first validation went out at once: the package alone.
  const auto taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind, "validate");
  EXPECT_EQ(taken[0].port, "");
  EXPECT_EQ(taken[0].node, 0u);
}

// A layout without the lookups the constructor needs gives one report and
// a dialog without tree or list.
TEST_F(FirmwareDialogShell, ALayoutWithoutItsControlsIsReportedOnce) {
  const auto broken = gui_shell_fixture::WithReplacedText(
      gui_shell_fixture::StagedResources(), "VelmoraStudio.xrc",
      "name=\"firmware_details_button_panel\"", "name=\"firmware_details_panel_renamed\"");
  MakeResources(&broken, nullptr);
  ASSERT_TRUE(Start({L"-n", L"-m", L"0"}));
  window = Window();
  dialog = dynamic_cast<FirmwareWindow*>(window->GetFirmwareDialog().get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(),
                       "4 FirmwareDialog: Constructor resource unavailable"),
            1);
  EXPECT_EQ(dialog->GetTree(), nullptr);
  EXPECT_EQ(dialog->GetComponentList(), nullptr);
  dialog->NodeUpdate("x", 1, false);
  dialog->LoadFile("/data/a.fwu");
  Settle();
}

// The program's own dialog: a package on the command line is shown, the
// dialog raised, and the library validates the package alone (no port).
TEST_F(FirmwareDialogShell, ACommandLinePackageIsShownAndValidatedAlone) {
  VelmoraStudio::SetDialogCreator<FirmwareDialog>(ProgramCreator());
  ConnectionAddListener(recorder, L"");
  const std::wstring path = WritePackage("node.fwu");
  StartIn(0, {L"--fwu", path});
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(window->GetSettings().fwuFile, path);
  EXPECT_EQ(Control<wxTextCtrl>(layout::kFileText)->GetValue(), path);
  ASSERT_TRUE(WaitReport(L"rrpPort", 0, 12));
  ASSERT_TRUE(WaitReport(L"rrpPort", 0, 13));
  // The package's side and its one component; no device was asked.
  const Lines reports = Reports(L"rrpPort", 0);
  EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& r) {
    return r.rfind("12 0\t", 0) == 0;
  })) << testing::PrintToString(reports);
  EXPECT_FALSE(std::any_of(reports.begin(), reports.end(), [](const std::string& r) {
    return r == "13 Requesting device info...";
  })) << testing::PrintToString(reports);
  EXPECT_EQ(Label(layout::kNodeID), "No device selected");
  ConnectionRemoveListener(recorder, L"");
}

// Paths that are no package, given on the command line and then handed over
// as a later start would, with no device selected: each gets its one verdict
// on the validation line, and a path that failed never leaves the next one
// "Validating in progress...". (A huge file was read whole, a directory
// threw into the "Serial" loop, and the handler stayed busy for ever.)
TEST_F(FirmwareDialogShell, APathThatIsNoPackageGetsItsVerdictWithNoDeviceSelected) {
  VelmoraStudio::SetDialogCreator<FirmwareDialog>(ProgramCreator());
  ConnectionAddListener(recorder, L"");
  const auto sparse = [&](const std::string& name, uintmax_t size) {
    return test::WriteSparseFile(dir.File(name), {'D', 'r', 'a', 'v', 'i', 'k', 'F', 'W', 'U'},
                                 size);
  };
  const std::wstring folder = dir.File("folder.fwu");
  std::filesystem::create_directory(std::filesystem::path(folder));
  const std::wstring text = dir.File("text.fwu");
  test::WriteFileBytes(text, std::vector<uint8_t>(4096, 'x'));
  const struct {
    std::wstring path;
    const char* verdict;
  } cases[] = {
      {text, "Invalid fwu file."},
      {folder, "Cannot open fwu file (not a regular file)."},
      {sparse("big.fwu", uint64_t{2} << 30), "Invalid fwu file (larger than 64 MiB)."},
      {sparse("huge.fwu", uint64_t{16} << 30), "Invalid fwu file (larger than 64 MiB)."},
      {dir.File("missing.fwu"), "Cannot open fwu file."},
      {WritePackage("good.fwu"), "Connection is closed."},
  };
  StartIn(0, {L"--fwu", cases[0].path});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict);
    if (&c != &cases[0]) {
      window->OpenFirmwareFile(c.path);
      Settle();  // the dialog's library call is posted
    }
    const std::wstring verdict(c.verdict, c.verdict + std::strlen(c.verdict));
    ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const auto& e) {
        const auto p = std::dynamic_pointer_cast<RRPProgress>(e.response);
        return p && e.port == L"rrpPort" && e.node == 0 && p->type == RRPInfoType::Validation &&
               p->message == verdict;
      });
    })) << testing::PrintToString(Reports(L"rrpPort", 0));
    // A port with no connection has its reports handed to every listener at
    // the "Serial" tick that delivers them: the recorder may hear one before
    // the dialog's listener has posted it.
    test::DrainIoThread(AsyncThread::Serial);
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    EXPECT_EQ(Label(layout::kProgressValidate), c.verdict);
    const Lines reports = Reports(L"rrpPort", 0);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "1 Validating in progress..."), 0)
        << testing::PrintToString(reports);
    // The run ends (its handler leaves at a tick) before the next path.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RRPHandler::Find(L"rrpPort", 0) && std::chrono::steady_clock::now() < deadline)
      test::DrainIoThread(AsyncThread::Serial);
    ASSERT_FALSE(RRPHandler::Find(L"rrpPort", 0));
    recorder->Clear();
  }
  EXPECT_EQ(Label(layout::kNodeID), "No device selected");
  ConnectionRemoveListener(recorder, L"");
}

TEST_F(FirmwareDialogShell, TheNodesAppearUnderTheirPortAndSelectingOneValidatesAgainstIt) {
  VelmoraStudio::SetDialogCreator<FirmwareDialog>(ProgramCreator());
  StartIn(2);
  window->GetSettings().fwuFile = WritePackage("node.fwu");
  OpenNodes({5, 6}, {6});
  ShowDialog();
  // A pseudo-terminal is a serial port of no known kind: its own devices
  // get no link icon; node 6 is reached over the gateway's radio.
  EXPECT_EQ(TreeLines(), (Lines{"*pty #1", "  5 #0", "  6 #5"}));
  {
    wxTreeItemIdValue cookie;
    EXPECT_TRUE(dialog->GetTree()->IsExpanded(
        dialog->GetTree()->GetFirstChild(dialog->GetTree()->GetRootItem(), cookie)));
  }
  // The first device was chosen and validated against.
  EXPECT_EQ(dialog->GetSelectedNodeID(), 5);
  EXPECT_EQ(Text(Label(layout::kNodeID)), Text(window->GetNodeName(5, port, false)));
  ASSERT_TRUE(WaitReport(port.ToStdWstring(), 5, 4));
  SelectNode(6);
  EXPECT_EQ(dialog->GetSelectedNodeID(), 6);
  ASSERT_TRUE(WaitReport(port.ToStdWstring(), 6, 4));
  ASSERT_TRUE(WaitReport(port.ToStdWstring(), 6, 13));
  EXPECT_EQ(dialog->GetDevice(6).fileName, window->GetSettings().fwuFile);
  // A port item can be neither selected nor collapsed.
  MyTreeCtrl* tree = dialog->GetTree();
  wxTreeItemIdValue cookie;
  const wxTreeItemId portItem = tree->GetFirstChild(tree->GetRootItem(), cookie);
  tree->SelectItem(portItem);
  tree->Collapse(portItem);
  Settle();
  EXPECT_EQ(dialog->GetSelectedNodeID(), 6);
  EXPECT_TRUE(tree->IsExpanded(portItem));
  // The port closed: everything under it greyed, the items kept.
  ConnectionRemove(port.ToStdWstring());
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == Kind::Status && e.port == port.ToStdWstring() && !e.open;
    });
  }));
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
  EXPECT_EQ(TreeLines(), (Lines{"*pty #2", "  5 #0", "  6 #6"}));
  EXPECT_EQ(dialog->GetSelectedNodeID(), 6);
  Screenshot("firmware-dialog-nodes");
}

// Refresh keeps the device being updated and lists the rest again from the
// main window's nodes.
TEST_F(FirmwareDialogShell, ARefreshKeepsTheUpdatingDeviceAndRebuildsTheRest) {
  StartIn(2);
  OpenNodes({5, 6});
  ShowDialog();
  SelectNode(6);
  FirmwareDevice& updating = dialog->GetDevice(6);
  updating.updating = true;
  updating.infoTexts[FirmwareDevice::kUploadLine] = "40%";
  dialog->GetDevice(5).components[1] = {true, false};
  Taken();
  ClickButton(layout::kRefresh);
  // The display was cleared and the package validated alone.
  const auto taken = Taken();
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken[0].port, "");
  EXPECT_EQ(taken[0].node, 0u);
  EXPECT_EQ(TreeLines(), (Lines{"*pty #1", "  5 #0", "  6 #0"}));
  ASSERT_EQ(dialog->GetDevices().Devices().size(), 2u);
  EXPECT_EQ(dialog->GetDevices().Devices()[0].nodeID, 6u);
  EXPECT_EQ(dialog->GetDevice(6).infoTexts[FirmwareDevice::kUploadLine], "40%");
  EXPECT_TRUE(dialog->GetDevice(5).components.empty());
}

TEST_F(FirmwareDialogShell, WithoutADevicePackagesAreValidatedAloneAndTheTitleSaysSo) {
  StartIn(0);
  Taken();
  const std::wstring path = WritePackage("alone.fwu");
  Prompter::SetPathScript([&](const wxString& message, const wxString&, const wxString& wildcard) {
    EXPECT_EQ(message, "Open file...");
    EXPECT_EQ(wildcard, "Firmware Update Files (*.fwu)|*.fwu;*.FWU|All Files (*.*)|*.*");
    return wxString(path);
  });
  ClickButton(layout::kFileButton);
  auto taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind, "validate");
  EXPECT_EQ(taken[0].port, "");
  EXPECT_EQ(taken[0].node, 0u);
  EXPECT_EQ(taken[0].settings.file, path);
  EXPECT_FALSE(taken[0].settings.resetFactoryDefaults);
  EXPECT_TRUE(taken[0].settings.validateComponents);
  EXPECT_EQ(Label(layout::kNodeID), "No device selected");
  EXPECT_EQ(window->GetSettings().fwuFile, path);
  // Clearing forgets the package and validates again without one.
  ClickButton(layout::kFileClear);
  taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].settings.file, L"");
  EXPECT_TRUE(window->GetSettings().fwuFile.empty());
  EXPECT_TRUE(Control<wxTextCtrl>(layout::kFileText)->GetValue().empty());
}

// A path typed into the file field is taken on Enter or when the field
// loses the focus (it took no typing at all): made absolute, validated once.
TEST_F(FirmwareDialogShell, ATypedPathIsThePackageOnEnterOrLeavingTheField) {
  StartIn(0);
  Taken();
  const std::wstring path = WritePackage("typed.fwu");
  auto* text = Control<wxTextCtrl>(layout::kFileText);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IsEditable());
  // As the user types it: the field marked as edited.
  text->ChangeValue(wxString(path));
  text->MarkDirty();
  wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
  enter.SetEventObject(text);
  text->GetEventHandler()->ProcessEvent(enter);
  auto taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind, "validate");
  EXPECT_EQ(taken[0].settings.file, path);
  EXPECT_EQ(window->GetSettings().fwuFile, path);
  // Leaving the field with nothing typed since validates nothing again.
  wxFocusEvent leave(wxEVT_KILL_FOCUS, text->GetId());
  leave.SetEventObject(text);
  text->GetEventHandler()->ProcessEvent(leave);
  EXPECT_TRUE(Taken().empty());
  // A relative path is taken from the working folder.
  text->ChangeValue("relative.fwu");
  text->MarkDirty();
  text->GetEventHandler()->ProcessEvent(leave);
  taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  wxFileName relative("relative.fwu");
  relative.MakeAbsolute();
  EXPECT_EQ(taken[0].settings.file, relative.GetFullPath().ToStdWstring());
  EXPECT_EQ(text->GetValue(), relative.GetFullPath());
}

// A package confirmed in the file dialog or opened by LoadFile starts from
// the default components even when it is the same file; any other
// revalidation keeps the device's choice.
TEST_F(FirmwareDialogShell, ChoicesAreClearedByAConfirmedOrLoadedPackageOnly) {
  StartIn(0);
  const std::wstring path = WritePackage("node.fwu");
  window->GetSettings().fwuFile = path;
  OpenNodes({5});
  ShowDialog();
  ASSERT_EQ(dialog->GetSelectedNodeID(), 5);
  Taken();
  const auto choose = [&] { dialog->GetDevice(5).components[2] = {true, false}; };
  const auto kept = [&] { return dialog->GetDevice(5).components.count(2) == 1; };
  choose();
  ClickBox(layout::kValidateAll, true);
  EXPECT_TRUE(kept()) << "a check box";
  ToggleDetails();
  EXPECT_TRUE(kept()) << "the details header";
  SelectNode(5);
  dialog->UpdateTree(true);
  Settle();
  EXPECT_TRUE(kept()) << "the tree";
  Prompter::SetPathScript([](const wxString&, const wxString&, const wxString&) { return ""; });
  ClickButton(layout::kFileButton);
  EXPECT_TRUE(kept()) << "a cancelled file dialog";
  Prompter::SetPathScript(
      [&](const wxString&, const wxString&, const wxString&) { return wxString(path); });
  ClickButton(layout::kFileButton);
  EXPECT_FALSE(kept()) << "the same package confirmed";
  choose();
  dialog->LoadFile(path);
  Settle();
  EXPECT_FALSE(kept()) << "LoadFile";
  EXPECT_TRUE(dialog->IsShown());
  // Every one of them validated against the device on its port.
  for (const auto& call : Taken()) {
    EXPECT_EQ(call.kind, "validate");
    EXPECT_EQ(call.port, Text(port));
    EXPECT_EQ(call.node, 5u);
  }
}

TEST_F(FirmwareDialogShell, TheChecksWarningShowsOnceInDefaultModeAndNeverInExpertMode) {
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    StartIn(mode);
    const size_t before = Prompts().size();
    ClickBox(layout::kValidateAll, false);
    for (const XrcControl* box :
         {&layout::kValidateFwID, &layout::kValidateHwID, &layout::kValidateHwRev})
      EXPECT_TRUE(Control<wxCheckBox>(*box)->IsEnabled()) << box->name;
    ClickBox(layout::kValidateAll, true);
    EXPECT_FALSE(Control<wxCheckBox>(layout::kValidateHwID)->IsEnabled());
    ClickBox(layout::kValidateAll, false);
    const auto prompts = Prompts();
    const std::vector<wxString> shown(prompts.begin() + static_cast<long>(before), prompts.end());
    if (mode == 0) {
      EXPECT_EQ(shown,
                std::vector<wxString>{"Only disable these checks if you are instructed to do so."});
    } else {
      EXPECT_TRUE(shown.empty());
    }
    CloseWindow();
  }
}

// With the reset box checked, no package on disk and the device's port open,
// the start button resets the device without any validation.
TEST_F(FirmwareDialogShell, AResetIsOfferedWithoutAPackageOnAnOpenPort) {
  StartIn(0);
  OpenNodes({5});
  ShowDialog();
  auto* start = Control<wxButton>(layout::kReprogram);
  EXPECT_EQ(start->GetLabel(), "Reprogram");
  EXPECT_FALSE(start->IsEnabled());
  ClickBox(layout::kResetFactory, true);
  EXPECT_EQ(start->GetLabel(), "Reset");
  EXPECT_TRUE(start->IsEnabled());
  EXPECT_TRUE(dialog->GetDevice(5).factoryReset);
  Taken();
  ClickButton(layout::kReprogram);
  const auto taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind, "reprogram");
  EXPECT_EQ(taken[0].port, Text(port));
  EXPECT_EQ(taken[0].node, 5u);
  EXPECT_TRUE(taken[0].settings.resetFactoryDefaults);
  EXPECT_EQ(taken[0].settings.file, L"");
  // Under way, every choice is locked, and the device is only shown again.
  EXPECT_TRUE(dialog->GetDevice(5).updating);
  EXPECT_FALSE(start->IsEnabled());
  EXPECT_EQ(start->GetLabel(), "Reprogram");
  for (const XrcControl* control :
       {&layout::kFileButton, &layout::kFileClear, &layout::kValidateAll, &layout::kResetFactory})
    EXPECT_FALSE(Control<wxWindow>(*control)->IsEnabled()) << control->name;
  ClickBox(layout::kValidateAll, false);
  SelectNode(5);
  dialog->UpdateTree(true);
  EXPECT_TRUE(Taken().empty());
}

TEST_F(FirmwareDialogShell, ClosingDuringAnUpdateAsksAndYesOnlyForgetsTheUpdate) {
  StartIn(0);
  OpenNodes({5});
  const struct {
    int answer;
    bool shown;
    bool updating;
  } cases[] = {{wxNO, true, true}, {wxYES, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ShowDialog();
    dialog->GetDevice(5).updating = true;
    std::vector<wxString> asked;
    Prompter::SetScript([&](const wxString& message, const wxString& caption, long) {
      asked.push_back(message + "|" + caption);
      return c.answer;
    });
    ClickButton(layout::kClose);
    EXPECT_EQ(asked, std::vector<wxString>{"Firmware Update is in progress!\nContinue? |Confirm"});
    EXPECT_EQ(dialog->IsShown(), c.shown);
    EXPECT_EQ(dialog->GetDevice(5).updating, c.updating);
  }
  // Nothing under way: closing asks nothing.
  ShowDialog();
  std::vector<wxString> asked;
  Prompter::SetScript([&](const wxString& message, const wxString&, long) {
    asked.push_back(message);
    return wxYES;
  });
  dialog->Close();
  Settle();
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_NE(window->GetFirmwareDialog(), nullptr);
}

TEST_F(FirmwareDialogShell, TheDetailsHeaderShowsTheRevisionsAndTheFormatOnlyInExpertMode) {
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    StartIn(mode);
    ShowDialog();
    const auto shown = [&] {
      std::string flags;
      for (const XrcControl* label : {&layout::kDeviceRev, &layout::kDeviceFwID, &layout::kFileRev,
                                      &layout::kFileFwID, &layout::kFwuVersion})
        flags += Control<wxStaticText>(*label)->IsShown() ? "1" : "0";
      return flags + (dialog->GetComponentList()->IsShown() ? "L" : "-");
    };
    EXPECT_TRUE(dialog->GetDetailsHeader()->IsCollapsed());
    EXPECT_EQ(shown(), "00000-");
    Taken();
    ToggleDetails();
    EXPECT_EQ(shown(), mode == 2 ? "11111L" : "11110L");
    EXPECT_TRUE(window->GetSettings().showFwDetails);
    EXPECT_EQ(Taken().size(), 1u);  // a real toggle validates again
    Screenshot(mode == 2 ? "firmware-dialog-expert" : "firmware-dialog-default");
    ToggleDetails();
    EXPECT_EQ(shown(), "00000-");
    EXPECT_FALSE(window->GetSettings().showFwDetails);
    CloseWindow();
  }
}

// The list from the component table: sorted by index, PCA numbers in hex,
// package-only rows greyed, rows without index under -1 and disabled.
TEST_F(FirmwareDialogShell, TheComponentListShowsTheTableAndSendsTheCheckedRowsInListOrder) {
  StartIn(0);
  OpenNodes({5});
  ShowDialog();
  ToggleDetails();
  FirmwareDevice& device = dialog->GetDevice(5);
  device.infoTexts[FirmwareDevice::kComponentTable] =
      Component("3", "Radio", "1234", "2.0", "Radio", "1234", "2.1", "") +
      Component("1", "Main", "", "1.0", "Main", "", "1.1", "") +
      Component("", "", "", "", "Loader", "", "1.0", "boot.bin") +
      Component("2", "", "", "", "Extra", "99", "1.0", "") +
      Component("0", "Sensor", "", "1.0", "Other", "", "1.1", "");
  Redisplay(device);
  EXPECT_EQ(ListRows(),
            (Lines{"[ ]- -1|||Loader||1.0|||boot.bin", "[ ] 0|0|Sensor|Other|1.0|1.1|||",
                   "[x] 1|1|Main|Main|1.0|1.1|||", "[ ]- 2|2||Extra||1.0||0x000063|",
                   "[x] 3|3|Radio|Radio|2.0|2.1|0x0004d2|0x0004d2|"}));
  wxCheckedListCtrl* list = dialog->GetComponentList();
  EXPECT_GT(list->GetColumnWidth(8), 0);  // a data name is shown
  // The user's choice: component 3 off, component 0 on (each click
  // validates again, which clears the list until the reports fill it); it
  // survives revalidation.
  ClickRow(4);
  Redisplay(device);
  ClickRow(1);
  Redisplay(device);
  EXPECT_FALSE(device.components.at(3).checked);
  EXPECT_TRUE(device.components.at(0).checked);
  ClickBox(layout::kValidateAll, true);
  Redisplay(device);
  EXPECT_EQ(ListRows()[1], "[x] 0|0|Sensor|Other|1.0|1.1|||");
  EXPECT_EQ(ListRows()[4], "[ ] 3|3|Radio|Radio|2.0|2.1|0x0004d2|0x0004d2|");
  // Reprogram sends the checks and the checked, offered rows in list order.
  ClickBox(layout::kValidateAll, false);
  ClickBox(layout::kValidateHwRev, false);
  Redisplay(device);
  Taken();
  device.notValidated = false;
  ClickButton(layout::kReprogram);
  const auto taken = Taken();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind, "reprogram");
  EXPECT_EQ(taken[0].node, 5u);
  EXPECT_EQ(taken[0].settings.file, device.fileName.ToStdWstring());
  EXPECT_TRUE(taken[0].settings.validateHwID);
  EXPECT_FALSE(taken[0].settings.validateHwRev);
  EXPECT_TRUE(taken[0].settings.validateFwID);
  EXPECT_TRUE(taken[0].settings.validateComponents);
  EXPECT_EQ(taken[0].settings.components, (std::vector<uint32_t>{0, 1}));
  // Rows cannot be used while the device is being updated.
  for (long row = 0; row < list->GetItemCount(); ++row) EXPECT_FALSE(list->IsItemEnabled(row));
}

// A second line of seven fields ends the fill: the first row stays, the
// data name column keeps its width and nothing is sorted.
TEST_F(FirmwareDialogShell, AMalformedComponentLineEndsTheFill) {
  StartIn(0);
  OpenNodes({5});
  ShowDialog();
  ToggleDetails();
  wxCheckedListCtrl* list = dialog->GetComponentList();
  FirmwareDevice& device = dialog->GetDevice(5);
  device.infoTexts[FirmwareDevice::kComponentTable] =
      Component("1", "Main", "", "1.0", "Main", "", "1.1", "");
  dialog->ShowDeviceInfo(device, true);
  EXPECT_EQ(list->GetColumnWidth(8), 0);  // no data name: hidden
  device.infoTexts[FirmwareDevice::kComponentTable] =
      Component("4", "Main", "", "1.0", "Main", "", "1.1", "data.bin") +
      "2\tRadio\t\t1.0\tRadio\t\t1.1\n" + Component("1", "X", "", "1", "X", "", "1", "");
  dialog->ShowDeviceInfo(device, true);
  EXPECT_EQ(ListRows(), (Lines{"[x] 4|4|Main|Main|1.0|1.1|||data.bin"}));
  EXPECT_EQ(list->GetColumnWidth(8), 0);
  // A one-line table needs no matching names.
  device.infoTexts[FirmwareDevice::kComponentTable] =
      Component("6", "Boot", "", "1.0", "Main", "", "1.1", "");
  device.components.clear();
  dialog->ShowDeviceInfo(device, true);
  EXPECT_EQ(ListRows(), (Lines{"[x] 6|6|Boot|Main|1.0|1.1|||"}));
}

// The library's reports of a validation and an update of a node (behind the
// gateway, so its link stays while it restarts) fill the dialog: the
// identities, the component list, "Reprogram" once validated, the progress
// lines, the node greyed once it applies the firmware. The library's own
// timer carries the runs; the waits are for the reports.
TEST_F(FirmwareDialogShell, AValidationAndAnUpdateOfTheNodeFillTheDialog) {
  forward = true;
  StartIn(0);
  window->GetSettings().fwuFile = WritePackage("node.fwu");
  OpenNodes({5, 6}, {6});
  ShowDialog();
  SelectNode(6);
  const std::wstring on = port.ToStdWstring();
  ASSERT_TRUE(Heard(6, 13, "OK")) << testing::PrintToString(Reports(on, 6));
  Lines reports = Reports(on, 6);
  EXPECT_EQ(reports.front(), "0 Validating...");
  std::set<int> types;
  for (const auto& r : reports) types.insert(std::stoi(r));
  for (int type = 4; type <= 13; ++type) EXPECT_EQ(types.count(type), 1u) << type;
  const FirmwareDevice& device = dialog->GetDevice(6);
  EXPECT_FALSE(device.notValidated);
  EXPECT_EQ(Label(layout::kDeviceHardware), device.infoTexts[FirmwareDevice::kDeviceHardware]);
  EXPECT_TRUE(Label(layout::kDeviceHardware).EndsWith(" "));
  EXPECT_EQ(Label(layout::kDeviceVersion), "v1.2.3");  // the simulated node's firmware
  EXPECT_EQ(Label(layout::kFileHardware), device.infoTexts[FirmwareDevice::kFileHardware]);
  EXPECT_EQ(Label(layout::kFileVersion), device.infoTexts[FirmwareDevice::kFileVersion]);
  EXPECT_FALSE(Label(layout::kFileVersion).empty());
  EXPECT_EQ(Label(layout::kProgressValidate), "OK");
  EXPECT_EQ(dialog->GetComponentList()->GetItemCount(), 1);
  auto* start = Control<wxButton>(layout::kReprogram);
  EXPECT_TRUE(start->IsEnabled());
  EXPECT_EQ(start->GetLabel(), "Reprogram");

  ASSERT_TRUE(WaitRunEnd(6));
  ClickButton(layout::kReprogram);
  EXPECT_TRUE(dialog->GetDevice(6).updating);
  EXPECT_FALSE(start->IsEnabled());
  ASSERT_TRUE(Heard(6, 15, "OK")) << testing::PrintToString(Reports(on, 6));
  reports = Reports(on, 6);
  const auto reprogram =
      std::find(reports.begin(), reports.end(), "0 Validating and Reprogramming...");
  ASSERT_NE(reprogram, reports.end()) << testing::PrintToString(reports);
  Lines transfer, applied;
  for (auto r = reprogram; r != reports.end(); ++r) {
    if (r->rfind("14 ", 0) == 0) transfer.push_back(*r);
    if (r->rfind("15 ", 0) == 0) applied.push_back(*r);
  }
  ASSERT_FALSE(transfer.empty());
  EXPECT_EQ(transfer.front().back(), '%');
  EXPECT_EQ(transfer.back(), "14 OK");
  EXPECT_NE(std::find(applied.begin(), applied.end(), "15 Updating..."), applied.end());
  EXPECT_EQ(applied.back(), "15 OK");
  // "Updating..." took the node off the port's list, so it is shown greyed
  // (the port item takes the look of its last device entry).
  const auto listed = window->GetNodeIDs(port);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), 6u), 0);
  EXPECT_EQ(TreeLines(), (Lines{"*pty #2", "  5 #0", "  6 #6"}));
  EXPECT_FALSE(dialog->GetDevice(6).updating);
  EXPECT_EQ(Label(layout::kProgressUpload), "OK");
  EXPECT_EQ(Label(layout::kProgressReprogram), "OK");
  EXPECT_EQ(sides[6]->Snapshot().images.count(0), 1u);
  Screenshot("firmware-dialog-updated");
}

// The node refuses a step of the transfer: the run ends with the library's
// text in the transfer line, the device no longer updating and
// "Reprogram" offered again.
TEST_F(FirmwareDialogShell, AStepTheNodeRefusesEndsTheUpdateWithItsText) {
  using Rrp = RemoteReprogrammingProtocolHeader;
  forward = true;
  StartIn(0);
  window->GetSettings().fwuFile = WritePackage("node.fwu");
  OpenNodes({6}, {6});
  ShowDialog();
  ASSERT_TRUE(Heard(6, 13, "OK"));
  ASSERT_TRUE(WaitRunEnd(6));
  const struct {
    uint8_t refused;
    uint8_t code;
    const char* text;
  } cases[] = {
      {Rrp::LOCK_FLASH, 3, "Error (Can't access flash) (7 - 3)"},
      {Rrp::VERIFY_CRC, 2, "Error CRC invalid (10 - 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    sides[6]->SetReply(c.refused, test::SimulatedReprogramming::Reply::Refuse, c.code);
    ClickButton(layout::kReprogram);
    EXPECT_TRUE(dialog->GetDevice(6).updating);
    ASSERT_TRUE(Heard(6, 14, c.text)) << testing::PrintToString(Reports(port.ToStdWstring(), 6));
    ASSERT_TRUE(WaitRunEnd(6));
    sides[6]->SetReply(c.refused, test::SimulatedReprogramming::Reply::Answer);
    EXPECT_EQ(Label(layout::kProgressUpload), c.text);
    EXPECT_FALSE(dialog->GetDevice(6).updating);
    EXPECT_TRUE(Control<wxButton>(layout::kReprogram)->IsEnabled());
    EXPECT_EQ(TreeLines(), (Lines{"*pty #1", "  6 #5"}));
  }
}

// Reports handed to the dialog as the main window hands them on: the
// package's reset setting 2 checks the box, and locks it in default mode.
TEST_F(FirmwareDialogShell, ThePackageResetSettingChecksAndLocksTheBoxInDefaultMode) {
  CheckPackageResetSetting(0);
}

TEST_F(FirmwareDialogShell, ThePackageResetSettingChecksTheBoxInExpertMode) {
  CheckPackageResetSetting(2);
}

TEST_F(FirmwareDialogShell, ARunOfOneReportTypeRedrawsOnlyTheProgressLines) {
  StartIn(0);
  OpenNodes({6});
  ShowDialog();
  Hear(6, RRPInfoType::RunStarted, true, L"Validating and Reprogramming...");
  Hear(6, RRPInfoType::DeviceHardware, true, L"Tarsyn");
  Hear(6, RRPInfoType::Programming, true, L"10%");
  EXPECT_EQ(Label(layout::kDeviceHardware), "Tarsyn ");
  dialog->GetDevice(6).infoTexts[FirmwareDevice::kDeviceHardware] = "changed";
  Hear(6, RRPInfoType::Programming, true, L"20%");
  EXPECT_EQ(Label(layout::kProgressUpload), "20%");
  EXPECT_EQ(Label(layout::kDeviceHardware), "Tarsyn ");
  Hear(6, RRPInfoType::Applying, true, L"Reprogramming component main...");
  EXPECT_EQ(Label(layout::kDeviceHardware), "changed");
  EXPECT_EQ(Label(layout::kProgressReprogram), "Reprogramming component main...");
}

// A package validated alone reports as node 0: its reports stay with the
// record of no device and are shown only while no device is selected.
TEST_F(FirmwareDialogShell, ReportsOfNoDeviceLeaveTheSelectedDeviceAlone) {
  StartIn(0);
  OpenNodes({6});
  ShowDialog();
  ASSERT_EQ(dialog->GetSelectedNodeID(), 6);
  Hear(6, RRPInfoType::RunStarted, true, L"Validating...");
  Hear(6, RRPInfoType::DeviceHardware, true, L"Tarsyn");
  Hear(6, RRPInfoType::Validation, false, L"Hardware ID mismatch.");
  const std::string table = Component("0", "Main", "", "1.0", "Main", "", "1.1", "");
  for (const uint32_t other : {0u, 99u}) {
    SCOPED_TRACE(other);
    Hear(other, RRPInfoType::RunStarted, true, L"Validating...", "rrpPort");
    Hear(other, RRPInfoType::ComponentTable, true, std::wstring(table.begin(), table.end()),
         "rrpPort");
    Hear(other, RRPInfoType::Validation, true, L"OK", "rrpPort");
    const FirmwareDevice& device = dialog->GetDevice(6);
    EXPECT_TRUE(device.notValidated);
    EXPECT_TRUE(device.components.empty());
    EXPECT_EQ(Label(layout::kDeviceHardware), "Tarsyn ");
    EXPECT_EQ(Label(layout::kProgressValidate), "Hardware ID mismatch.");
    EXPECT_EQ(dialog->GetComponentList()->GetItemCount(), 0);
    EXPECT_FALSE(Control<wxButton>(layout::kReprogram)->IsEnabled());
  }
  // Nothing selected: the record of no device is what is shown.
  // (The tree selects its hidden root when idle, which shows no device.)
  dialog->GetTree()->Unselect();
  Settle();
  const FirmwareDevice& none = dialog->GetDevice(0);
  EXPECT_EQ(none.nodeID, 0u);
  EXPECT_EQ(none.infoTexts[FirmwareDevice::kValidateLine], "OK");
  Hear(0, RRPInfoType::PackageHardware, true, L"Tarsyn-V", "rrpPort");
  EXPECT_EQ(Label(layout::kFileHardware), "Tarsyn-V ");
  EXPECT_EQ(Label(layout::kProgressValidate), "OK");
}

TEST_F(FirmwareDialogShell, AFactoryResetReportTellsTheUserItsResult) {
  StartIn(0);
  OpenNodes({6});
  ShowDialog();
  const wxString name = window->GetNodeName(6, port, false);
  const struct {
    bool success;
    std::string status;
    const char* line;
    std::vector<wxString> prompts;
  } cases[] = {
      {true,
       "2 Resetting " + Text(name) + " to Factory Defaults successful.",
       "Restart the device!",
       {"Please restart the device for the changes to take effect!"}},
      {false,
       "1 Unable to reset " + Text(name) + " to Factory Defaults.",
       "Unable to reset configuration!",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.success);
    dialog->GetDevice(6).updating = true;
    const size_t before = Prompts().size();
    statuses.clear();
    Hear(6, RRPInfoType::ResetDefaults, c.success, L"OK");
    EXPECT_EQ(statuses, Lines{c.status});
    EXPECT_EQ(Label(layout::kProgressValidate), c.line);
    EXPECT_FALSE(dialog->GetDevice(6).updating);
    const auto prompts = Prompts();
    EXPECT_EQ(std::vector<wxString>(prompts.begin() + static_cast<long>(before), prompts.end()),
              c.prompts);
  }
}

}  // namespace velmora::firmware_dialog_test
