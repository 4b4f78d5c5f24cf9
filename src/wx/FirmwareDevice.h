// One device of the firmware dialog's list: a node or gateway the main window
// reported on some port, the ports it was seen on (with the kind of link and
// whether it is there now), and what the dialog keeps for it between
// validations: the package it was last validated against, the choice of
// components, the flags of a running update and the texts last reported.
// Copies travel with the library calls the dialog posts.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct FirmwareDevicePort {
  wxString port;
  // The link kind the node's device information gives on this port: 1 USB
  // serial, 2 through a gateway (radio), 3 and 4 Bluetooth; others show no
  // link icon.
  int connectionType = 0;
  // Seen on the port now, and the port is open.
  bool present = false;
};

// The user's (or the default) choice of one package component.
struct FirmwareComponentChoice {
  bool enabled = false;
  bool checked = false;
};

struct FirmwareDevice {
  // The texts a device shows, by index: the device's hardware, revision,
  // version and version details, firmware ID; the package's hardware,
  // revision, version and details, firmware ID, format; the component
  // table; the validation, transfer and reprogramming lines.
  static constexpr size_t kInfoTexts = 15;
  enum InfoText : size_t {
    kDeviceHardware = 0,
    kDeviceRevision = 1,
    kDeviceVersion = 2,
    kDeviceVersionDetails = 3,
    kDeviceFirmwareID = 4,
    kFileHardware = 5,
    kFileRevision = 6,
    kFileVersion = 7,
    kFileVersionDetails = 8,
    kFileFirmwareID = 9,
    kFormatVersion = 10,
    kComponentTable = 11,
    kValidateLine = 12,
    kUploadLine = 13,
    kReprogramLine = 14,
  };

  // The node by which the main window and the library name it on its port;
  // 0 for the record that stands for "no device".
  uint32_t nodeID = 0;
  // The node number the device reports (not 0), which orders the tree.
  uint32_t sortKey = 0;
  bool isGateway = false;
  wxString name;                          // short display name: the tree label
  wxString title;                         // long display name: the page title
  std::vector<FirmwareDevicePort> ports;  // in the order first seen
  wxString fileName;                      // the package last validated for it
  bool defaultMode = true;                // the user mode at its last report
  bool updating = false;
  bool notValidated = true;
  bool resetLocked = false;
  bool factoryReset = false;
  bool resetSucceeded = false;
  uint32_t lastInfoType = 0;
  uint32_t previousInfoType = 16;
  std::map<int, FirmwareComponentChoice> components;  // by component index
  std::array<wxString, kInfoTexts> infoTexts;
};

// The port through which the device is reached now: the last present direct
// link, else the first present radio link; a radio link never for a gateway
// seen in default mode. Empty when no port is present.
wxString GetDevicePort(const FirmwareDevice& device);
