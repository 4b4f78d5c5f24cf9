/*
 * Converts the service group's messages between payload bytes, text form and objects. Parsing goes
 * through kServiceGroup, which looks a type number up in kServiceTypes and uses that row's makers
 * for requests and responses, from bytes or from text. Simple messages pair a Text() table of
 * option keys with Decode and Encode, which have to agree on field order and width. The two status
 * types share one request and one response class, so those carry their type number in the object
 * and pick the byte layout, text keys and scaling factors from it at run time.
 */
#include "data/command/ServiceCommands.h"

#include <ctime>
#include <stdexcept>

#include "data/StatusFactors.h"
#include "data/TransformSample.h"
#include "data/Utils.h"

namespace velmora {

namespace {

// The status classes need the type number as a third constructor argument, because one class
// answers for two types; these two helpers pass it on.
CommandPtr StatusRequestFromBytes(const uint8_t* data, uint32_t length, ServiceCommands type) {
  return std::make_shared<ServiceStatusRequest>(data, length, type);
}
CommandPtr StatusResponseFromBytes(const uint8_t* data, uint32_t length, ServiceCommands type) {
  return std::make_shared<ServiceStatusResponse>(data, length, type);
}

// Type is a template parameter, not a function argument, so the four lambdas can use it without
// capturing anything.
template <ServiceCommands Type>
constexpr CommandFactory StatusFactory(const wchar_t* name) {
  return {Type,
          name,
          [](const uint8_t* d, uint32_t n) { return StatusRequestFromBytes(d, n, Type); },
          [](const uint8_t* d, uint32_t n) { return StatusResponseFromBytes(d, n, Type); },
          [](const std::wstring& t) -> CommandPtr {
            return std::make_shared<ServiceStatusRequest>(t, Type);
          },
          [](const std::wstring& t) -> CommandPtr {
            return std::make_shared<ServiceStatusResponse>(t, Type);
          }};
}

// One row per type number: the number, the name and the makers of request and response. The two
// StatusFactory rows build the same pair of classes and differ in the type handed to them, which
// later selects the status layout.
const CommandFactory kServiceTypes[] = {
    Factory<ServiceSetRTCRequest, ServiceSetRTCResponse>(ServiceSetRTC, L"ServiceSetRTC"),
    Factory<ServiceGetRTCRequest, ServiceGetRTCResponse>(ServiceGetRTC, L"ServiceGetRTC"),
    Factory<ServiceGetUptimeRequest, ServiceGetUptimeResponse>(ServiceGetUptime,
                                                               L"ServiceGetUptime"),
    Factory<ServiceStoreConfigRequest, ServiceStoreConfigResponse>(ServiceStoreConfig,
                                                                   L"ServiceStoreConfig"),
    Factory<ServiceRestoreConfigRequest, ServiceRestoreConfigResponse>(ServiceRestoreConfig,
                                                                       L"ServiceRestoreConfig"),
    Factory<ServiceSendEventRequest, ServiceSendEventResponse>(ServiceSendEvent,
                                                               L"ServiceSendEvent"),
    Factory<ServiceRadioRequest, ServiceRadioResponse>(ServiceRadio, L"ServiceRadio"),
    StatusFactory<ServiceStatus>(L"ServiceStatus"),
    Factory<ServicePowerDownRequest, ServicePowerDownResponse>(ServicePowerDown,
                                                               L"ServicePowerDown"),
    Factory<ServiceRebootRequest, ServiceRebootResponse>(ServiceReboot, L"ServiceReboot"),
    Factory<ServiceSetOperatingModeRequest, ServiceSetOperatingModeResponse>(
        ServiceSetOperatingMode, L"ServiceSetOperatingMode"),
    Factory<ServiceGetOperatingModeRequest, ServiceGetOperatingModeResponse>(
        ServiceGetOperatingMode, L"ServiceGetOperatingMode"),
    Factory<ServiceGetOperatingModeLevelsRequest, ServiceGetOperatingModeLevelsResponse>(
        ServiceGetOperatingModeLevels, L"ServiceGetOperatingModeLevels"),
    Factory<ServiceSetTimeZoneRequest, ServiceSetTimeZoneResponse>(ServiceSetTimeZone,
                                                                   L"ServiceSetTimeZone"),
    StatusFactory<ServiceStatusMeasurementID>(L""),
};

// Built from kServiceTypes, so it has to stay below that table: objects in one source file are
// initialised in the order they are defined.
const TypedGroup kServiceGroup{
    VelmoraCommandGroups::Service, "velmora::ServiceCommand::Parse",
    "unknown service command, type=", "ServiceCommand::Parse exception: ", kServiceTypes};

// Cut to 32 bits to fit the four-byte timestamp field, which as an unsigned count of Unix seconds
// lasts until 2106.
uint32_t Now() { return static_cast<uint32_t>(std::time(nullptr)); }

// Shared by the three messages that carry operating modes. The values are not enforced when
// decoding: a mode byte of 7 is kept as 7 and written back as 7.
const char* kModeHelp = "operating mode: 0=active, 1=standby, 2=sleep, 3=deepsleep";

}  // namespace

std::wstring ServiceCommand::GetName(uint32_t type) { return kServiceGroup.GetName(type); }
CommandPtr ServiceCommand::Parse(const uint8_t* frame, uint32_t length) {
  return kServiceGroup.Parse(frame, length);
}
CommandPtr ServiceCommand::Parse(const std::wstring& containerText) {
  return kServiceGroup.Parse(containerText);
}

// --- RTCValue ---------------------------------------------------------------

RTCValue::RTCValue() : timestamp(Now()) {}

RTCValue::RTCValue(const uint8_t* data, uint32_t length) {
  // The size must match exactly, so a longer payload is refused too, unlike the one-byte messages
  // below, which ignore extra bytes.
  if (length != 4) {
    throw std::runtime_error("RTCValue unexpected size=" + std::to_string(length) +
                             ", required size=4");
  }
  ByteReader in(data, length, "RTCValue");
  timestamp = in.U32();
}

RTCValue::RTCValue(const std::wstring& text) {
  const text::ParsedText parsed =
      command::ParseMessageText(text, GetOptionDescription(), "RTCValue");
  timestamp = parsed.Get<uint32_t>("timestamp");
  // In text, 0 stands for the current time, so a timestamp of 0 cannot be given this way. Four
  // zero bytes read by the constructor above do stay 0.
  if (timestamp == 0) {
    timestamp = Now();
  }
}

// The caller provides room for at least 4 bytes; the size is fixed, whatever the value.
uint32_t RTCValue::GetBytes(uint8_t* out) const {
  ByteWriter w(out, 4, "RTCValue");
  Encode(w);
  return 4;
}

void RTCValue::Encode(ByteWriter& out) const { out.U32(timestamp); }

std::wstring RTCValue::ToString() const {
  return text::TextBuilder().Add("timestamp", timestamp).Str();
}

const po::options_description RTCValue::GetOptionDescription() {
  text::OptionSet set("Allowed RTCValue options");
  set.Add<uint32_t>("timestamp", 0, "Unix timestamp in seconds, 0 to use current time");
  return set.Description();
}

// --- ServiceSendEventRequest --------------------------------------------------

const text::RecordText<ServiceSendEventRequest>& ServiceSendEventRequest::Text() {
  using R = ServiceSendEventRequest;
  // Built once, on the first call, and then shared by later calls; the inner f is the one being
  // filled and is returned into the static. The other Text() functions work the same way.
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    // The text keys are read as 32-bit numbers, but the wire has one byte each for sampler and
    // event and two signed bytes for each parameter.
    f.Add<uint32_t>("sampler", &R::sampler, 0, "bit number of sampler to send event to");
    f.Add<uint32_t>("event", &R::event, 0, "event number to send");
    f.Add<int32_t>("param1", &R::param1, 0, "event specific param 1");
    f.Add<int32_t>("param2", &R::param2, 0, "event specific param 2");
    return f;
  }();
  return f;
}

