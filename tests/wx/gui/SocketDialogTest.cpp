// The TCP forwarding dialog on the display, made by the main window in
// expert mode from the program's layout: forwarding started from the command
// line or the dialog, taken by peers on this machine's loopback address as
// the TCP tests' peers take it, fed by a node simulated behind a gateway on
// a pseudo-terminal, and stopped again.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <memory>
#include <string>
#include <vector>

#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/VelmoraLongOps.h"
#include "io/network/ForwardingReach.h"
#include "io/network/NetworkTestKit.h"
#include "io/network/SocketConnection.h"
#include "wx/SocketWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/ExpertNodesShell.h"
#include "wx/socket/SocketLayout.h"

namespace velmora::socket_dialog_test {

using expert_nodes_shell::ExpertNodesShell;
using Kind = test::RecordingListener::Kind;

// Tests drive the dialog by sending its controls the events a user would cause, then compare what
// the dialog shows, what the library's connection registry holds and what a real TCP peer
// receives. Open comes first in the expert-mode tests, because every control accessor searches the
// dialog it stores. One button both starts and stops forwarding, so the outcome of a press depends
// on the state left by the previous step.
class SocketDialogShell : public ExpertNodesShell {
protected:
  // RemoveAll keeps a connection that a test leaves running, such as the command-line client that
  // is never stopped, from reaching the next test.
  void TearDown() override {
    ExpertNodesShell::TearDown();
    // The dialog leaves its forwarding to the library's shutdown.
    SocketConnection::RemoveAll();
  }

  // The cast gives null both for an empty handle and for a dialog of another class, so one
  // assertion covers both.
  void Open(const std::vector<std::wstring>& more = {}) {
    StartExpert(more);
    dialog = dynamic_cast<SocketWindow*>(window->GetSocketDialog().get());
    ASSERT_NE(dialog, nullptr);
  }

  template <class T>
  T* Control(const XrcControl& control) const {
    // Null when no window in the dialog carries the id or when the window found is not a T.
    return dynamic_cast<T*>(dialog->FindWindow(wxXmlResource::GetXRCID(std::string(control.name))));
  }
  wxRadioBox* Mode() const { return Control<wxRadioBox>(socket_layout::kClientServer); }
  wxTextCtrl* Host() const { return Control<wxTextCtrl>(socket_layout::kHost); }
  wxTextCtrl* PortText() const { return Control<wxTextCtrl>(socket_layout::kPort); }
  wxButton* Start() const { return Control<wxButton>(socket_layout::kStart); }
  // ProcessEvent runs the handlers before it returns, so the effects can be checked on the next
  // line. The event is sent directly instead of by a click, which is why tests assert separately
  // whether the button is enabled.
  void PressStart() {
    wxCommandEvent event(wxEVT_BUTTON, Start()->GetId());
    event.SetEventObject(Start());
    Start()->GetEventHandler()->ProcessEvent(event);
  }
  // As the user's choice of client (0) or server (1).
  void ChooseMode(int item) {
    // SetSelection changes the radio box without raising an event, so the event that tells the
    // dialog about the choice has to be sent by hand.
    Mode()->SetSelection(item);
    wxCommandEvent event(wxEVT_RADIOBOX, Mode()->GetId());
    event.SetInt(item);
    event.SetEventObject(Mode());
    Mode()->GetEventHandler()->ProcessEvent(event);
  }
  // Typing: each change is a text event.
  static void Type(wxTextCtrl* text, const wxString& value) { text->SetValue(value); }
  // True only if all three inputs are enabled; a false result shows that at least one is disabled,
  // not that all are.
  bool InputsEnabled() const {
    return Mode()->IsEnabled() && Host()->IsEnabled() && PortText()->IsEnabled();
  }
  // A node whose accelerometer samples are decoded.
  void OpenStreamingNode() {
    OpenNodes({5}, [](test::SimulatedNodeSpec& spec) {
      spec.config.AddConfig(std::make_shared<RadioConfig>());
      spec.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
      spec.config.AddConfig(std::make_shared<AccelConfig>());
    });
  }

