// The TCP forwarding dialog (expert mode): starts the library's forwarding
// of every connection's traffic as a client of a TCP server or as a server
// listening on a port, registers it for all ports, stops it and shows
// whether it runs. The command line's "Socket options" choose everything;
// a forwarding started here sends all samples as text and nothing else. Its
// rules are SocketForwardingRules'; the layout object "SocketDialog"
// (socket_layout) gives the window.
//
// The main window creates it on first use in expert mode and owns it; its
// destruction lets go of the listener without stopping the forwarding (the
// library ends its TCP links when it shuts down).
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>

#include "wx/DialogFrame.h"
#include "wx/SocketDialog.h"
#include "wx/VelmoraStudioFrames.h"

class VelmoraStudio;
struct SocketForwarding;

class SocketWindow : public wxDialog, public SocketDialog {
public:
  explicit SocketWindow(std::unique_ptr<DialogFrame> frame);
  explicit SocketWindow(VelmoraStudio* window) : SocketWindow(MainWindowDialogFrame(window)) {}

  void Initialize(const boost::program_options::variables_map& options) override;
  std::shared_ptr<velmora::StreamListener> GetStreamListener() const override { return listener_; }

  // The forwarding's host (empty for a server) and port; 0 when none was
  // started.
  const wxString& GetHost() const { return host_; }
  uint32_t GetPort() const { return port_; }

private:
  void StartForwarding(const SocketForwarding& forwarding);
  void StopForwarding();
  void UpdateButtons();
  void OnButtonStart(wxCommandEvent& event);
  void Post(int level, const wxString& text);

  std::unique_ptr<DialogFrame> frame_;
  std::shared_ptr<velmora::StreamListener> listener_;
  wxString host_;
  uint32_t port_ = 0;
};
