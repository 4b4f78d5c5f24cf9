#pragma once
// Command group 5 (IOConfig): run-time commands for a node's digital I/O ports
// (force a trigger output, read an input, write an output) and the events with
// which a node reports a fired trigger.
//
// The group has no type byte: every message writes its own identity at the
// start of its payload (frame byte 2), in one of three forms told apart by
// the first byte:
//   0xFF            the node's "unsupported" answer
//   0x80 | common   a common (port-independent) message: common id, message id
//   port (0..0x7F)  a specific message: port, mode, message id, then fields

#include <cstdint>
#include <string>

#include "data/command/VelmoraCommand.h"
#include "data/config/IOModes.h"

namespace velmora {

// The message within a port mode; what it means depends on the mode.
enum class IOMessageID : uint32_t {
  Command = 0,  // the request/response pair of the mode (force, read, write)
  Event = 1,    // a trigger fired
};

// The message within a common function; no common message is defined.
enum class IOCommonMessageID : uint32_t {};

struct IOConfigCommand : GroupCommand<VelmoraCommandGroups::IOConfig> {
  // "modeID" and "messageID": every option set of the group holds them.
  static const po::options_description GetOptionDescription();
  // From the whole frame (length byte, group byte, the message's bytes).
  static CommandPtr Parse(const uint8_t* frame, uint32_t length);
  // From the container's text form.
  static CommandPtr Parse(const std::wstring& containerText);

protected:
  IOConfigCommand() = default;
  using GroupCommand::GroupCommand;
};

// A message about one port in one mode.
struct IOConfigSpecificCommand : IOConfigCommand {
  uint8_t ioID = 0;  // the port, from 0; 7 bits on the wire
  IOModeID modeID = IOModeID::ADC;
  IOMessageID messageID = IOMessageID::Command;

  uint8_t GetType() const override { return 0; }

protected:
  IOConfigSpecificCommand(const uint8_t& ioID, const IOModeID& modeID,
                          const IOMessageID& messageID);
  // Reads the three identity bytes; fewer throw.
  IOConfigSpecificCommand(const uint8_t* data, uint32_t length);
  explicit IOConfigSpecificCommand(const std::wstring& text);

  // The identity bytes; a message writes its fields behind them.
  void Encode(ByteWriter& out) const override;
  // " --modeID=.. --messageID=.. --ioID=..", without a class name.
  std::wstring ToString() const override;
  static const po::options_description GetOptionDescription();

  // A message's option list: this class's options, the identity in front of
  // the message's own keys in the text form.
  template <class D, class B>
  friend text::RecordText<D> command::MessageText();
};

// A message about a common I/O function. No message of this form is defined;
// the form exists on the wire and in text.
struct IOConfigCommonCommand : IOConfigCommand {
  IOCommonModeID commonID = IOCommonModeID::AdvGWSync;
  IOCommonMessageID messageID{};

  uint8_t GetType() const override { return 1; }

protected:
  IOConfigCommonCommand(const IOCommonModeID& commonID, const IOCommonMessageID& messageID);
  IOConfigCommonCommand(const uint8_t* data, uint32_t length);
  explicit IOConfigCommonCommand(const std::wstring& text);

  void Encode(ByteWriter& out) const override;
  // " --modeID=<commonID> --messageID=..": the common id travels as "modeID".
  std::wstring ToString() const override;
  static const po::options_description GetOptionDescription();
};

// A node's answer that it does not support an I/O command.
struct IOCommandUnsupportedResponse final : IOConfigCommand {
  IOCommandUnsupportedResponse(const uint8_t* /*data*/, uint32_t /*length*/) {}
  explicit IOCommandUnsupportedResponse(const std::wstring& /*text*/) {}
  uint8_t GetType() const override { return 255; }
  bool IsResponse() const override { return true; }
  std::wstring ToString() const override { return L"IOCommandUnsupportedResponse"; }
  void Encode(ByteWriter& out) const override { out.U8(0xFF); }
  static const po::options_description GetOptionDescription();
};

// Constructors from bytes and text of a specific message: the identity base
// first, then the message's own fields.
#define VM_IOCONFIG_FACES(Class, Response)                                                \
  static constexpr const char* kName = #Class;                                            \
  Class(const uint8_t* data, uint32_t length) : CommandFaces(data, length) {              \
    this->FromBytes(data, length);                                                        \
  }                                                                                       \
  explicit Class(const std::wstring& text) : CommandFaces(text) { this->FromText(text); } \
  bool IsResponse() const override { return Response; }                                   \
  static const ::velmora::text::RecordText<Class>& Text();                                \
  void Decode(::velmora::ByteReader& in);                                                 \
  void Encode(::velmora::ByteWriter& out) const override

struct IOConfigTriggerOutputForceRequest final
    : CommandFaces<IOConfigTriggerOutputForceRequest, IOConfigSpecificCommand> {
  bool forceState = false;  // true high, false low
  IOConfigTriggerOutputForceRequest(const uint8_t& ioID, bool forceState);
  VM_IOCONFIG_FACES(IOConfigTriggerOutputForceRequest, false);
};

struct IOConfigTriggerOutputForceResponse final
    : CommandFaces<IOConfigTriggerOutputForceResponse, IOConfigSpecificCommand> {
  uint32_t frameNumber = 0;  // the node's frame at which the output was set
  VM_IOCONFIG_FACES(IOConfigTriggerOutputForceResponse, true);
};

struct IOConfigTriggerOutputEvent final
    : CommandFaces<IOConfigTriggerOutputEvent, IOConfigSpecificCommand> {
  VM_IOCONFIG_FACES(IOConfigTriggerOutputEvent, true);
};

struct IOConfigTriggerInputEvent final
    : CommandFaces<IOConfigTriggerInputEvent, IOConfigSpecificCommand> {
  uint32_t frameNumber = 0;  // the node's frame at which the input fired
  float phaseShift = 0;      // seconds from the start of that frame
  VM_IOCONFIG_FACES(IOConfigTriggerInputEvent, true);
};

struct IOConfigInputReadRequest final
    : CommandFaces<IOConfigInputReadRequest, IOConfigSpecificCommand> {
  explicit IOConfigInputReadRequest(const uint8_t& ioID);
  VM_IOCONFIG_FACES(IOConfigInputReadRequest, false);
};

struct IOConfigInputReadResponse final
    : CommandFaces<IOConfigInputReadResponse, IOConfigSpecificCommand> {
  bool state = false;
  bool error = false;  // the input is in an error state (its byte is 0xFF)
  VM_IOCONFIG_FACES(IOConfigInputReadResponse, true);
};

struct IOConfigOutputWriteRequest final
    : CommandFaces<IOConfigOutputWriteRequest, IOConfigSpecificCommand> {
  bool state = false;
  IOConfigOutputWriteRequest(const uint8_t& ioID, bool state);
  VM_IOCONFIG_FACES(IOConfigOutputWriteRequest, false);
};

struct IOConfigOutputWriteResponse final
    : CommandFaces<IOConfigOutputWriteResponse, IOConfigSpecificCommand> {
  bool success = false;
  VM_IOCONFIG_FACES(IOConfigOutputWriteResponse, true);
};

#undef VM_IOCONFIG_FACES

}  // namespace velmora
