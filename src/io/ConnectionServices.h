#pragma once
// What the connections call of other subsystems: aborting a port's flash
// transfers when its link goes down (through a hook the flash transfer
// installs when it starts; until then there is nothing to abort), and
// handing a port's logging settings to its dead-reckoning output.
//
// The hook is process-wide, guarded by one leaf lock that is held only to
// copy it; the hook runs with no lock of this module held.

#include <functional>
#include <string>

namespace velmora {

struct LogWriterSettings;

class ConnectionServices {
public:
  using FlashRemoveAll = std::function<void(const std::wstring& port)>;

  // Installs (or, with an empty function, removes) the hook; returns the one
  // it replaces.
  static FlashRemoveAll SetFlashRemoveAll(FlashRemoveAll hook);

  // Aborts every flash download and upload of the port.
  static void RemoveFlashTransfers(const std::wstring& port);
  // Gives the port's dead-reckoning output the logging settings (true when
  // a step log was opened).
  static bool UpdatePdrLogging(const std::wstring& port, const LogWriterSettings& settings);
};

}  // namespace velmora
