// The program in expert mode with nodes to talk to: a simulated gateway with
// its nodes on a pseudo-terminal that the library opens as a serial port,
// made the main window's selected, connected port once the nodes are
// validated. What the nodes answer is waited for at a listener of the same
// port; the main window then has it queued, and Settle runs its calls.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/PtySerialShell.h"

class VelmoraStudio;

namespace velmora::expert_nodes_shell {

using Lines = std::vector<std::string>;

class ExpertNodesShell : public gui_shell_fixture::PtySerialShell {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program in expert mode, with further arguments.
  void StartExpert(const std::vector<std::wstring>& more = {});
  // The gateway with these nodes behind the pseudo-terminal; returns once
  // every node is validated and each answer has reached the main window,
  // with the port selected and connected. The gateway answers again after.
  void OpenNodes(const std::vector<uint32_t>& nodes,
                 const std::function<void(test::SimulatedNodeSpec&)>& shape = {});
  // The connection state the main window keeps for the port.
  void SetPortState(int state);
  // Waits until the port's listener has heard `done`, then lets the main
  // window take in everything the library handed it.
  void HeardThenSettle(const std::function<bool(const test::RecordingListener::Events&)>& done);
  static void Settle();
  void ScreenshotOf(wxWindow* window, const std::string& name);
  size_t StatusCount(const std::string& prefix) const;

  VelmoraStudio* window = nullptr;
  Lines statuses;
  // What the gateway had seen when the nodes were open.
  test::SimulatedGateway::State opened;

private:
  std::function<void(int, const wxString&)> previousObserver_;
};

}  // namespace velmora::expert_nodes_shell
