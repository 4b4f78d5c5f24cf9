// The expert sensor dialog's GUI test shell: the program started in expert
// mode, its dialog with every page operation the tests register journalled,
// and nodes simulated behind a gateway on a pseudo-terminal that the library
// opens as a serial port; their configuration sets come from configuration
// texts.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "data/VelmoraConfig.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TextLine.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtySerialShell.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace velmora::sensor_config_expert_shell {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;

using test::Line;

inline std::string Text(const wxString& text) { return text.utf8_string(); }

// Node 5 reports global sampling, radio and an accelerometer; node 6 status
// and flash logging. The type field names the records (bit k + 2 for type k).
const wchar_t* const kMotionNodeText =
    L"VelmoraConfig --isRequest=false --dbf=\"DBF --firstLen=5 --dbf=00111\""
    L" --config=\"GlobalSamplingConfig --freq=100\" --config=\"RadioConfig\""
    L" --config=\"AccelConfig\"";
const wchar_t* const kStatusNodeText =
    L"VelmoraConfig --isRequest=false --dbf=\"DBF --firstLen=5 --dbf=000000010001\""
    L" --config=\"StatusConfig\" --config=\"LoggingConfig\"";

// The expert dialog with each page operation journalled (and showing its
// page).
class JournalledExpertDialog : public SensorConfigExpertDialog {
public:
  // Tests register the Gets (and further Uses) they need.
  using SensorConfigExpertDialog::PageOperations;

  explicit JournalledExpertDialog(VelmoraStudio* window) : SensorConfigExpertDialog(window) {
    ExpertPageOperations& pages = PageOperations();
    registered = pages;
    pages.global.use = [this](const VelmoraConfig& set) {
      journal.push_back(Line("UseGlobalConfig ", set.GetGlobalSamplingConfig().freq));
      return true;
    };
    const auto whole = [this](const char* name) {
      return [this, name](const VelmoraConfig&) {
        journal.push_back(name);
        return true;
      };
    };
    pages.radio.use = whole("UseRadioConfig");
    pages.accel.use = whole("UseAccelConfig");
    pages.status.use = whole("UseStatusConfig");
    pages.logging.use = whole("UseLoggingConfig");
  }
  // Brings back the rows as the dialog's pages registered them.
  void UseRegisteredPages() { PageOperations() = registered; }

  Lines journal;
  ExpertPageOperations registered;
};

