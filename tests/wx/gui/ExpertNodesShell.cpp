/*
 * Starts the program in expert mode and connects it to simulated nodes, leaving both sides quiet
 * before a test acts. SetUp installs an observer that records each status as its level, a space
 * and its text. StartExpert sets `window`, which OpenNodes and SetPortState dereference, so it has
 * to run first. OpenNodes then fills the gateway, opens the port and waits at the recording
 * listener before it takes a snapshot.
 */
#include "wx/gui/ExpertNodesShell.h"

#include <wx/app.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "data/VelmoraConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/Velmora.h"
#include "io/ConnectionHandler.h"
#include "support/PipeNodeKit.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/shell/PortStates.h"

namespace velmora::expert_nodes_shell {

void ExpertNodesShell::SetUp() {
  PtySerialShell::SetUp();
  previousObserver_ = VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
    std::ostringstream line;
    line << level << " " << text.utf8_string();
    statuses.push_back(line.str());
  });
}

// Undoes SetUp in reverse order. The observer captures this fixture, so it must be replaced before
// the fixture is destroyed.
void ExpertNodesShell::TearDown() {
  ClosePort();
  VelmoraStudio::SetStatusObserver(previousObserver_);
  PtySerialShell::TearDown();
}

void ExpertNodesShell::StartExpert(const std::vector<std::wstring>& more) {
  const auto staged = gui_shell_fixture::StagedResources();
  MakeResources(&staged, nullptr);
  std::vector<std::wstring> arguments{L"-n", L"-m", L"2"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  ASSERT_TRUE(Start(arguments));
  window = Window();
  ASSERT_NE(window, nullptr);
}

void ExpertNodesShell::OpenNodes(const std::vector<uint32_t>& nodes,
                                 const std::function<void(test::SimulatedNodeSpec&)>& shape) {
  for (const uint32_t id : nodes) {
    test::SimulatedNodeSpec spec(id);
    // The hardware value sits above the low 19 bits and the node id within them: hardware 2 and id
    // 5 give 2 * 524288 + 5 = 1048581. Widening before the shift keeps the high bits.
    spec.serialNr = (uint64_t{static_cast<uint32_t>(spec.hardware)} << 19) | id;
    // Runs after the defaults are set, so a test can override the serial number too, and before
    // the gateway receives the node.
    if (shape) shape(spec);
    gateway.AddNode(spec);
  }
  AttachGateway();
  // Selected first: selecting a port forgets its nodes, which its traffic
  // then lists again.
  SetPortState(PortStates::kConnected);
  window->SelectPort(PortInfo{port, "", 7, 0}, true);
  Settle();
  // A fatal failure inside OpenPort only leaves OpenPort; this wrapper ends OpenNodes as well.
  ASSERT_NO_FATAL_FAILURE(OpenPort());
  using Kind = test::RecordingListener::Kind;
  // Every node's set and identity (version and serial number).
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    // Both tallies are local because each call of the predicate goes through the events from the
    // start; kept between calls, they would count the same answers twice.
    std::set<uint32_t> configured;
    std::map<uint32_t, size_t> identities;
    for (const auto& e : events) {
      if (e.kind == Kind::Decoded && e.configs && !e.configs->empty()) configured.insert(e.node);
      identities[e.node] += e.kind == Kind::Service && e.response &&
                            (e.response->GetType() == 2 || e.response->GetType() == 3);
    }
    return std::all_of(nodes.begin(), nodes.end(),
                       [&](uint32_t id) { return configured.count(id) && identities[id] >= 2; });
  }));
  // The library asks until it has validated the nodes: the gateway goes
  // silent, and every answer it gave is waited for before it answers again.
  ASSERT_TRUE(test::SilenceGateway(port.ToStdWstring(), gateway, *recorder));
  Settle();
  // Done while the gateway is still silent, so neither the recorder nor the snapshot mixes opening
  // traffic with what the test causes.
  recorder->Clear();
  opened = gateway.Snapshot();
  gateway.SetSilent(false);
}

void ExpertNodesShell::SetPortState(int state) { window->GetSettings().portStates[port] = state; }

void ExpertNodesShell::HeardThenSettle(
    const std::function<bool(const test::RecordingListener::Events&)>& done) {
  ASSERT_TRUE(recorder->WaitFor(done));
  // The listener may hear an event before the main window's call is queued. Draining the thread
  // first lets Settle find that call.
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
}

void ExpertNodesShell::Settle() {
  // Calls may queue further calls, hence the rounds; the limit of ten keeps calls that always
  // queue another from hanging the test. The last run is unconditional.
  for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
  RunQueuedCalls();
}

void ExpertNodesShell::ScreenshotOf(wxWindow* shown, const std::string& name) {
  gui_shell_fixture::SaveScreenshot(*shown, name);
}

size_t ExpertNodesShell::StatusCount(const std::string& prefix) const {
  return static_cast<size_t>(std::count_if(statuses.begin(), statuses.end(),
                                           [&](const auto& s) { return s.rfind(prefix, 0) == 0; }));
}

}  // namespace velmora::expert_nodes_shell