void ServiceSendEventRequest::Decode(ByteReader& in) {
  // 6 is the sum of the fields: 1 + 1 + 2 + 2. Checking before the first read lets the error name
  // the message and its size; bytes beyond the sixth are left unread.
  if (in.Remaining() < 6) {
    command::ThrowSize(GetName(ServiceSendEvent), false, in.Size(), "6");
  }
  sampler = in.U8();
  event = in.U8();
  param1 = in.S16();
  param2 = in.S16();
}

// Must write the fields in the order and widths Decode reads them, 6 bytes in total.
void ServiceSendEventRequest::Encode(ByteWriter& out) const {
  out.U8(sampler);
  out.U8(event);
  out.S16(param1);
  out.S16(param2);
}

// --- one-byte messages ----------------------------------------------------------

namespace {
// A single byte that must be present; further bytes are ignored.
uint8_t ReadOneByte(ByteReader& in, ServiceCommands type, bool response) {
  // The type and direction serve the error text alone; they do not affect how the byte is read.
  if (in.Remaining() < 1) {
    command::ThrowSize(ServiceCommand::GetName(type), response, in.Size(), "1");
  }
  return in.U8();
}
}  // namespace

const text::RecordText<ServiceRadioRequest>& ServiceRadioRequest::Text() {
  using R = ServiceRadioRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    // The sense is inverted against an ordinary switch: 1 turns the radio off and 0 turns it on,
    // so the default of 0 means on.
    f.Add<uint32_t>("setting", &R::setting, 0, "setting for turning radio, off=1, on=0");
    return f;
  }();
  return f;
}
void ServiceRadioRequest::Decode(ByteReader& in) { setting = ReadOneByte(in, ServiceRadio, false); }
void ServiceRadioRequest::Encode(ByteWriter& out) const { out.U8(setting); }

