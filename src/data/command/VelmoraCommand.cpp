/*
 * Implements the machinery shared by the command messages: encoding, common size errors, the
 * one-byte result and the table-driven parsers. On the way in, a group's Parse finds the type's
 * CommandFactory and hands the payload or text to the request or response builder. On the way out,
 * GetBytes and GetEncodedSize both run the message's own Encode. Null means a frame too short,
 * another group or an unknown type, while a payload or text that a message rejects surfaces as an
 * exception.
 */
#include "data/command/VelmoraCommand.h"

#include <cstring>
#include <stdexcept>

#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"

namespace velmora {

uint32_t VelmoraCommand::GetBytes(uint8_t* out) const {
  const std::vector<uint8_t> bytes = Encoded();
  // An empty vector may return a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!bytes.empty()) {
    std::memcpy(out, bytes.data(), bytes.size());
  }
  return static_cast<uint32_t>(bytes.size());
}

// Runs a full encoding just to count, so the size matches a later GetBytes only if the message is
// not changed in between.
uint32_t VelmoraCommand::GetEncodedSize() const { return static_cast<uint32_t>(Encoded().size()); }

std::vector<uint8_t> VelmoraCommand::Encoded() const {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes, "VelmoraCommand");
  Encode(out);
  return bytes;
}

namespace command {

text::ParsedText ParseMessageText(const std::wstring& text, const po::options_description& desc,
                                  const char* className, std::source_location where) {
  return text::ParseRecord(text, desc, std::string(className) + " exception: ", -1, where);
}

void ThrowSize(const std::wstring& typeName, bool response, uint32_t length,
               const std::string& required) {
  // The required size is a string, so a caller can describe more than a single number. With length
  // 2 and required "4", a request reads "<name> request, unexpected size=2, required size=4".
  throw std::runtime_error(
      utils::wstr2str(typeName) +
      (response ? " response, unexpected size=" : " request, unexpected size=") +
      std::to_string(length) + ", required size=" + required);
}

void ThrowClassSize(const char* className, size_t length, size_t required) {
  throw std::runtime_error(std::string(className) + ", unexpected size=" + std::to_string(length) +
                           ", required size=" + std::to_string(required));
}

std::wstring ReadZeroTerminated(ByteReader& in) {
  // Bytes are gathered first and converted once, so a multi-byte UTF-8 character is never split.
  // From 41 42 00 43 this returns "AB" and leaves 43 for the next field; a missing terminator is
  // accepted.
  std::string bytes;
  while (!in.AtEnd()) {
    const uint8_t c = in.U8();
    if (c == 0) {
      break;
    }
    bytes.push_back(static_cast<char>(c));
  }
  return utils::str2wstr(bytes);
}

void WriteZeroTerminated(ByteWriter& out, const std::wstring& text) {
  const std::string utf8 = utils::wstr2str(text);
  out.Write(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  // Written even after an empty text, so that ReadZeroTerminated can find where the next field
  // starts.
  out.U8(0);
}

}  // namespace command

// --- BoolValue --------------------------------------------------------------

BoolValue::BoolValue(const uint8_t* data, uint32_t length) {
  // Only an empty payload is rejected; bytes after the first are ignored.
  if (length == 0) {
    throw std::runtime_error("BoolValue unexpected size=" + std::to_string(length) +
                             ", required size=1");
  }
  ByteReader in(data, length, "BoolValue");
  // A byte of 2 reads as true and is encoded again as 1, so the original byte is not kept.
  result = in.U8() != 0;
}

BoolValue::BoolValue(const std::wstring& text) {
  const text::ParsedText parsed =
      command::ParseMessageText(text, Text().Description(), "BoolValue");
  Text().Read(parsed, *this);
}

const text::RecordText<BoolValue>& BoolValue::Text() {
  // Built once on first use and shared by parsing, printing and the option list, which keeps their
  // keys the same.
  static const text::RecordText<BoolValue> f = [] {
    text::RecordText<BoolValue> f("Allowed BoolValue options");
    f.Add<bool>("result", &BoolValue::result, false, "result 0=false or 1=true");
    return f;
  }();
  return f;
}

uint32_t BoolValue::GetBytes(uint8_t* out) const {
  ByteWriter w(out, 1, "BoolValue");
  Encode(w);
  return 1;
}

void BoolValue::Encode(ByteWriter& out) const { out.U8(result ? 1 : 0); }

std::wstring BoolValue::ToString() const {
  // Starts without a class name because ValueCommand puts the message's own name in front.
  text::TextBuilder b;
  Text().Write(b, *this);
  return b.Str();
}

const po::options_description BoolValue::GetOptionDescription() { return Text().Description(); }

// --- group parsers ------------------------------------------------------------

ContainerText ReadContainerText(const std::wstring& text, const char* prefix,
                                std::source_location where) {
  const text::ParsedText parsed =
      text::ParseRecord(text, VelmoraCommands::GetOptionDescription(), prefix, 0, where);
  ContainerText c;
  c.group = parsed.Get<uint32_t>("group");
  c.type = parsed.Get<uint32_t>("type");
  c.response = parsed.Get<bool>("response");
  c.command = parsed.Get<std::wstring>("command");
  return c;
}

const CommandFactory* TypedGroup::Find(uint32_t type) const {
  // Compares the full 32-bit value, so a type above 255 matches nothing. The first match wins, and
  // the result points into the group's table.
  for (const CommandFactory& f : types) {
    if (f.type == type) {
      return &f;
    }
  }
  return nullptr;
}

std::wstring TypedGroup::GetName(uint32_t type) const {
  const CommandFactory* f = Find(type);
  // An unknown type and a type without a name both give an empty string.
  return f ? std::wstring(f->name) : std::wstring();
}

CommandPtr TypedGroup::Parse(const uint8_t* frame, uint32_t length,
                             std::source_location where) const {
  // Must come before the subtraction below: with length 2, the unsigned length - 3 would wrap to
  // 4294967295.
  if (length < 3) {
    return nullptr;
  }
  ByteReader in(frame, length, readerName);
  // Bit 0x20 of the second byte marks a response: 0x21 is a response, 0x01 a request. The group is
  // not checked here, so the caller must already have picked the right one.
  const bool response = (in.PeekU8(1) & 0x20) != 0;
  const uint8_t type = in.PeekU8(2);
  const CommandFactory* f = Find(type);
  if (!f) {
    // Widened so that the stream prints a number and not a character.
    VM_LOG_AT(where, 0, unknownText << static_cast<uint32_t>(type));
    return nullptr;
  }
  const uint8_t* payload = frame + 3;
  // A bare three-byte frame gives 0, which the empty messages accept and BoolValue rejects by
  // throwing.
  const uint32_t payloadLength = length - 3;
  return response ? f->responseFromBytes(payload, payloadLength)
                  : f->requestFromBytes(payload, payloadLength);
}

CommandPtr TypedGroup::Parse(const std::wstring& containerText, std::source_location where) const {
  const ContainerText c = ReadContainerText(containerText, textPrefix, where);
  // Another group's text is no error here, so this returns null without logging, unlike an unknown
  // type.
  if (c.group != static_cast<uint32_t>(group)) {
    return nullptr;
  }
  // Keeps the low byte, as wide as the type in a frame: 266 (0x10A) becomes 10.
  const uint8_t type = static_cast<uint8_t>(c.type & 0xFF);
  const CommandFactory* f = Find(type);
  if (!f) {
    VM_LOG_AT(where, 0, unknownText << static_cast<uint32_t>(type));
    return nullptr;
  }
  return c.response ? f->responseFromText(c.command) : f->requestFromText(c.command);
}

}  // namespace velmora