class SensorConfigExpertShell : public gui_shell_fixture::PtySerialShell {
protected:
  void SetUp() override {
    PtySerialShell::SetUp();
    previousCreator_ = VelmoraStudio::SetDialogCreator<SensorConfigDialog>(
        [](VelmoraStudio* window) -> std::shared_ptr<SensorConfigDialog> {
          return std::shared_ptr<SensorConfigDialog>(new JournalledExpertDialog(window));
        });
    previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back(Line(level, " ", Text(text)));
    });
  }
  void TearDown() override {
    if (scripted_) Prompter::SetScript(previousScript_);
    ClosePort();
    VelmoraStudio::SetStatusObserver(previousObserver_);
    PtySerialShell::TearDown();
    VelmoraStudio::SetDialogCreator<SensorConfigDialog>(previousCreator_);
  }

  // How ScriptQuestions keeps a question.
  enum class Asked { WithCaption, MessageOnly };
  // Every question the dialog asks goes into `questions` ("caption: message",
  // or the message alone) and is answered by `answerOf` of its caption, or
  // without one by `answer`.
  void ScriptQuestions(Asked form = Asked::WithCaption,
                       std::function<int(const wxString& caption)> answerOf = {}) {
    scripted_ = true;
    previousScript_ = Prompter::SetScript([this, form, answerOf](const wxString& message,
                                                                 const wxString& caption, long) {
      questions.push_back(Text(form == Asked::WithCaption ? caption + ": " + message : message));
      return answerOf ? answerOf(caption) : answer;
    });
  }

  // Starts the program in expert mode with the layouts as built (or with
  // the given ones).
  void StartExpert(const std::map<wxString, std::string>* resources = nullptr) {
    const auto staged = gui_shell_fixture::StagedResources();
    MakeResources(resources ? resources : &staged, nullptr);
    ASSERT_TRUE(Start({L"-n", L"-m", L"2"}));
    window = Window();
    dialog = dynamic_cast<JournalledExpertDialog*>(window->GetSensorConfigDialog().get());
    ASSERT_NE(dialog, nullptr);
  }

  // The gateway with nodes 5 and 6 (and, with `third`, node 7 reporting the
  // fixture's own motion set, whatever set a test gives node 5), opened as
  // ConnectNodes opens it.
  void OpenNodes(bool third = false) {
    test::SimulatedNodeSpec motion(5);
    motion.config = motionSet;
    motion.serialNr = (uint64_t{static_cast<uint32_t>(motion.hardware)} << 19) | 5;
    test::SimulatedNodeSpec status(6);
    status.config = statusSet;
    status.serialNr = (uint64_t{static_cast<uint32_t>(status.hardware)} << 19) | 6;
    gateway.AddNode(motion);
    gateway.AddNode(status);
    const size_t nodes = third ? 3 : 2;
    if (third) {
      test::SimulatedNodeSpec twin(7);
      twin.config = VelmoraConfig(kMotionNodeText);
      twin.serialNr = (uint64_t{static_cast<uint32_t>(twin.hardware)} << 19) | 7;
      gateway.AddNode(twin);
    }
    ConnectNodes(nodes);
    ASSERT_EQ(dialog->Store().Current(port).count(5), 1u);
    ASSERT_EQ(dialog->Store().Current(port).count(6), 1u);
  }

  // The gateway with the `nodes` nodes added to it on the pseudo-terminal,
  // opened by the library as a serial port; once every node's configuration
  // has reached the window, the port is made the selected, started one.
  void ConnectNodes(size_t nodes) {
    AttachGateway();
    ASSERT_NO_FATAL_FAILURE(OpenPort());
    // Every node's set and identity (version and serial number).
    ASSERT_TRUE(recorder->WaitFor([nodes](const test::RecordingListener::Events& events) {
      std::set<uint32_t> configured;
      size_t identities = 0;
      for (const auto& e : events) {
        if (e.kind == test::RecordingListener::Kind::Decoded && e.configs && !e.configs->empty())
          configured.insert(e.node);
        identities += e.kind == test::RecordingListener::Kind::Service && e.response &&
                      (e.response->GetType() == 2 || e.response->GetType() == 3);
      }
      return configured.size() >= nodes && identities >= 2 * nodes;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
    window->GetSettings().portStates[port] = SensorConfigFrame::kPortStarted;
    window->SelectPort(PortInfo{port, "", 7, 0}, true);
    Settle();
    AnswersIn();
    ASSERT_EQ(dialog->GetNodeList()->GetItemCount(), static_cast<int>(nodes));
  }

  // The library keeps asking until it has validated the nodes, and the
  // window asks for every set when it lists a port's nodes: the answers
  // would refresh the dialog at times of their own. The gateway stops
  // answering, and every answer it gave (one per configuration request and
  // per version or serial-number request) is waited for at this fixture's
  // listener on the same port; the listen thread has then handed each to
  // the window too, whose queued calls take them in. The tests hand the
  // dialog what it hears from here on.
  void AnswersIn() {
    ASSERT_TRUE(test::SilenceGateway(port.ToStdWstring(), gateway, *recorder));
    Settle();
    // What the window sent meanwhile may still be on its way, and would reach
    // the nodes once they listen again. A request sent now has come through
    // when the gateway holds its bytes, and so has everything sent before it.
    VelmoraConfig flush;
    flush.SetIsRequest(true);
    flush.AddConfig(ConfigType::OtherAxisConfig, 250, AxisConfigDescriptorType::Configuration);
    ASSERT_TRUE(dialog->SendConfig(port, flush, 6));
    const std::vector<uint8_t> bytes = flush.GetBytes();
    ASSERT_TRUE(gateway.WaitFor([&](const test::SimulatedGateway::State& state) {
      std::vector<uint8_t> heard;
      for (const auto& frame : state.framesFromHost)
        heard.insert(heard.end(), frame.begin(), frame.end());
      return std::search(heard.begin(), heard.end(), bytes.begin(), bytes.end()) != heard.end();
    }));
  }

  static void Settle() {
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }
  // The dialog's journal since the last call, queued calls run first.
  Lines Taken() {
    Settle();
    Lines taken;
    taken.swap(dialog->journal);
    return taken;
  }

  VelmoraStudio::DialogCreator<SensorConfigDialog> ProgramCreator() const {
    return previousCreator_;
  }

  template <class T>
  T* Control(const char* name) const {
    return dynamic_cast<T*>(dialog->FindWindow(wxXmlResource::GetXRCID(name)));
  }
  wxTreeCtrl* Tree() const { return Control<wxTreeCtrl>("sensor_settings_tree"); }
  wxSimplebook* Book() const { return Control<wxSimplebook>("sensor_settings_sensors"); }
  bool Enabled(const char* button) const { return Control<wxButton>(button)->IsEnabled(); }
  wxString Selected() const {
    const wxTreeItemId item = Tree()->GetSelection();
    return item.IsOk() ? Tree()->GetItemText(item) : wxString();
  }
  // The tree's items depth first, two blanks per level.
  Lines TreeLines() const {
    Lines lines;
    const std::function<void(const wxTreeItemId&, size_t)> walk = [&](const wxTreeItemId& parent,
                                                                      size_t depth) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = Tree()->GetFirstChild(parent, cookie); c.IsOk();
           c = Tree()->GetNextChild(parent, cookie)) {
        lines.push_back(std::string(2 * depth, ' ') + Text(Tree()->GetItemText(c)));
        walk(c, depth + 1);
      }
    };
    if (Tree()->GetRootItem().IsOk()) walk(Tree()->GetRootItem(), 0);
    return lines;
  }
  // As the user's click: the row alone selected, and the list's notice of
  // the row it focused.
  void ClickNode(uint32_t node) {
    wxCheckedListCtrl* list = dialog->GetNodeList();
    long clicked = -1;
    {
      wxEventBlocker quiet(list, wxEVT_LIST_ITEM_FOCUSED);
      for (long row = 0; row < list->GetItemCount(); ++row) {
        const bool it = list->GetItemID(row) == node;
        list->SetItemState(row, it ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        if (it) clicked = row;
      }
    }
    ASSERT_NE(clicked, -1) << node;
    wxListEvent focused(wxEVT_LIST_ITEM_FOCUSED, list->GetId());
    focused.SetEventObject(list);
    focused.m_itemIndex = clicked;
    list->GetEventHandler()->ProcessEvent(focused);
  }
  // As the user would: the tree's selection moves to the item.
  void ClickItem(const wxString& label) { ASSERT_TRUE(dialog->SelectInTree(label)) << label; }
  void Screenshot(const std::string& name) {
    // The main window opened later lies on top until the dialog is raised
    // and painted.
    dialog->Raise();
    Settle();
    dialog->Refresh();
    wxYield();
    gui_shell_fixture::SaveScreenshot(*dialog, name);
  }
  size_t LevelFour() const {
    return static_cast<size_t>(std::count_if(statuses.begin(), statuses.end(),
                                             [](const auto& s) { return s.rfind("4 ", 0) == 0; }));
  }
  // The info bar's text while it is shown; empty while it is hidden.
  std::string InfoText() const {
    wxInfoBarGeneric* bar = dialog->GetInfoBar();
    if (!bar || !bar->IsShown()) return {};
    for (wxWindow* child : bar->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return Text(text->GetLabelText());
    }
    return {};
  }
  // The dialog's control "sensor_settings_<suffix>".
  template <class T>
  T* Named(const char* suffix) const {
    return Control<T>((std::string("sensor_settings_") + suffix).c_str());
  }
  // A click on Apply, as the button sends it.
  void Apply() {
    auto* button = Control<wxButton>("sensor_settings_apply");
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }

  // What nodes 5 (and 7) and 6 answer a configuration request with.
  VelmoraConfig motionSet{kMotionNodeText};
  VelmoraConfig statusSet{kStatusNodeText};
  VelmoraStudio* window = nullptr;
  JournalledExpertDialog* dialog = nullptr;
  Lines statuses;
  Lines questions;
  int answer = wxYES;

private:
  bool scripted_ = false;
  Prompter::Script previousScript_;
  VelmoraStudio::DialogCreator<SensorConfigDialog> previousCreator_;
  VelmoraStudio::StatusObserver previousObserver_;
};

}  // namespace velmora::sensor_config_expert_shell
