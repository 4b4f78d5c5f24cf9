#include "data/command/VelmoraCommand.h"

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"

namespace velmora {

uint32_t VelmoraCommand::GetBytes(uint8_t* out) const {
  const std::vector<uint8_t> bytes = Encoded();
  if (!bytes.empty()) {
    std::memcpy(out, bytes.data(), bytes.size());
  }
  return static_cast<uint32_t>(bytes.size());
}

uint32_t VelmoraCommand::GetEncodedSize() const { return static_cast<uint32_t>(Encoded().size()); }

std::vector<uint8_t> VelmoraCommand::Encoded() const {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes, "VelmoraCommand");
  Encode(out);
  return bytes;
}

namespace command {

const char* ConstructorName(const char* className) {
  // One stable string per class for the lifetime of the process.
  static std::mutex mutex;
  static std::map<std::string, std::string> names;
  std::lock_guard<std::mutex> lock(mutex);
  auto [it, inserted] = names.try_emplace(className);
  if (inserted) {
    it->second = std::string("velmora::") + className + "::" + className;
  }
  return it->second.c_str();
}

text::ParsedText ParseMessageText(const std::wstring& text, const po::options_description& desc,
                                  const char* className) {
  return text::ParseRecord(text, desc, std::string(className) + " exception: ", -1, __FILE__,
                           __LINE__, ConstructorName(className));
}

void ThrowSize(const std::wstring& typeName, bool response, uint32_t length,
               const std::string& required) {
  throw std::runtime_error(utils::wstr2str(typeName) +
                           (response ? " response, unexpected size=" : " request, unexpected size=") +
                           std::to_string(length) + ", required size=" + required);
}

std::wstring ReadZeroTerminated(ByteReader& in) {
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
  out.U8(0);
}

void Log(int threshold, const char* function, const std::wstring& message) {
  if (debug::IsEnabled(threshold)) {
    debug::Write(threshold, __FILE__, __LINE__, function, message);
  }
}

}  // namespace command

// --- BoolValue --------------------------------------------------------------

BoolValue::BoolValue(const uint8_t* data, uint32_t length) {
  if (length == 0) {
    throw std::runtime_error("BoolValue unexpected size=" + std::to_string(length) +
                             ", required size=1");
  }
  ByteReader in(data, length, "BoolValue");
  result = in.U8() != 0;
}

BoolValue::BoolValue(const std::wstring& text) {
  const text::ParsedText parsed = command::ParseMessageText(text, Text().Description(), "BoolValue");
  Text().Read(parsed, *this);
}

const text::Fields<BoolValue>& BoolValue::Text() {
  static const text::Fields<BoolValue> f = [] {
    text::Fields<BoolValue> f("Allowed BoolValue options");
    f.Add<bool>("result", &BoolValue::result, false, "result 0=false or 1=true");
    return f;
  }();
  return f;
}

uint32_t BoolValue::GetBytes(uint8_t* out) const {
  out[0] = result ? 1 : 0;
  return 1;
}

std::wstring BoolValue::ToString() const {
  text::TextBuilder b;
  Text().Write(b, *this);
  return b.Str();
}

const po::options_description BoolValue::GetOptionDescription() { return Text().Description(); }

// --- group parsers ------------------------------------------------------------

ContainerText ReadContainerText(const std::wstring& text, const char* prefix,
                                const char* function) {
  const text::ParsedText parsed = text::ParseRecord(
      text, VelmoraCommands::GetOptionDescription(), prefix, 0, __FILE__, __LINE__, function);
  ContainerText c;
  c.group = parsed.Get<uint32_t>("group");
  c.type = parsed.Get<uint32_t>("type");
  c.response = parsed.Get<bool>("response");
  c.command = parsed.Get<std::wstring>("command");
  return c;
}

const CommandFactory* TypedGroup::Find(uint32_t type) const {
  for (const CommandFactory& f : types) {
    if (f.type == type) {
      return &f;
    }
  }
  return nullptr;
}

std::wstring TypedGroup::GetName(uint32_t type) const {
  const CommandFactory* f = Find(type);
  return f ? std::wstring(f->name) : std::wstring();
}

CommandPtr TypedGroup::Parse(const uint8_t* frame, uint32_t length) const {
  if (length < 3) {
    return nullptr;
  }
  ByteReader in(frame, length, function);
  const bool response = (in.PeekU8(1) & 0x20) != 0;
  const uint8_t type = in.PeekU8(2);
  const CommandFactory* f = Find(type);
  if (!f) {
    command::Log(0, function, utils::str2wstr(unknownText) + std::to_wstring(type));
    return nullptr;
  }
  const uint8_t* payload = frame + 3;
  const uint32_t payloadLength = length - 3;
  return response ? f->responseFromBytes(payload, payloadLength)
                  : f->requestFromBytes(payload, payloadLength);
}

CommandPtr TypedGroup::Parse(const std::wstring& containerText) const {
  const ContainerText c = ReadContainerText(containerText, textPrefix, function);
  if (c.group != static_cast<uint32_t>(group)) {
    return nullptr;
  }
  const uint8_t type = static_cast<uint8_t>(c.type & 0xFF);
  const CommandFactory* f = Find(type);
  if (!f) {
    command::Log(0, function, utils::str2wstr(unknownText) + std::to_wstring(type));
    return nullptr;
  }
  return c.response ? f->responseFromText(c.command) : f->requestFromText(c.command);
}

}  // namespace velmora
