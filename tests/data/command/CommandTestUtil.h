#pragma once
// Helpers of the command message tests: hexadecimal frames, parsing a frame
// through the command container and writing a message back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Fields.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"

namespace velmora::test {

inline std::vector<uint8_t> Hex(const std::string& text) {
  return utils::fromHex(utils::str2wstr(text));
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(' ');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0x0F]);
  }
  return out;
}

// The frame written by a container holding `command`.
inline std::vector<uint8_t> Frame(std::shared_ptr<VelmoraCommand> command) {
  VelmoraCommands c(std::move(command));
  std::vector<uint8_t> out(VelmoraCommands::kMaxMessageSize, 0xAA);
  out.resize(c.GetBytes(out.data()));
  return out;
}

// Parses a frame given in hex through the container; each call hands the
// container its own exactly sized buffer.
inline VelmoraCommands ParseFrame(const std::string& hex) {
  const std::vector<uint8_t> bytes = Hex(hex);
  return VelmoraCommands(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

template <class T>
std::shared_ptr<T> As(const VelmoraCommands& c) {
  return std::dynamic_pointer_cast<T>(c.GetCommand());
}

// Payload bytes of a message given directly to its byte constructor.
template <class T, class... Extra>
T FromPayload(const std::string& hex, Extra... extra) {
  const std::vector<uint8_t> bytes = Hex(hex);
  return T(bytes.data(), static_cast<uint32_t>(bytes.size()), extra...);
}

}  // namespace velmora::test