  // Borrowed from the window's handle and set by Open; it stays null in a test that starts the
  // program another way.
  SocketWindow* dialog = nullptr;
  // Peer indexes keep counting across a stop and restart: the first server's peer is 0 and the
  // restarted server's is 1.
  test::PeerTracker peers;
};

TEST_F(SocketDialogShell, APortAloneStartsATextServerOfStateUntilStopThenStartSendsSamples) {
  const uint16_t tcpPort = test::FreePort();
  Open({L"-p", std::to_wstring(tcpPort)});
  EXPECT_EQ(StatusCount("4 "), 0u) << testing::PrintToString(statuses);
  const auto link = SocketConnection::GetConnection(L"", tcpPort);
  ASSERT_NE(link, nullptr);
  // The window must hold the very object the library registered, not a second connection with
  // equal settings.
  EXPECT_EQ(window->GetSocketListener().get(), link.get());
  EXPECT_EQ(link->GetSettings().messageType, MessageType::Text);
  EXPECT_EQ(link->GetSettings().reconnectDelay, 0u);
  // Listening on this computer only.
  EXPECT_EQ(link->GetSettings().bind, L"");
  EXPECT_EQ(link->GetListeningPort(), tcpPort);
  // A command-line start forwards configuration, commands and state but no samples; the later
  // start from the dialog is checked for the reverse.
  const StreamFilter filter = link->GetFilter();
  EXPECT_EQ(filter.forwardSamples, SamplingType::None);
  EXPECT_TRUE(filter.forwardConfig && filter.forwardCommand && filter.forwardState);
  EXPECT_FALSE(filter.forwardProgress);
  EXPECT_EQ(PortText()->GetValue(), wxString::Format("%u", tcpPort));
  EXPECT_EQ(Mode()->GetSelection(), socket_layout::kServerItem);
  EXPECT_EQ(Start()->GetLabel(), "Stop");
  EXPECT_TRUE(Start()->IsEnabled());
  EXPECT_FALSE(InputsEnabled());

  // Registered for every port: a port opened later reports its state.
  test::LoopbackPeer first(tcpPort);
  // The peer must be connected before the node opens, or the state line could be sent with nobody
  // there to receive it.
  ASSERT_TRUE(peers.WaitForPeer(0));
  OpenStreamingNode();
  const auto state = first.ReadLine();
  ASSERT_TRUE(state);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(state->rfind(port.utf8_string() + ":state=open", 0), 0u) << *state;

  dialog->Show();
  Settle();
  ScreenshotOf(dialog, "socket-forwarding");
  PressStart();
  EXPECT_FALSE(NetworkFindConnection(L"", tcpPort));
  EXPECT_TRUE(first.WaitClosed());
  // The dialog's port falls to 0 on a stop while the text field keeps its number, so the next
  // press listens on the same port without any typing.
  EXPECT_EQ(dialog->GetPort(), 0u);
  EXPECT_EQ(dialog->GetStreamListener(), nullptr);
  EXPECT_EQ(Start()->GetLabel(), "Start");
  EXPECT_TRUE(InputsEnabled());

  // Started from the dialog: all samples as text, and nothing else.
  PressStart();
  const auto again = SocketConnection::GetConnection(L"", tcpPort);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(window->GetSocketListener().get(), again.get());
  EXPECT_EQ(again->GetSettings().messageType, MessageType::Text);
  EXPECT_EQ(again->GetSettings().bind, L"");
  const StreamFilter dialogFilter = again->GetFilter();
  EXPECT_EQ(dialogFilter.forwardSamples, SamplingType::All);
  EXPECT_FALSE(dialogFilter.forwardConfig || dialogFilter.forwardCommand ||
               dialogFilter.forwardState || dialogFilter.forwardProgress);
  EXPECT_EQ(Start()->GetLabel(), "Stop");
  test::LoopbackPeer second(tcpPort);
  ASSERT_TRUE(peers.WaitForPeer(1));
  gateway.StreamSamples(5, 0, 4, 5);
  // Every one of the 20 lines must be a sample of this port; a state or configuration line among
  // them would fail the prefix test.
  for (int line = 0; line < 20; ++line) {
    const auto got = second.ReadLine();
    ASSERT_TRUE(got) << line;
    EXPECT_EQ(got->rfind("sample:" + port.utf8_string() + ":", 0), 0u) << *got;
  }
  PressStart();
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_FALSE(NetworkFindConnection(L"", tcpPort));
}

TEST_F(SocketDialogShell, AClientNeedsAHostAndThePortIsReadAsTyped) {
  Open();
  // No port given: nothing runs; the text shows 0 and the server is chosen.
  EXPECT_EQ(PortText()->GetValue(), "0");
  EXPECT_EQ(Mode()->GetSelection(), socket_layout::kServerItem);
  EXPECT_EQ(window->GetSocketListener(), nullptr);
  // Offered, since the text is not empty, but port 0 starts nothing.
  EXPECT_TRUE(Start()->IsEnabled());
  PressStart();
  EXPECT_EQ(dialog->GetPort(), 0u);
  EXPECT_EQ(Start()->GetLabel(), "Start");

  ChooseMode(socket_layout::kClientItem);
  EXPECT_FALSE(Start()->IsEnabled());
  test::LoopbackListener server;
  // Letters follow the digits on purpose: for port 5000 the field holds "5000ab", and the dialog
  // must still connect to 5000, as the GetPort check below confirms.
  Type(PortText(), wxString::Format("%uab", server.Port()));
  // A port is not enough for a client; the button stays disabled until the host is typed.
  EXPECT_FALSE(Start()->IsEnabled());
  Type(Host(), "127.0.0.1");
  EXPECT_TRUE(Start()->IsEnabled());
  PressStart();
  const auto accepted = server.Accept();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(dialog->GetPort(), server.Port());
  EXPECT_EQ(dialog->GetHost(), "127.0.0.1");
  EXPECT_TRUE(NetworkFindConnection(L"127.0.0.1", server.Port()));
  EXPECT_EQ(Start()->GetLabel(), "Stop");
  EXPECT_FALSE(InputsEnabled());
  PressStart();
  EXPECT_FALSE(NetworkFindConnection(L"127.0.0.1", server.Port()));
  EXPECT_TRUE(accepted->WaitClosed());

  // A port beyond 65535 starts nothing (the network would take 4464).
  ChooseMode(socket_layout::kServerItem);
  Type(PortText(), "70000");
  PressStart();
  EXPECT_EQ(dialog->GetPort(), 0u);
  EXPECT_FALSE(NetworkFindConnection(L"", 70000));
  // 70000 - 65536 = 4464, so a port cut to 16 bits would show up here.
  EXPECT_FALSE(NetworkFindConnection(L"", 4464));
  EXPECT_EQ(Start()->GetLabel(), "Start");
}

TEST_F(SocketDialogShell, OnlyTheCommandLineSaysWhereAServerListens) {
  const uint16_t tcpPort = test::FreePort();
  Open({L"-p", std::to_wstring(tcpPort), L"--bind", L"127.0.0.1"});
  const auto link = SocketConnection::GetConnection(L"", tcpPort);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetSettings().bind, L"127.0.0.1");
  test::LoopbackPeer peer(tcpPort);
  ASSERT_TRUE(peers.WaitForPeer(0));
  // Stopped and started again from the dialog: the library's default.
  PressStart();
  EXPECT_TRUE(peer.WaitClosed());
  PressStart();
  const auto again = SocketConnection::GetConnection(L"", tcpPort);
  ASSERT_NE(again, nullptr);
  // The address from --bind does not survive the restart; the new connection has an empty bind,
  // which the next check requires to count as loopback only.
  EXPECT_EQ(again->GetSettings().bind, L"");
  EXPECT_TRUE(ForwardingReach::IsLoopbackListener(again->GetSettings()));
}

