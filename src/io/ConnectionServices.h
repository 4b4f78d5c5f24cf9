#pragma once
// What the connections call of other subsystems: handing a port's logging
// settings to its dead-reckoning output. (A link's disconnect aborts the
// port's flash transfers through FlashAPI directly.)

#include <string>

namespace velmora {

struct LogWriterSettings;

class ConnectionServices {
public:
  // Gives the port's dead-reckoning output the logging settings (true when
  // a step log was opened).
  static bool UpdatePdrLogging(const std::wstring& port, const LogWriterSettings& settings);
};

}  // namespace velmora
