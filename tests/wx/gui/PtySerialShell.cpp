/*
 * Puts a simulated gateway behind a pseudo-terminal and has the library open that terminal as a
 * serial port, then stops both sides. AttachGateway must precede OpenPort, which uses the port
 * name it sets.
 */
#include "wx/gui/PtySerialShell.h"

#include "dll/ConnectionSettings.h"
#include "dll/Velmora.h"
#include "io/ConnectionHandler.h"

namespace velmora::gui_shell_fixture {

void PtySerialShell::TearDown() {
  ClosePort();
  GuiShell::TearDown();
}

void PtySerialShell::AttachGateway() {
  // The empty deleter leaves bridge, a member of the shell, to the shell's own destruction.
  gateway.Attach(std::shared_ptr<ExternalConnReader>(&bridge, [](ExternalConnReader*) {}));
  bridge.Start();
  port = wxString::FromUTF8(pty.SlavePath());
  attached_ = true;
}

void PtySerialShell::OpenPort() {
  ConnectionAddListener(recorder, port.ToStdWstring());
  listening_ = true;
  ConnectionSettings settings(port.ToStdWstring(), ConnectionType::Serial);
  settings.keepAliveInterval = 0;
  settings.Link<SerialSettings>().flowControl = FlowControl::None;
  ASSERT_TRUE(ConnectionUpdate(settings));
}

void PtySerialShell::ClosePort() {
  if (!attached_) return;
  if (listening_) ConnectionRemoveListener(recorder, port.ToStdWstring());
  ConnectionHandler::RemoveAll();
  gateway.Stop();
  bridge.Stop();
  attached_ = listening_ = false;
}

}  // namespace velmora::gui_shell_fixture