const text::RecordText<ServiceSetOperatingModeRequest>& ServiceSetOperatingModeRequest::Text() {
  using R = ServiceSetOperatingModeRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<uint32_t>("operatingMode", &R::operatingMode, 0, kModeHelp);
    return f;
  }();
  return f;
}
void ServiceSetOperatingModeRequest::Decode(ByteReader& in) {
  operatingMode = ReadOneByte(in, ServiceSetOperatingMode, false);
}
void ServiceSetOperatingModeRequest::Encode(ByteWriter& out) const { out.U8(operatingMode); }

const text::RecordText<ServiceGetOperatingModeResponse>& ServiceGetOperatingModeResponse::Text() {
  using R = ServiceGetOperatingModeResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<uint32_t>("operatingMode", &R::operatingMode, 0, kModeHelp);
    return f;
  }();
  return f;
}
void ServiceGetOperatingModeResponse::Decode(ByteReader& in) {
  // The last argument marks this as a response, so a size error reports the right direction.
  operatingMode = ReadOneByte(in, ServiceGetOperatingMode, true);
}
void ServiceGetOperatingModeResponse::Encode(ByteWriter& out) const { out.U8(operatingMode); }

// --- ServiceGetOperatingModeLevelsResponse -----------------------------------------

const text::RecordText<ServiceGetOperatingModeLevelsResponse>&
ServiceGetOperatingModeLevelsResponse::Text() {
  using R = ServiceGetOperatingModeLevelsResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    // The mode is a repeatable key, which a plain Add of one field cannot express. The three
    // lambdas declare the option, read the list into the record and write it back, keeping the
    // order of the modes.
    f.AddCustom([](text::OptionSet& o) { o.AddNumberList<uint32_t>("operatingMode", kModeHelp); },
                [](const text::ParsedText& p, R& r) {
                  for (uint32_t mode : p.NumberList<uint32_t>("operatingMode")) {
                    // Keeps the low 8 bits, as the wire has one byte per mode: 3 stays 3, while
                    // 256 would become 0.
                    r.operatingModes.push_back(static_cast<uint8_t>(mode));
                  }
                },
                [](text::TextBuilder& b, const R& r) {
                  for (uint8_t mode : r.operatingModes) {
                    b.Add("operatingMode", static_cast<uint32_t>(mode));
                  }
                });
    return f;
  }();
  return f;
}
// The payload has no count byte: each remaining byte is one mode. An empty payload is therefore
// accepted and gives an empty list.
void ServiceGetOperatingModeLevelsResponse::Decode(ByteReader& in) { operatingModes = in.Rest(); }
void ServiceGetOperatingModeLevelsResponse::Encode(ByteWriter& out) const {
  out.Write(operatingModes);
}

// --- ServiceSetTimeZoneRequest ------------------------------------------------------

