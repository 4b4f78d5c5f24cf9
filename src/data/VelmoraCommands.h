#pragma once
// The envelope of one node command message: on the wire a length byte, a
// group byte, (for groups 1 to 4) a type byte and the command's own bytes; in
// the library a value sharing one immutable typed command; and a text form.

#include <cstdint>
#include <memory>
#include <string>

#include "data/TextFwd.h"

#include "data/command/VelmoraCommand.h"

namespace velmora {

struct VelmoraCommands {
  // The receive buffer of a node connection: a message that does not fit is
  // refused by GetBytes.
  static constexpr uint32_t kMaxMessageSize = 2048;

  VelmoraCommands() = default;
  // A received message from its length byte on. Throws std::runtime_error for
  // fewer than 3 bytes; errors of the group parsers pass unchanged.
  VelmoraCommands(const uint8_t* data, uint32_t length);
  // The text form; option and group parser errors are rethrown as
  // "VelmoraCommands exception: <reason>".
  explicit VelmoraCommands(const std::wstring& text);
  explicit VelmoraCommands(std::shared_ptr<VelmoraCommand> command);

  // Writes the wire form and returns its length; 0 for an empty container, for
  // a message longer than kMaxMessageSize and for a message that refuses to be
  // written (nothing is written then; the last two are logged).
  uint32_t GetBytes(uint8_t* out) const;
  // The length GetBytes would write (0 when empty).
  uint32_t GetEncodedSize() const;
  VelmoraCommandGroups GetGroup() const;
  uint32_t GetType() const;
  bool GetIsResponse() const;
  const std::shared_ptr<VelmoraCommand> GetCommand() const { return command_; }
  const std::wstring ToString() const;

  static const boost::program_options::options_description GetOptionDescription();

private:
  std::shared_ptr<VelmoraCommand> command_;
};

}  // namespace velmora
