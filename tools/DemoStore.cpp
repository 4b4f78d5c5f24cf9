// The settings store of the demo run: the demo node's link saved as an open
// serial port and as the port selected at the last close, so the program
// reopens and shows it at start-up. Other settings of the store stay.
//
// Usage: velmora_demo_store STORE_PATH LINK_PATH
#include <wx/config.h>
#include <wx/init.h>

#include <iostream>

#include "wx/VelmoraStudioConfig.h"
#include "wx/connection/ConnectionRules.h"
#include "wx/shell/PortStates.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmora_demo_store STORE_PATH LINK_PATH\n";
    return 2;
  }
  wxInitializer toolkit;
  if (!toolkit.IsOk()) return 1;
  const wxString link = wxString::FromUTF8(argv[2]);
  const auto store = VelmoraStudioConfig::OpenStoreFile(wxString::FromUTF8(argv[1]));
  VelmoraStudioConfig settings;
  settings.LoadFromConfig(*store, wxString(), false);
  settings.connections[link] = connection_rules::NewPortSettings(PortInfo{link, "", 0, 0});
  settings.portStates[link] = PortStates::kConnected;
  settings.lastSelectedPort = link;
  settings.SaveToConfig(*store, wxString());
  return store->Flush() ? 0 : 1;
}
