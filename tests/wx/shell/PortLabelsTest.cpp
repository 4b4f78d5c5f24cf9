#include "wx/shell/PortLabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace velmora::port_labels_test {

const wxString kOpen = wxString(wxUniChar(0x25B6)) + " ";

TEST(PortLabels, LabelsAreBuiltAndReadBack) {
  const struct {
    wxString marker, port, description, label;
  } cases[] = {
      {" ", "log:/home/u/logs/walk.vmlog", "", " /home/u/logs/walk.vmlog [replay]"},
      {kOpen, "log:/home/u/my logs/run 2.vmlog", "ignored",
       kOpen + "/home/u/my logs/run 2.vmlog [replay]"},
      {kOpen, "/dev/ttyUSB0", "Sensor 12", kOpen + "Sensor 12 [/dev/ttyUSB0]"},
      {" ", "/dev/ttyS7", "", " /dev/ttyS7"},
      {" ", "AA:BB:CC:DD:EE:FF", "Sensor 7 (Bluetooth LE)",
       " Sensor 7 (Bluetooth LE) [AA:BB:CC:DD:EE:FF]"},
      {" ", "/dev/serial/by-id/USB-Gateway_A1", "Gateway",
       " Gateway [/dev/serial/by-id/USB-Gateway_A1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(GetPortDisplayName(c.marker, c.port, c.description), c.label);
    EXPECT_EQ(PortFromLabel(c.label), c.port);
    EXPECT_EQ(DescriptionFromLabel(c.label),
              c.port.StartsWith("log:") ? wxString() : c.description);
  }
  EXPECT_EQ(OpenPortMarker(), kOpen);
  EXPECT_EQ(ClosedPortMarker(), " ");
}

TEST(PortLabels, LabelsOfOtherShapes) {
  const struct {
    wxString label, port, description;
  } cases[] = {
      // Device paths keep their case.
      {" /dev/ttyACM0", "/dev/ttyACM0", ""},
      {" /DEV/TTYACM0", "/DEV/TTYACM0", ""},
      // Without a blank there is no body.
      {"/dev/ttyACM0", "", ""},
      {"", "", ""},
      // Blanks around the parts are trimmed.
      {"   Sensor 4   [ /dev/ttyUSB3 ]  ", "/dev/ttyUSB3", "Sensor 4"},
      // An opening bracket without a closing one: no port in brackets.
      {" Sensor [open", "Sensor [open", "Sensor"},
      // The last bracket pair names the port.
      {" Rig [A] [/dev/ttyUSB9]", "/dev/ttyUSB9", "Rig [A]"},
      // "[replay]" must match exactly.
      {" /tmp/x.vmlog [Replay]", "Replay", "/tmp/x.vmlog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PortFromLabel(c.label), c.port);
    EXPECT_EQ(DescriptionFromLabel(c.label), c.description);
  }
}

// Builds the dropdown's port items by inserting labels one at a time in the
// given order.
std::vector<wxString> InsertAll(const std::vector<wxString>& labels) {
  const std::map<wxString, int> types = {
      {"/dev/ttyS0", 0}, {"/dev/ttyUSB0", 0}, {"/dev/ttyUSB1", 0}, {"/dev/ttyUSB2", 0},
      {"enp3s0", 1},     {"pipe-host", 2},    {"AA:BB", 3},        {"CC:DD", 3},
  };
  const auto typeOf = [&](const wxString& port) {
    const auto it = types.find(port);
    return it == types.end() ? 4 : it->second;
  };
  std::vector<wxString> menu;
  for (const auto& label : labels) {
    const size_t at = PortMenuPosition(label, menu, typeOf);
    EXPECT_LE(at, menu.size());
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(std::min(at, menu.size())), label);
  }
  return menu;
}

TEST(PortLabels, PortItemsSortWhateverTheOrderTheyArrive) {
  const std::vector<wxString> sorted = {
      " /dev/ttyS0",
      " Sensor [/dev/ttyUSB2]",
      " Sensor 3 [/dev/ttyUSB1]",
      kOpen + "Sensor 12 [/dev/ttyUSB0]",
      " enp3s0",
      " pipe-host",
      " Sensor 7 (Bluetooth LE) [AA:BB]",
      kOpen + "Sensor 10 (Bluetooth LE) [CC:DD]",
      " /home/u/logs/a.vmlog [replay]",
      " /home/u/logs/walk.vmlog [replay]",
  };
  std::vector<wxString> order = sorted;
  for (int direction = 0; direction < 2; ++direction) {
    std::reverse(order.begin(), order.end());
    for (size_t shift = 0; shift < order.size(); ++shift) {
      std::rotate(order.begin(), order.begin() + 1, order.end());
      EXPECT_EQ(InsertAll(order), sorted) << "first inserted: " << order.front();
    }
  }
}

TEST(PortLabels, PositionAgainstOneItem) {
  const auto none = [](const wxString&) { return 4; };
  const struct {
    wxString added, listed;
    size_t position;
  } cases[] = {
      // Equal numbers: the new one goes first.
      {" Sensor 3 [b]", " Sensor 3 [a]", 0},
      // A number after an item without one.
      {" Sensor 3 [b]", " Sensor [a]", 1},
      {" Sensor [b]", " Sensor 3 [a]", 0},
      // Neither numbered: by description, then (one without) by port.
      {" Sensor x [b]", " Sensor y [a]", 0},
      {" Sensor y [b]", " Sensor x [a]", 1},
      {" /z", " /a", 1},
      {" /a", " /a", 0},
      // Lower first word first, case-sensitively.
      {" alpha [b]", " Beta [a]", 1},
      {" /home/u/x.vmlog [replay]", " /dev/ttyUSB0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added + " against " + c.listed);
    EXPECT_EQ(PortMenuPosition(c.added, {c.listed}, none), c.position);
  }
  EXPECT_EQ(PortMenuPosition(" /dev/ttyUSB0", {}, none), 0u);
}

}  // namespace velmora::port_labels_test
