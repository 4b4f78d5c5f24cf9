#include "data/VelmoraCommands.h"

#include <cstring>
#include <stdexcept>

#include "data/TextForm.h"
#include "data/Utils.h"
#include "data/command/FlashCommands.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/RemoteIOCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The parsers of the known groups; a group is added by adding its row.
struct GroupParser {
  VelmoraCommandGroups group;
  CommandPtr (*fromBytes)(const uint8_t*, uint32_t);
  CommandPtr (*fromText)(const std::wstring&);
};

const GroupParser kGroupParsers[] = {
    {VelmoraCommandGroups::Service, &ServiceCommand::Parse, &ServiceCommand::Parse},
    {VelmoraCommandGroups::Flash, &FlashCommand::Parse, &FlashCommand::Parse},
    {VelmoraCommandGroups::Logging, &LoggingCommand::Parse, &LoggingCommand::Parse},
    {VelmoraCommandGroups::RemoteIO, &RemoteIOCommand::Parse, &RemoteIOCommand::Parse},
    {VelmoraCommandGroups::IOConfig, &IOConfigCommand::Parse, &IOConfigCommand::Parse},
    {VelmoraCommandGroups::Scheduler, &SchedulerCommand::Parse, &SchedulerCommand::Parse},
};

const GroupParser* FindGroup(uint32_t group) {
  for (const GroupParser& p : kGroupParsers) {
    if (static_cast<uint32_t>(p.group) == group) {
      return &p;
    }
  }
  return nullptr;
}

// Groups 5 and 6 write their own identity from byte 2; the others have a type byte.
uint32_t HeaderSize(VelmoraCommandGroups group) {
  return group == VelmoraCommandGroups::IOConfig || group == VelmoraCommandGroups::Scheduler ? 2
                                                                                             : 3;
}

}  // namespace

VelmoraCommands::VelmoraCommands(const uint8_t* data, uint32_t length) {
  if (length < 3) {
    VM_LOG(0, "packet too short=" << length << ", skipping");
    throw std::runtime_error("VelmoraCommands: packet too short");
  }
  ByteReader in(data, length, "VelmoraCommands");
  const uint8_t lengthByte = in.PeekU8(0);
  if (lengthByte != 0 && lengthByte != length) {
    VM_LOG(-1, "size mismatch: qdpLength=" << lengthByte << ", packetSize=" << length);
  }
  const uint32_t group = in.PeekU8(1) & 0x1F;
  const GroupParser* parser = FindGroup(group);
  if (!parser) {
    VM_LOG(0, "unknown command group=" << group);
    return;
  }
  command_ = parser->fromBytes(data, length);
}

VelmoraCommands::VelmoraCommands(const std::wstring& text) {
  static constexpr const char* kPrefix = "VelmoraCommands exception: ";
  const text::ParsedText parsed = text::ParseRecord(text, GetOptionDescription(), kPrefix, 0);
  const uint32_t group = parsed.Get<uint32_t>("group");
  const GroupParser* parser = FindGroup(group);
  if (!parser) {
    VM_LOG(0, "unknown command group=" << group);
    return;
  }
  text::WrapErrors([&] { command_ = parser->fromText(text); }, kPrefix, 0);
}

VelmoraCommands::VelmoraCommands(std::shared_ptr<VelmoraCommand> command)
    : command_(std::move(command)) {}

uint32_t VelmoraCommands::GetEncodedSize() const {
  if (!command_) {
    return 0;
  }
  try {
    return HeaderSize(command_->GetGroup()) + command_->GetEncodedSize();
  } catch (const std::exception&) {
    return 0;  // the message refuses to be written (see GetBytes)
  }
}

uint32_t VelmoraCommands::GetBytes(uint8_t* out) const {
  if (!command_) {
    return 0;
  }
  const VelmoraCommandGroups group = command_->GetGroup();
  std::vector<uint8_t> payload;
  try {
    payload = command_->Encoded();
  } catch (const std::exception& e) {
    // A message whose fields cannot be written as they stand (a record too
    // long for its length field) is not sent at all.
    VM_LOG(0, "command not written: " << e);
    return 0;
  }
  const uint32_t header = HeaderSize(group);
  const size_t total = header + payload.size();
  if (total > kMaxMessageSize) {
    VM_LOG(0, "command too long=" << total << ", max size=" << kMaxMessageSize);
    return 0;
  }
  ByteWriter w(out, total, "VelmoraCommands");
  w.U8(total <= 255 ? static_cast<uint8_t>(total) : 0);
  w.U8(static_cast<uint8_t>((static_cast<uint8_t>(group) & 0x1F) |
                            (command_->IsResponse() ? 0xE0 : 0xC0)));
  if (header == 3) {
    w.U8(command_->GetType());
  }
  w.Write(payload);
  return static_cast<uint32_t>(total);
}

VelmoraCommandGroups VelmoraCommands::GetGroup() const {
  return command_ ? command_->GetGroup() : VelmoraCommandGroups::None;
}

uint32_t VelmoraCommands::GetType() const { return command_ ? command_->GetType() : 255; }

bool VelmoraCommands::GetIsResponse() const { return command_ ? command_->IsResponse() : false; }

const std::wstring VelmoraCommands::ToString() const {
  text::TextBuilder b(L"VelmoraCommands");
  b.Add("group", static_cast<uint32_t>(GetGroup()));
  b.Add("type", GetType());
  b.Add("response", GetIsResponse());
  b.AddNested("command", command_ ? command_->ToString() : std::wstring());
  return b.Str();
}

const boost::program_options::options_description VelmoraCommands::GetOptionDescription() {
  text::OptionSet set("Allowed VelmoraCommands options");
  set.Add<uint32_t>(
      "group", 255,
      "The command group (Service=1, Flash=2, Logging=3, RemoteIO=4, IOCOnfig=5, Scheduler=6)");
  set.Add<uint32_t>("type", 255, "The command type, depends on 'group'");
  set.Add<bool>("response", false, "Command is a request or response");
  set.Add("command", L"", "The command description, surround its options with \"quotes\"");
  return set.Description();
}

}  // namespace velmora
