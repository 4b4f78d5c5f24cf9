// The service, scheduler and socket dialogs with a control missing from
// their layout: each operation that needs it reports it once, at the level
// of missing controls, names itself, and does nothing else.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"
#include "wx/SchedulerWindow.h"
#include "wx/ServiceWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/ExpertNodesShell.h"

namespace velmora::expert_dialogs_layout_test {

using expert_nodes_shell::ExpertNodesShell;
using Lines = std::vector<std::string>;

class ExpertDialogsLayout : public ExpertNodesShell {};

// Hands the event straight to the dialog's handler, so the button itself is neither looked up nor
// has to be enabled.
void Click(wxWindow* dialog, const char* button) {
  wxCommandEvent event(wxEVT_BUTTON, wxXmlResource::GetXRCID(button));
  dialog->GetEventHandler()->ProcessEvent(event);
}

TEST_F(ExpertDialogsLayout, AMissingControlIsReportedByEachOperationThatNeedsIt) {
  const auto staged = gui_shell_fixture::StagedResources();
  // `act` is empty where starting the program is enough to bring out the reports. `reports` holds
  // the expected texts without their level, in the order they arrive.
  const struct {
    const char* what;
    const char* name;  // renamed away in the layout
    std::function<void(VelmoraStudio&)> act;
    Lines reports;
  } cases[] = {
      {"the service command choice",
       "device_info_command",
       {},
       {"ServiceDialog: FillCommands resource unavailable",
        "ServiceDialog: InitializeTooltips resource unavailable"}},
      {"the service output",
       "device_info_response_text",
       [](VelmoraStudio& window) {
         auto* dialog = dynamic_cast<wxWindow*>(window.GetServiceDialog().get());
         dialog->Show();
         window.GetServiceDialog()->ReceivedServiceResponse(
             "p", 3, std::make_shared<ServiceResponseEcho>(std::vector<uint8_t>{0}, 0, 1));
         // With the output missing, sending and clearing must each report under their own name,
         // after the report that the echo response brought.
         Click(dialog, "device_info_send");
         Click(dialog, "device_info_clear");
       },
       {"ServiceDialog: OnServiceResponseEcho resource unavailable",
        "ServiceDialog: OnButtonSend resource unavailable",
        "ServiceDialog: OnButtonClear resource unavailable"}},
      {"the service node choice",
       "device_info_node",
       [](VelmoraStudio& window) { window.GetServiceDialog()->SerialUpdate(); },
       {"ServiceDialog: InitializeTooltips resource unavailable",
        "ServiceDialog: UpdateNodeID resource unavailable"}},
      {"a scheduler command button",
       "m_radioButton9686",
       {},
       {"SchedulerDialog: Constructor resource unavailable"}},
      {"the scheduler's book",
       "m_simpleBook10390",
       [](VelmoraStudio& window) {
         // The same button is pressed for the missing output below. Here the report names
         // OnCommandChoice, there OnButtonSend, so the text tells which step found its control
         // missing.
         Click(dynamic_cast<wxWindow*>(window.GetSchedulerDialog().get()), "m_button10293");
       },
       {"SchedulerDialog: OnCommandChoice resource unavailable"}},
      {"the scheduler output",
       "m_textCtrl10281",
       [](VelmoraStudio& window) {
         window.GetSchedulerDialog()->OnCommandUpdate(nullptr);
         Click(dynamic_cast<wxWindow*>(window.GetSchedulerDialog().get()), "m_button10293");
       },
       {"SchedulerDialog: OnCommandUpdate resource unavailable",
        "SchedulerDialog: OnButtonSend resource unavailable"}},
      {"the socket button",
       "socket_start",
       {},
       {"SocketDialog: UpdateButtons resource unavailable",
        "SocketDialog: UpdateButtons resource unavailable"}},
      {"the socket port",
       "socket_port",
       {},
       {"SocketDialog: UpdateButtons resource unavailable",
        "SocketDialog: Initialize resource unavailable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder and store for each start.
    TearDown();
    // The test framework has already called SetUp once and will call TearDown once more at the
    // end. Tearing down before setting up keeps the calls paired, also when an assertion leaves
    // the loop early.
    SetUp();
    // The lines are a member of the fixture and outlive TearDown, so the previous case's reports
    // would otherwise be compared again.
    statuses.clear();
    ASSERT_TRUE(StartExpertWithout(staged, c.name));
    ASSERT_NE(Window(), nullptr);
    // Calling an empty std::function throws, hence the test for cases without an action.
    if (c.act) c.act(*Window());
    Settle();
    Lines reports;
    for (const auto& line : statuses) {
      // Keeps level 4 lines and cuts the digit and the space: "4 SocketDialog: Initialize resource
      // unavailable" gives "SocketDialog: Initialize resource unavailable".
      if (line.rfind("4 ", 0) == 0) reports.push_back(line.substr(2));
    }
    // Compares order and number as well as text. The socket button case expects the same line
    // twice, so a report lost or repeated fails.
    EXPECT_EQ(reports, c.reports);
  }
}

}  // namespace velmora::expert_dialogs_layout_test
