#pragma once
// Settings of a serial or USB link.

#include <cstdint>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora {

enum class FlowControl : uint32_t { None = 0, Hardware = 1 };

// The serial frame version to write; None lets the link follow the version
// last received from the port.
enum class ProtocolVersion : int32_t { None = -1, V3 = 3, V4 = 4 };

struct SerialSettings {
  SerialSettings() = default;
  SerialSettings(const std::wstring& device, uint32_t baudrate, FlowControl flowControl,
                 const std::wstring& deviceName, ProtocolVersion forcedProtocolVersion);
  // Flow control other than 0 or 1 becomes 1; a forced protocol version other
  // than -1 is clamped to 3..4.
  explicit SerialSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  std::wstring device;  // the port, which is the connection's name
  uint32_t baudrate = 460800;
  FlowControl flowControl = FlowControl::Hardware;
  std::wstring deviceName;  // the port's description in the port list
  ProtocolVersion forcedProtocolVersion = ProtocolVersion::None;
};

}  // namespace velmora