const text::RecordText<ServiceSetTimeZoneRequest>& ServiceSetTimeZoneRequest::Text() {
  using R = ServiceSetTimeZoneRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.AddText("timezone", &R::timezone, L"", "timezone");
    return f;
  }();
  return f;
}
// Reading and writing use a matching pair of helpers, so the zero byte that ends the string is
// dealt with there; change them together.
void ServiceSetTimeZoneRequest::Decode(ByteReader& in) {
  timezone = command::ReadZeroTerminated(in);
}
void ServiceSetTimeZoneRequest::Encode(ByteWriter& out) const {
  command::WriteZeroTerminated(out, timezone);
}

// --- status -----------------------------------------------------------------------

namespace {

// Returns the type it checked so that constructors can call it in their initialiser lists; a wrong
// type then throws before the constructor body runs. The class name goes into the error text.
ServiceCommands CheckStatusType(ServiceCommands type, const char* className) {
  if (type != ServiceStatus && type != ServiceStatusMeasurementID) {
    throw std::runtime_error(std::string(className) +
                             " invalid type: " + std::to_string(static_cast<uint32_t>(type)));
  }
  return type;
}

// Text keys of the legacy layout (status keys 0, 2, 4) and of the
// measurement-ID layout (keys 0 to 6; key 7 has no text key).
struct StatusKey {
  // Key of the entry in the response's status map.
  int32_t key;
  const char* name;
};
// The order matters twice: it is the byte order Encode writes, and the position, not the key,
// selects the scaling factor. External input has key 4 but is the third byte and uses factors[2].
constexpr StatusKey kLegacyKeys[] = {{0, "bat"}, {2, "temp"}, {4, "extIn"}};
// Here the key itself selects the factor, so StatusFactors(1) has to supply at least seven entries
// for keys 0 to 6.
constexpr StatusKey kMeasurementKeys[] = {
    {0, "batVoltage"},      {1, "batSoc"},          {2, "tempInside"},      {3, "tempAmbient"},
    {4, "extInputPresent"}, {5, "extInputVoltage"}, {6, "powerConsumption"}};

}  // namespace

ServiceStatusRequest::ServiceStatusRequest(ServiceCommands t)
    : type(CheckStatusType(t, "ServiceStatusRequest")) {}
// A status request has no fields, so payload and text are both ignored and the type alone is kept.
ServiceStatusRequest::ServiceStatusRequest(const uint8_t* /*data*/, uint32_t /*length*/,
                                           ServiceCommands t)
    : type(CheckStatusType(t, "ServiceStatusRequest")) {}
ServiceStatusRequest::ServiceStatusRequest(const std::wstring& /*text*/, ServiceCommands t)
    : type(CheckStatusType(t, "ServiceStatusRequest")) {}

const po::options_description ServiceStatusRequest::GetOptionDescription() {
  return text::OptionSet("Allowed ServiceStatusRequest options").Description();
}

ServiceStatusResponse::ServiceStatusResponse(const uint8_t* data, uint32_t length,
                                             ServiceCommands t)
    : type(CheckStatusType(t, "ServiceStatusResponse")) {
  ByteReader in(data, length, "ServiceStatusResponse");
  if (type == ServiceStatus) {
    // The legacy layout needs three bytes. A shorter payload does not throw; it leaves the status
    // map empty, which IsValid() reports as false.
    if (in.Remaining() >= 3) {
      TransformSample::ParseStatusV0Data(in, StatusFactors(0), status);
    }
    return;
  }
  TransformSample::ParseStatusV1Entries(in, StatusFactors(1), status);
}

ServiceStatusResponse::ServiceStatusResponse(const std::wstring& text, ServiceCommands t)
    : type(CheckStatusType(t, "ServiceStatusResponse")) {
  const text::ParsedText parsed =
      command::ParseMessageText(text, GetOptionDescription(), "ServiceStatusResponse");
  // The version picks the factors and is stored in each value, so it must fit the layout that the
  // type stands for.
  const uint8_t version = type == ServiceStatus ? 0 : 1;
  const std::vector<double> factors = StatusFactors(version);
  // Stores a key just when the text gives it, so a missing value stays distinct from a given 0.
  // The scaled number is kept beside the raw one because Encode and ToString work from raw; with a
  // factor of 0.5, a raw 100 would be stored as 50.0 and 100.
  auto read = [&](const StatusKey& k, double factor) {
    if (parsed.Given(k.name)) {
      const uint32_t raw = parsed.Get<uint32_t>(k.name);
      status[k.key] = StatusValue{version, raw * factor, raw};
    }
  };
  if (type == ServiceStatus) {
    // Factors go by position in the table here, and by key in the other branch.
    for (size_t i = 0; i < std::size(kLegacyKeys); ++i) read(kLegacyKeys[i], factors[i]);
  } else {
    for (const StatusKey& k : kMeasurementKeys) read(k, factors[static_cast<size_t>(k.key)]);
  }
}

