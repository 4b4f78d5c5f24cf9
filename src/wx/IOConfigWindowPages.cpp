// IOConfigWindow: the disabled and analog mode pages, and the display-only
// common and capabilities pages.
#include <wx/checkbox.h>

#include "data/config/IOConfigSettings.h"
#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/IOConfigWindow.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudio.h"
#include "wx/ioconfig/IOConfigLayout.h"

namespace io_layout = io_config_layout;

// Either converter is enough: a port with capADC false and capDAC true passes. With neither, the
// user is warned and false is returned.
bool IOConfigWindow::LoadIOModeAnalog() {
  const velmora::IOCapabilityDescriptor capability =
      IOPortCapability(SelectedCapabilities(), IOPortIoID(GetSelectedPortLabel()));
  const bool usable = capability.capADC || capability.capDAC;
  if (!usable) ShowInfoMessage(kIOModeNotSupported, wxICON_WARNING);
  return usable;
}

// Builds a configuration with a single descriptor, for the selected port. Null means the port
// label yields no addressable ID, so a caller must test the result before using it.
std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeDisabled() {
  const std::optional<uint8_t> ioID = IOAddressablePort(GetSelectedPortLabel());
  if (!ioID) return nullptr;
  auto settings = std::make_shared<velmora::IOConfiguration>();
  settings->ioConfigs.push_back(
      std::make_shared<velmora::IOConfigurationDescriptorSpecific>(*ioID));
  return settings;
}

std::shared_ptr<velmora::IOConfiguration> IOConfigWindow::GetIOModeAnalog() {
  // The analog page carries no settings: there is nothing to send.
  return nullptr;
}

bool IOConfigWindow::LoadIOCommon() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* select6v6 = look.Find<wxCheckBox>(io_layout::kCommon5Over6v6);
  if (!look.Complete("LoadIOCommon")) return false;
  const auto sync = IOFirstGatewaySync(SelectedConfiguration());
  // sync is tested before it is dereferenced: without a sync entry the box is cleared instead of
  // keeping its old state, and the method returns false.
  select6v6->SetValue(sync && sync->select6v6Over5v);
  return sync.has_value();
}

bool IOConfigWindow::LoadCapabilities() {
  ControlLookup look(this, "IOConfigDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  std::vector<wxCheckBox*> boxes;
  for (const XrcControl& box : io_layout::kCapabilityBoxes)
    boxes.push_back(look.Find<wxCheckBox>(box));
  if (!look.Complete("LoadCapabilities")) return false;

  const long ioID = IOPortIoID(GetSelectedPortLabel());
  const IOCapabilityDescriptors& held = SelectedCapabilities();
  // Port and node are copied into the closure because it runs later from the event loop, when the
  // selection may have moved on.
  if (!IOHasPortCapability(held, ioID)) {
    // Asked for once per load, after this handler: the node's answer comes
    // back through ConfigUpdate.
    CallAfter([this, port = wxString(frame_->GetSelectedPort()), node = GetSelectedNodeID()] {
      if (auto& sensor = frame_->GetSensorConfigDialog()) sensor->RequestIOCapability(port, node);
    });
  }
  const velmora::IOCapabilityDescriptor capability = IOPortCapability(held, ioID);
  const auto& flags = velmora::IOCapabilityDescriptor::Flags();
  // Box i shows flag i, so kCapabilityBoxes must follow the order of Flags() and hold at least as
  // many entries.
  for (size_t i = 0; i < flags.size(); ++i) boxes[i]->SetValue(capability.*(flags[i].member));
  // A completed fill returns false as well, so the result does not tell it apart from missing
  // boxes.
  return false;
}
