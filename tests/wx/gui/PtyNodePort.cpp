/*
 * Builds a serial link between simulated nodes and the library, then brings the main window's
 * state in line with it. Open attaches the bridge, requests the connection and waits on the
 * recorder twice, first for device answers, then for status answers. Only then does it settle the
 * traffic, run the window's queued events and refresh each node. The destructor undoes this from
 * the library's side inwards: listener, connections, gateway, bridge.
 */
#include "wx/gui/PtyNodePort.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <set>

#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/ConnectionSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/PipeNodeKit.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::gui_shell_fixture {

namespace {

void PtyNodePortRunQueued() {
  // A handler may queue further events, so one pass may not be enough; the limit of ten rounds
  // keeps handlers that requeue themselves from looping forever.
  for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  wxTheApp->ProcessPendingEvents();
}

}  // namespace

test::SimulatedNodeSpec NodeSpec(uint32_t id, bool routed) {
  test::SimulatedNodeSpec spec(id, routed);
  spec.config = test::QuietNodeConfig();
  // Widened before the shift so no high bits are lost. The id fills the low 19 bits and must stay
  // below 524288: hardware 2 with id 5 gives 1048581.
  spec.serialNr = (uint64_t{static_cast<uint32_t>(spec.hardware)} << 19) | id;
  return spec;
}

PtyNodePort::~PtyNodePort() {
  if (name_.empty()) return;
  ConnectionRemoveListener(recorder, L"");
  ConnectionHandler::RemoveAll();
  gateway.Stop();
  bridge.Stop();
}

void PtyNodePort::Open(VelmoraStudio& window, const std::vector<test::SimulatedNodeSpec>& nodes) {
  for (const auto& spec : nodes) gateway.AddNode(spec);
  // The empty deleter leaves ownership with the bridge member.
  gateway.Attach(std::shared_ptr<ExternalConnReader>(&bridge, [](ExternalConnReader*) {}));
  bridge.Start();
  name_ = wxString::FromUTF8(pty.SlavePath());
  ConnectionAddListener(recorder, L"");
  window.GetSettings().portStates[name_] = 3;
  ConnectionSettings settings(name_.ToStdWstring(), ConnectionType::Serial);
  settings.keepAliveInterval = 0;
  settings.Link<SerialSettings>().flowControl = FlowControl::None;
  ASSERT_TRUE(ConnectionUpdate(settings));
  const std::wstring port = name_.ToStdWstring();
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    // A set counts repeated answers from a node once, so the ids in nodes must be distinct or the
    // sizes never match.
    std::set<uint32_t> known;
    for (const auto& e : events) {
      if (e.kind == test::RecordingListener::Kind::Service && e.port == port && e.response &&
          e.response->GetGroup() == ServiceGroup::Device && e.response->GetType() == 3)
        known.insert(e.node);
    }
    return known.size() == nodes.size();
  }));
  // The library's last check of a new node, its status, goes out one wait
  // after the others, on a timer: a test counting the node's requests
  // starts after it has been answered, so that no late check joins them.
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    std::set<uint32_t> answered;
    for (const auto& e : events) {
      if (e.kind != test::RecordingListener::Kind::Decoded || e.port != port || !e.commands)
        continue;
      for (const VelmoraCommands& command : *e.commands) {
        if (command.GetGroup() == VelmoraCommandGroups::Service &&
            command.GetType() == ServiceStatus && command.GetIsResponse())
          answered.insert(e.node);
      }
    }
    return answered.size() == nodes.size();
  }));
  Settle();
  PtyNodePortRunQueued();
  ASSERT_EQ(window.GetSettings().portStates[name_], 2);
  for (const auto& spec : nodes) {
    window.RefreshDeviceInfo(name_, spec.id);
    window.UpdateNodeList(port, spec.id, false, true);
  }
  PtyNodePortRunQueued();
}

void PtyNodePort::Settle() {
  auto before = gateway.WaitIdle();
  ASSERT_TRUE(before) << "the gateway did not settle";
  // Draining can trigger new requests, so only two equal readings around a drain end the loop: 5,
  // 7, 7 takes two drains.
  for (;;) {
    test::DrainIoThread(AsyncThread::Listen);
    const auto now = gateway.WaitIdle();
    ASSERT_TRUE(now) << "the gateway did not settle";
    if (*now == *before) return;
    before = now;
  }
}

}  // namespace velmora::gui_shell_fixture
