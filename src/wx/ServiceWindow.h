// The service dialog (expert mode): single service-access requests to one
// node of the main window's selected port, or a ping to every node, and the
// decoded answers as text. Its commands and their requests are
// ServiceRequests', its reports ServiceReports'; the layout object "Service"
// (service_layout) gives the window.
//
// The main window creates it hidden on first use in expert mode and owns
// it; Close hides it. Responses are reported only while it is shown; node
// and port events keep its node choice current all the time. Requests go to
// the library whatever the port's state: without an opened port the output
// says so first.
//
// GUI thread only: library events arrive through the main window's posted
// calls.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "wx/DialogFrame.h"
#include "wx/ServiceDialog.h"
#include "wx/VelmoraStudioFrames.h"

class VelmoraStudio;
namespace velmora {
struct ServiceRequest;
}

class ServiceWindow : public wxDialog, public ServiceDialog {
public:
  explicit ServiceWindow(std::unique_ptr<NodeDialogFrame> frame);
  explicit ServiceWindow(VelmoraStudio* window)
      : ServiceWindow(MainWindowNodeDialogFrame(window)) {}

  void SerialUpdate() override;
  void NodeUpdate(const wxString& port, int node, bool removed) override;
  void ReceivedServiceResponse(const wxString& port, uint32_t node,
                               std::shared_ptr<velmora::ServiceResponse> response) override;

  const std::vector<uint32_t>& GetNodeIDs() const { return nodeIDs_; }
  // What the two prompts offer next.
  const wxString& GetLastPayload() const { return lastPayload_; }
  int32_t GetLastInterfaceID() const { return lastInterfaceID_; }

private:
  void FillCommands();
  void InitializeTooltips();
  void OnButtonSend(wxCommandEvent& event);
  void SendServiceRequest(const velmora::ServiceRequest& request, uint32_t node);
  void OnButtonClear(wxCommandEvent& event);
  void OnChoiceCommand(wxCommandEvent& event);
  void UpdateNodeID(int node);
  void RemoveNodeID(int node);
  void Post(int level, const wxString& text);

  std::unique_ptr<NodeDialogFrame> frame_;
  wxString lastPayload_;
  int32_t lastInterfaceID_ = 0;
  std::vector<uint32_t> nodeIDs_;
};