TEST_F(SocketDialogShell, ACommandLineClientReconnectsAsAsked) {
  test::LoopbackListener server;
  // The listener already exists, so its port can be passed on the command line and the client's
  // first attempt finds it open.
  Open({L"-s", L"127.0.0.1", L"-p", std::to_wstring(server.Port()), L"--reconnectDelay", L"5",
        L"--messageType", L"1"});
  const auto accepted = server.Accept();
  ASSERT_NE(accepted, nullptr);
  const auto link = SocketConnection::GetConnection(L"127.0.0.1", server.Port());
  ASSERT_NE(link, nullptr);
  // Message type 1 selects binary, whereas the first test, without the option, gets text.
  EXPECT_EQ(link->GetSettings().messageType, MessageType::Binary);
  EXPECT_EQ(link->GetSettings().reconnectDelay, 5u);
  EXPECT_EQ(Host()->GetValue(), "127.0.0.1");
  EXPECT_EQ(Mode()->GetSelection(), socket_layout::kClientItem);
  EXPECT_EQ(Start()->GetLabel(), "Stop");
}

TEST_F(SocketDialogShell, APortBeyond65535StartsNothingAndIsReported) {
  Open({L"-p", L"70000"});
  EXPECT_EQ(StatusCount("0 Invalid TCP port 70000."), 1u) << testing::PrintToString(statuses);
  EXPECT_FALSE(NetworkFindConnection(L"", 70000));
  EXPECT_FALSE(NetworkFindConnection(L"", 4464));
  EXPECT_EQ(window->GetSocketListener(), nullptr);
  // The rejected number stays in the field, so the press below sends the same value through the
  // dialog's own check.
  EXPECT_EQ(PortText()->GetValue(), "70000");
  EXPECT_EQ(Start()->GetLabel(), "Start");
  PressStart();
  EXPECT_EQ(dialog->GetPort(), 0u);
  EXPECT_FALSE(NetworkFindConnection(L"", 70000));
}

TEST_F(SocketDialogShell, DefaultModeParsesTheOptionsAndIgnoresThem) {
  const uint16_t tcpPort = test::FreePort();
  const auto staged = gui_shell_fixture::StagedResources();
  MakeResources(&staged, nullptr);
  // Open would fail here, since it requires a dialog. The GuiShell qualifier is needed because the
  // fixture's Start() button accessor hides the base method of that name.
  ASSERT_TRUE(GuiShell::Start({L"-n", L"-m", L"0", L"-p", std::to_wstring(tcpPort)}));
  ASSERT_NE(Window(), nullptr);
  EXPECT_FALSE(Window()->GetSocketDialog());
  EXPECT_EQ(Window()->GetSocketListener(), nullptr);
  EXPECT_FALSE(NetworkFindConnection(L"", tcpPort));
}

}  // namespace velmora::socket_dialog_test
