/*
 * Converts the pin commands and their answers between payload bytes, text and structs. The table
 * and the group pick the struct for a command number, as GetName and both Parse calls need it.
 * Payload sizes here are fixed, so the Decode methods call RequireExactly before they read a byte
 * and refuse longer payloads as well as shorter ones. Pin modes are packed at two bits each, pin
 * levels at one bit each.
 */
#include "data/command/RemoteIOCommands.h"

namespace velmora {

namespace {

const CommandFactory kRemoteIOTypes[] = {
    Factory<RemoteIOportRequest, RemoteIOportResponse>(RemoteIOport, L"RemoteIOport"),
    Factory<RemoteIOsetRequest, RemoteIOsetResponse>(RemoteIOset, L"RemoteIOset"),
    Factory<RemoteIOgetRequest, RemoteIOgetResponse>(RemoteIOget, L"RemoteIOget"),
    Factory<RemoteIOgetADCRequest, RemoteIOgetADCResponse>(RemoteIOgetADC, L"RemoteIOgetADC"),
};

const TypedGroup kRemoteIOGroup{
    VelmoraCommandGroups::RemoteIO, "velmora::RemoteIOCommand::Parse",
    "unknown remoteIO command, type=", "RemoteIOCommand::Parse exception: ", kRemoteIOTypes};

// Eight pins at two bits fill the two payload bytes. Encode relies on this bound: index 8 would
// already address packed[2], past the end of its array.
constexpr size_t kPins = 8;

void RequireExactly(const ByteReader& in, RemoteIOCommands type, bool response, uint32_t size) {
  // Compares the whole payload, not what is left to read. The command name is looked up only for
  // the error text.
  if (in.Size() != size) {
    command::ThrowSize(RemoteIOCommand::GetName(type), response, static_cast<uint32_t>(in.Size()),
                       std::to_string(size));
  }
}

const char* kPinsHelp = "setting of 8 pins as one byte";

}  // namespace

std::wstring RemoteIOCommand::GetName(uint32_t type) { return kRemoteIOGroup.GetName(type); }
CommandPtr RemoteIOCommand::Parse(const uint8_t* frame, uint32_t length) {
  return kRemoteIOGroup.Parse(frame, length);
}
CommandPtr RemoteIOCommand::Parse(const std::wstring& containerText) {
  return kRemoteIOGroup.Parse(containerText);
}

const text::Fields<RemoteIOportRequest>& RemoteIOportRequest::Text() {
  using R = RemoteIOportRequest;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.AddCustom(
        [](text::OptionSet& o) {
          o.AddNumberList<int32_t>("setting",
                                   "max 8 settings type 0:keep, 1:output, 2:input, 3:ADC");
        },
        [](const text::ParsedText& p, R& r) {
          for (int32_t s : p.NumberList<int32_t>("setting")) r.setting.push_back(s);
        },
        [](text::TextBuilder& b, const R& r) {
          for (int32_t s : r.setting) b.Add("setting", s);
        });
    return f;
  }();
  return f;
}

void RemoteIOportRequest::Decode(ByteReader& in) {
  RequireExactly(in, RemoteIOport, false, 2);
  for (size_t byte = 0; byte < 2; ++byte) {
    const uint8_t packed = in.U8();
    for (size_t pin = 0; pin < 4; ++pin) {
      // The lowest bits hold the first pin of a byte: 0x39 is 00 11 10 01 in binary and yields 1,
      // 2, 3, 0 for pins 0 to 3. The second byte adds pins 4 to 7 behind them.
      setting.push_back((packed >> (2 * pin)) & 0x03);
    }
  }
}

void RemoteIOportRequest::Encode(ByteWriter& out) const {
  // Starts at zero, so pins missing from a short list are sent as 0 (keep).
  uint8_t packed[2] = {0, 0};
  for (size_t i = 0; i < setting.size() && i < kPins; ++i) {
    // Entry i goes to byte i / 4 at bit 2 * (i % 4): the settings 1, 2, 3 give 1 + 8 + 48 = 0x39,
    // and entry 5 lands in the second byte at bits 2 and 3.
    packed[i / 4] |= static_cast<uint8_t>((setting[i] & 0x03) << (2 * (i % 4)));
  }
  out.Write(packed, 2);
}

const text::Fields<RemoteIOsetRequest>& RemoteIOsetRequest::Text() {
  using R = RemoteIOsetRequest;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.Add<uint32_t>("setting", &R::setting, 0, kPinsHelp);
    return f;
  }();
  return f;
}
void RemoteIOsetRequest::Decode(ByteReader& in) {
  RequireExactly(in, RemoteIOset, false, 1);
  setting = in.U8();
}
void RemoteIOsetRequest::Encode(ByteWriter& out) const { out.U8(setting); }

const text::Fields<RemoteIOgetResponse>& RemoteIOgetResponse::Text() {
  using R = RemoteIOgetResponse;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.Add<uint32_t>("setting", &R::setting, 0, kPinsHelp);
    return f;
  }();
  return f;
}
void RemoteIOgetResponse::Decode(ByteReader& in) {
  RequireExactly(in, RemoteIOget, true, 1);
  setting = in.U8();
}
void RemoteIOgetResponse::Encode(ByteWriter& out) const { out.U8(setting); }

const text::Fields<RemoteIOgetADCResponse>& RemoteIOgetADCResponse::Text() {
  using R = RemoteIOgetADCResponse;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.Add<int32_t>("value", &R::value, 0, "ADC value");
    return f;
  }();
  return f;
}
void RemoteIOgetADCResponse::Decode(ByteReader& in) {
  RequireExactly(in, RemoteIOgetADC, true, 2);
  // Read as signed 16 bits, so a payload of FF FF is -1 and not 65535.
  value = in.S16();
}
void RemoteIOgetADCResponse::Encode(ByteWriter& out) const { out.S16(value); }

}  // namespace velmora
