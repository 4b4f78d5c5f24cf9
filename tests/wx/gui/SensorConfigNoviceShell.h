// The default-mode sensor dialog's GUI test shell: the program started in
// default mode with its sensor dialog taken, and node 5 of the simulated
// gateway on the external pipe, which answers with the set a test gives it.
// The suites of the dialog and of its pages derive their fixtures from it
// and add the helpers of their own pages.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/VelmoraConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TextLine.h"
#include "wx/LayoutLookup.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace velmora::sensor_config_novice_shell {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;

using test::Line;

class SensorConfigNoviceShell : public GuiShell {
protected:
  // Each suite opens the gateway on a port of its own name.
  explicit SensorConfigNoviceShell(std::wstring portName) : port(std::move(portName)) {}

  void SetUp() override {
    GuiShell::SetUp();
    previousObserver = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      statuses.push_back(Line(level, " ", text.utf8_string()));
    });
  }
  void TearDown() override {
    CloseGateway();
    VelmoraStudio::SetStatusObserver(previousObserver);
    Prompter::SetScript({});
    GuiShell::TearDown();
  }

  // Starts the program in default mode with these resources and takes its
  // sensor dialog.
  void StartWith(const std::map<wxString, std::string>& resources) {
    MakeResources(&resources, nullptr);
    ASSERT_TRUE(Start({L"-n", L"-m", L"0"}));
    window = Window();
    ASSERT_NE(window, nullptr);
    dialog = dynamic_cast<SensorConfigNoviceDialog*>(window->GetSensorConfigDialog().get());
    ASSERT_NE(dialog, nullptr);
  }
  void StartStaged() { StartWith(gui_shell_fixture::StagedResources()); }

  // Opens the pipe port with the gateway's node 5 (of this hardware,
  // answering `config`) once the node's identity (version and serial
  // number) is known, makes it the selected and started port, and lists the
  // node in the shown dialog, which asks for its set. The node's answers may
  // still be on their way: LetAnswersLand or SilenceNode takes them in.
  void OpenNode(const VelmoraConfig& config,
                ServiceHardwareTypeID hardware = ServiceHardwareTypeID::Tarsyn3D) {
    test::SimulatedNodeSpec spec(5);
    spec.hardware = hardware;
    spec.serialNr = (uint64_t{static_cast<uint32_t>(spec.hardware)} << 19) | 5;
    spec.config = config;
    gateway->AddNode(spec);
    ConnectionAddListener(recorder, L"");
    listening = true;
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
    ASSERT_TRUE(test::AttachGateway(port, *gateway, *recorder, {5}));
    ASSERT_TRUE(recorder->WaitFor([this](const test::RecordingListener::Events& events) {
      std::set<uint8_t> identities;
      for (const auto& e : events) {
        if (e.kind == test::RecordingListener::Kind::Service && e.port == port && e.node == 5 &&
            e.response && (e.response->GetType() == 2 || e.response->GetType() == 3))
          identities.insert(e.response->GetType());
      }
      return identities.size() == 2;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    window->GetSettings().portStates[wxString(port)] = SensorConfigFrame::kPortStarted;
    window->SelectPort(PortInfo{port, "", 7, 0}, true);
    Settle();
    dialog->Show();
    dialog->UpdateNodeID(-1, true);
    Settle();
    ASSERT_TRUE(gateway->WaitFor([](const test::SimulatedGateway::State& state) {
      const auto it = state.configRequests.find(5);
      return it != state.configRequests.end() && it->second > 0;
    }));
  }
  // The node's answers to the window's asks so far are taken in; the node
  // goes on answering.
  void LetAnswersLand() {
    Settle();
    ASSERT_TRUE(gateway->WaitIdle());
    test::DrainIoThread(AsyncThread::Listen);
    Settle();
  }
  // The library asks again until it has validated the node (on a busy
  // machine its waits run out before the answers come), and asks for the
  // node's status one wait later: an answer landing at a later Settle would
  // refill the pages with the node's own set, over what a test handed them.
  // The node falls silent once every answer it gave has been heard.
  void SilenceNode() {
    ASSERT_TRUE(test::SilenceGateway(port, *gateway, *recorder));
    Settle();
  }
  void CloseGateway() {
    if (listening) ConnectionRemoveListener(recorder, L"");
    listening = false;
  }

  static void Settle() {
    for (int round = 0; round < 20 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }

  // The layout's control; with `controlsRequired`, a missing one fails the
  // test.
  template <class T>
  T* Control(const XrcControl& control) const {
    T* found = FindLayoutControl<T>(dialog, control);
    if (controlsRequired) {
      EXPECT_NE(found, nullptr) << control.name;
    }
    return found;
  }
  wxTreeCtrl* Tree() const { return Control<wxTreeCtrl>(sensor_config_novice_layout::kTree); }
  wxSimplebook* Book() const { return Control<wxSimplebook>(sensor_config_novice_layout::kBook); }
  // Types a text into a combo box as the user does: one change event.
  void Type(wxComboBox* box, const wxString& text) {
    box->SetValue(text);
    Settle();
  }
  // The info bar's text while it is shown; empty while it is hidden.
  wxString InfoBarLabel() const {
    wxInfoBarGeneric* bar = dialog->GetInfoBar();
    if (!bar || !bar->IsShown()) return wxString();
    for (wxWindow* child : bar->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
    }
    return wxString();
  }
  // How many events the fixture's listener has heard.
  size_t EventCount() {
    test::DrainIoThread(AsyncThread::Listen);
    return recorder->All().size();
  }
  // The status rows that begin with `prefix`.
  Lines StatusRows(const std::string& prefix) const {
    Lines rows;
    for (const auto& status : statuses)
      if (status.rfind(prefix, 0) == 0) rows.push_back(status);
    return rows;
  }
  // The level-4 rows: each names a control the layout lacks.
  Lines MissingControlRows() const { return StatusRows("4 "); }
  void ScreenshotDialog(const std::string& name) {
    Settle();
    wxYield();
    gui_shell_fixture::SaveScreenshot(*dialog, name);
  }

  const std::wstring port;
  bool controlsRequired = false;
  SensorConfigNoviceDialog* dialog = nullptr;
  VelmoraStudio* window = nullptr;
  Lines statuses;
  VelmoraStudio::StatusObserver previousObserver;
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> recorder = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;

private:
  bool listening = false;
};

}  // namespace velmora::sensor_config_novice_shell
