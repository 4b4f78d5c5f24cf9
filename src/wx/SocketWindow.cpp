/*
 * Runs the TCP forwarding dialog: it turns command-line options or the dialog's fields into a
 * network connection plus a listener registered for the traffic. Both ways in record host_ and
 * port_ and then call StartForwarding; StopForwarding needs that same pair to remove the
 * connection. A port_ of 0 stands for "nothing started here". UpdateButtons brings the controls in
 * line after each change.
 */
#include "wx/SocketWindow.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <exception>
#include <utility>

#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/socket/SocketForwardingRules.h"
#include "wx/socket/SocketLayout.h"

namespace socket_controls = socket_layout;

namespace {

// The name is passed with its length, so it need not end in a null character.
int SocketControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

SocketWindow::SocketWindow(std::unique_ptr<DialogFrame> frame) : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // If the resource cannot be loaded, a bare dialog is created so that the window still exists for
  // the calls below.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, socket_controls::kObject))
    Create(parent, wxID_ANY, "TCP Forwarding");
  BindFirstShowFit(this, {});
  Bind(wxEVT_BUTTON, &SocketWindow::OnButtonStart, this, SocketControlId(socket_controls::kStart));
  const auto update = [this](wxCommandEvent&) { UpdateButtons(); };
  Bind(wxEVT_RADIOBOX, update, SocketControlId(socket_controls::kClientServer));
  Bind(wxEVT_TEXT, update, SocketControlId(socket_controls::kHost));
  Bind(wxEVT_TEXT, update, SocketControlId(socket_controls::kPort));
  UpdateButtons();
}

void SocketWindow::Post(int level, const wxString& text) {
  if (frame_) frame_->AddStatusMessage(level, text);
}

// The controls are looked up first: if the lookup is incomplete, nothing is started, even when the
// options ask for it.
void SocketWindow::Initialize(const boost::program_options::variables_map& options) {
  ControlLookup look(this, "SocketDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* mode = look.Find<wxRadioBox>(socket_controls::kClientServer);
  auto* host = look.Find<wxTextCtrl>(socket_controls::kHost);
  auto* port = look.Find<wxTextCtrl>(socket_controls::kPort);
  if (!look.Complete("Initialize")) return;
  const CommandLineForwarding asked = ForwardingFromOptions(options);
  // Cut to 16 bits, 70000 would become 4464, for example. A refused number is still shown in the
  // port field below.
  if (asked.invalidPort) {
    // The library would cut the number to 16 bits and forward on a port
    // nobody asked for.
    VM_LOG(0, "Invalid TCP port " << asked.port);
    Post(0, wxString::Format("Invalid TCP port %u.", asked.port));
  } else if (asked.start) {
    host_ = asked.host;
    port_ = asked.port;
    StartForwarding(*asked.start);
  }
  // ChangeValue sends no text event, unlike SetValue, so the update handler does not run on
  // half-filled fields; the call at the end does it once.
  host->ChangeValue(asked.host);
  port->ChangeValue(wxString::Format("%u", asked.port));
  mode->SetSelection(asked.host.empty() ? socket_controls::kServerItem
                                        : socket_controls::kClientItem);
  UpdateButtons();
}

void SocketWindow::StartForwarding(const SocketForwarding& forwarding) {
  try {
    listener_ = velmora::NetworkUpdateConnection(forwarding.settings, forwarding.filter);
  } catch (const std::exception& e) {
    VM_LOG(0, "SocketDialog: forwarding not started: " << e);
    Post(0, wxString::Format("TCP forwarding not started: %s", e.what()));
    // When the connect call throws, the assignment never happens, so the reset makes sure no
    // earlier listener gets registered below.
    listener_.reset();
  }
  // For the traffic of every present and future connection.
  if (listener_) velmora::ConnectionAddListener(listener_, L"");
}

void SocketWindow::StopForwarding() {
  // host_ and port_ must keep their values until the connection is removed, and the listener is
  // deregistered before this reference to it is dropped.
  if (listener_) {
    velmora::NetworkRemoveConnection(host_.ToStdWstring(), port_);
    velmora::ConnectionRemoveListener(listener_, L"");
    listener_.reset();
  }
  host_.clear();
  port_ = 0;
}

void SocketWindow::UpdateButtons() {
  ControlLookup look(this, "SocketDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* mode = look.Find<wxRadioBox>(socket_controls::kClientServer);
  auto* host = look.Find<wxTextCtrl>(socket_controls::kHost);
  auto* port = look.Find<wxTextCtrl>(socket_controls::kPort);
  auto* start = look.Find<wxButton>(socket_controls::kStart);
  if (!look.Complete("UpdateButtons")) return;
  // The lookup uses the recorded pair, not the text being typed, which goes into SocketInputsFor
  // separately.
  const bool running = velmora::NetworkFindConnection(host_.ToStdWstring(), port_);
  const SocketInputState state =
      SocketInputsFor(running, mode->GetSelection() == socket_controls::kServerItem,
                      host->GetValue(), port->GetValue());
  mode->Enable(state.inputsEnabled);
  host->Enable(state.inputsEnabled);
  port->Enable(state.inputsEnabled);
  start->Enable(state.buttonEnabled);
  start->SetLabel(state.buttonLabel);
}

void SocketWindow::OnButtonStart(wxCommandEvent&) {
  ControlLookup look(this, "SocketDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* mode = look.Find<wxRadioBox>(socket_controls::kClientServer);
  auto* host = look.Find<wxTextCtrl>(socket_controls::kHost);
  auto* port = look.Find<wxTextCtrl>(socket_controls::kPort);
  if (!look.Complete("OnButtonStart")) return;
  // The button is a toggle: a recorded port makes this press a stop, and StopForwarding sets it to
  // 0, so the next press starts.
  if (port_ != 0) {
    StopForwarding();
    UpdateButtons();
    return;
  }
  const auto start = ForwardingFromInputs(mode->GetSelection() == socket_controls::kServerItem,
                                          host->GetValue(), port->GetValue());
  if (!start) return;
  // The pair is taken from the settings handed to the library, not from the raw field text, so
  // that a later stop names the same connection.
  host_ = start->settings.hostname;
  port_ = start->settings.port;
  StartForwarding(*start);
  UpdateButtons();
}
