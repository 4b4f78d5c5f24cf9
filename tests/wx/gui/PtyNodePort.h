// What the node dialogs' GUI tests share: a simulated gateway with its nodes
// on a pseudo-terminal that the library opens as a serial port, known to the
// main window as the connection dialog would make it known (connecting until
// the library reports it open), with every node's identity in the window and
// the node listed. A listener of all ports records what the library reports.
//
// Declare it after the I/O threads guard, so it goes first.
#pragma once

#include <wx/string.h>

#include <memory>
#include <set>
#include <vector>

#include "support/ConnectionKit.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

class VelmoraStudio;

namespace velmora::gui_shell_fixture {

class PtyNodePort {
public:
  PtyNodePort() = default;
  ~PtyNodePort();
  PtyNodePort(const PtyNodePort&) = delete;
  PtyNodePort& operator=(const PtyNodePort&) = delete;

  // Opens the port with these nodes (added to the gateway as given) and
  // returns once each node's version answer has reached the window, which
  // then lists the node.
  void Open(VelmoraStudio& window, const std::vector<test::SimulatedNodeSpec>& nodes);
  // The port's name; empty before Open.
  const wxString& Name() const { return name_; }
  // Until the gateway has handled all it was sent and the listen thread has
  // handed on every answer, round again while the gateway moved.
  void Settle();

  test::SimulatedGateway gateway;
  test::PseudoTerminal pty;
  test::PtyGatewayBridge bridge{pty, gateway};
  std::shared_ptr<test::RecordingListener> recorder = std::make_shared<test::RecordingListener>();

private:
  wxString name_;
  test::RegistryGuard registry_;
};

// A node of the gateway with the serial number its node number comes from.
test::SimulatedNodeSpec NodeSpec(uint32_t id, bool routed = false);

}  // namespace velmora::gui_shell_fixture