bool ServiceStatusResponse::IsValid() const {
  if (status.empty()) {
    return false;
  }
  // Keys 0 and 2 are battery voltage and temperature in both layouts, and a raw 0 in either makes
  // the status invalid. A missing key does not: a map holding just key 1 is valid, one holding key
  // 0 with raw 0 is not.
  for (int32_t key : {0, 2}) {
    const auto it = status.find(key);
    if (it != status.end() && it->second.raw == 0) {
      return false;
    }
  }
  return true;
}

void ServiceStatusResponse::Encode(ByteWriter& out) const {
  if (type == ServiceStatus) {
    for (const StatusKey& k : kLegacyKeys) {
      const auto it = status.find(k.key);
      // A missing value is written as 0, not skipped, since the reader tells the three values
      // apart by position. One byte holds the low 8 bits of raw, so 300 goes out as 44.
      out.U8(it == status.end() ? 0 : static_cast<uint8_t>(it->second.raw));
    }
    return;
  }
  // Entries describe themselves: the high four bits of the first byte hold the key, so missing
  // keys are simply not written.
  for (const auto& [key, value] : status) {
    const uint8_t id = static_cast<uint8_t>(key & 0x0F);
    if (key >= 0 && key <= 7) {
      // Keys 0 to 7 take two bytes with a 12-bit value, high bits first. Key 2 with raw 0x1A5
      // becomes 0x21 0xA5.
      out.U8(static_cast<uint8_t>((id << 4) | ((value.raw >> 8) & 0x0F)));
      out.U8(static_cast<uint8_t>(value.raw));
    } else {
      // Other keys take one byte with a 4-bit value: key 9 with raw 3 becomes 0x93.
      out.U8(static_cast<uint8_t>((id << 4) | (value.raw & 0x0F)));
    }
  }
}

std::wstring ServiceStatusResponse::ToString() const {
  text::TextBuilder b(L"ServiceStatusResponse");
  if (type == ServiceStatus) {
    for (const StatusKey& k : kLegacyKeys) {
      const auto it = status.find(k.key);
      // All three legacy keys are printed, with 0 for a missing one and raw cut to 8 bits,
      // matching the bytes Encode writes.
      b.Add(k.name, it == status.end() ? 0u : (it->second.raw & 0xFFu));
    }
  } else {
    for (const StatusKey& k : kMeasurementKeys) {
      const auto it = status.find(k.key);
      // Missing keys are left out here, so parsing the text again does not turn them into zeros.
      if (it != status.end()) {
        b.Add(k.name, it->second.raw & 0xFFFFu);
      }
    }
  }
  return b.Str();
}

const po::options_description ServiceStatusResponse::GetOptionDescription() {
  // This static function does not know the type, so the list accepts the keys of both layouts; the
  // constructor then reads those of its own type and ignores the rest. They are optional without a
  // default so that Given() can tell a missing key from a 0.
  text::OptionSet set("Allowed ServiceStatusResponse options");
  set.AddOptional<uint32_t>("bat", "battery voltage (raw value)");
  set.AddOptional<uint32_t>("temp", "temperature (raw value)");
  set.AddOptional<uint32_t>("extIn", "external input (raw value)");
  set.AddOptional<uint32_t>("batVoltage", "battery voltage (raw value)");
  set.AddOptional<uint32_t>("batSoc", "soc battery voltage (raw value)");
  set.AddOptional<uint32_t>("tempInside", "temperature inside (raw value)");
  set.AddOptional<uint32_t>("tempAmbient", "temperature outside (raw value)");
  set.AddOptional<uint32_t>("extInputPresent", "external input present mask (raw value)");
  set.AddOptional<uint32_t>("extInputVoltage", "external input voltage (raw value)");
  set.AddOptional<uint32_t>("powerConsumption", "power consumption (raw value)");
  return set.Description();
}

}  // namespace velmora
