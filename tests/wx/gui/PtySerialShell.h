// What the GUI test shells of the node dialogs share: the simulated gateway
// on a pseudo-terminal that the library opens as a serial port (no
// keep-alive, no flow control), with a listener of that port recording what
// the library reports. A shell adds its nodes to the gateway, attaches it,
// does what the window needs before the port opens (a selected port forgets
// the nodes it heard), and opens the port; the shell's TearDown takes it all
// down, before the program goes.
#pragma once

#include <wx/string.h>

#include <memory>

#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::gui_shell_fixture {

class PtySerialShell : public GuiShell {
protected:
  void TearDown() override;

  // The gateway reads and writes the pseudo-terminal, whose name `port` is
  // from here on.
  void AttachGateway();
  // This fixture's listener hears the port, and the library opens it.
  void OpenPort();
  // The listener, the library's connections, the gateway and its bridge
  // stop; once attached, TearDown does it too.
  void ClosePort();

  wxString port;
  test::IoThreadsGuard threads;
  test::SimulatedGateway gateway;
  test::PseudoTerminal pty;
  test::PtyGatewayBridge bridge{pty, gateway};
  std::shared_ptr<test::RecordingListener> recorder = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;

private:
  bool attached_ = false;
  bool listening_ = false;
};

}  // namespace velmora::gui_shell_fixture
