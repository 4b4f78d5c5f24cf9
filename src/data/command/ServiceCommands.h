/*
 * Declares the request and response messages of group 1, each of which can be built from payload
 * bytes or text and turned back into either. Messages with no fields or a single value take one
 * macro line; those with fields of their own are structs on CommandFaces, which routes the byte
 * constructor through the class's Decode and the text constructor through its Text list. Each type
 * pairs one request with one response, and the status types 8 and 15 share a pair that holds its
 * type at run time.
 */
#pragma once
// Command group 1 (Service): clock, uptime, configuration store and restore,
// sampler events, radio, status, power-down, reboot, operating modes and
// time zone.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/StatusValue.h"
#include "data/command/VelmoraCommand.h"

namespace velmora {

// The values are the type byte itself, the third byte of a frame, so ServiceReboot travels as 10
// and renumbering changes the protocol. Because the enum is unscoped, its names convert to the
// uint8_t TypeId parameters and GetType results without a cast.
enum ServiceCommands : uint8_t {
  ServiceSetRTC = 1,
  ServiceGetRTC = 2,
  ServiceGetUptime = 3,
  ServiceStoreConfig = 4,
  ServiceRestoreConfig = 5,
  ServiceSendEvent = 6,
  ServiceRadio = 7,
  ServiceStatus = 8,
  ServicePowerDown = 9,
  ServiceReboot = 10,
  ServiceSetOperatingMode = 11,
  ServiceGetOperatingMode = 12,
  ServiceGetOperatingModeLevels = 13,
  ServiceSetTimeZone = 14,
  ServiceStatusMeasurementID = 15,
};

VM_TYPED_COMMAND_GROUP(ServiceCommand, Service);

// A 32-bit Unix time in seconds (UTC).
struct RTCValue {
  uint32_t timestamp = 0;

  // Messages do not use this one: ValueCommand overrides GetBytes with the group base's version,
  // which gets the bytes through Encode.
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
  static const po::options_description GetOptionDescription();

  // The destructor declared below would suppress the implicit moves, so copies and moves are all
  // spelled out.
  RTCValue(const RTCValue&) = default;
  RTCValue(RTCValue&&) = default;
  RTCValue& operator=(const RTCValue&) = default;
  RTCValue& operator=(RTCValue&&) = default;

protected:
  // Protected constructors and destructor keep this a base, created and destroyed only as part of
  // a derived message. A default-built ServiceSetRTCRequest ends up here and so carries the time
  // of its construction.
  RTCValue();  // the current time
  RTCValue(const uint8_t* data, uint32_t length);
  explicit RTCValue(const std::wstring& text);
  ~RTCValue() = default;
};

// A message that carries nothing but an RTCValue.
#define VM_SERVICE_RTC(Class, TypeId, Response)                                          \
  struct Class final : ValueCommand<Class, ServiceCommand, RTCValue, TypeId, Response> { \
    static constexpr const char* kName = #Class;                                         \
    using ValueCommand::ValueCommand;                                                    \
  }

VM_SERVICE_RTC(ServiceSetRTCRequest, ServiceSetRTC, false);
// BoolValue has no default constructor, so a result response cannot be default-built either; it
// needs bytes or text, and an empty payload throws.
VM_BOOL_RESPONSE(ServiceSetRTCResponse, ServiceCommand, ServiceSetRTC);
VM_EMPTY_COMMAND(ServiceGetRTCRequest, ServiceCommand, ServiceGetRTC, false);
VM_SERVICE_RTC(ServiceGetRTCResponse, ServiceGetRTC, true);
VM_EMPTY_COMMAND(ServiceGetUptimeRequest, ServiceCommand, ServiceGetUptime, false);
// Reuses the clock record, so the uptime is carried and printed through the same timestamp field
// as a clock reading.
VM_SERVICE_RTC(ServiceGetUptimeResponse, ServiceGetUptime, true);
VM_EMPTY_COMMAND(ServiceStoreConfigRequest, ServiceCommand, ServiceStoreConfig, false);
VM_BOOL_RESPONSE(ServiceStoreConfigResponse, ServiceCommand, ServiceStoreConfig);
VM_EMPTY_COMMAND(ServiceRestoreConfigRequest, ServiceCommand, ServiceRestoreConfig, false);
VM_BOOL_RESPONSE(ServiceRestoreConfigResponse, ServiceCommand, ServiceRestoreConfig);
VM_BOOL_RESPONSE(ServiceSendEventResponse, ServiceCommand, ServiceSendEvent);
VM_BOOL_RESPONSE(ServiceRadioResponse, ServiceCommand, ServiceRadio);
VM_EMPTY_COMMAND(ServicePowerDownRequest, ServiceCommand, ServicePowerDown, false);
VM_BOOL_RESPONSE(ServicePowerDownResponse, ServiceCommand, ServicePowerDown);
VM_EMPTY_COMMAND(ServiceRebootRequest, ServiceCommand, ServiceReboot, false);
VM_BOOL_RESPONSE(ServiceRebootResponse, ServiceCommand, ServiceReboot);
VM_BOOL_RESPONSE(ServiceSetOperatingModeResponse, ServiceCommand, ServiceSetOperatingMode);
VM_EMPTY_COMMAND(ServiceGetOperatingModeRequest, ServiceCommand, ServiceGetOperatingMode, false);
VM_EMPTY_COMMAND(ServiceGetOperatingModeLevelsRequest, ServiceCommand,
                 ServiceGetOperatingModeLevels, false);
VM_BOOL_RESPONSE(ServiceSetTimeZoneResponse, ServiceCommand, ServiceSetTimeZone);

struct ServiceSendEventRequest final : CommandFaces<ServiceSendEventRequest, ServiceCommand> {
  uint8_t sampler = 0;
  uint8_t event = 0;
  int16_t param1 = 0;
  int16_t param2 = 0;
  // The macro below declares constructors from bytes and text, which removes the implicit default
  // one; this restores it for callers that fill in the fields themselves.
  ServiceSendEventRequest() = default;
  VM_COMMAND_FACES(ServiceSendEventRequest, ServiceSendEvent, false);
};

struct ServiceRadioRequest final : CommandFaces<ServiceRadioRequest, ServiceCommand> {
  // An untouched request holds 0 and therefore asks for the radio to be switched on.
  uint8_t setting = 0;  // 1 switches the radio off, 0 on
  ServiceRadioRequest() = default;
  VM_COMMAND_FACES(ServiceRadioRequest, ServiceRadio, false);
};

struct ServiceSetOperatingModeRequest final
    : CommandFaces<ServiceSetOperatingModeRequest, ServiceCommand> {
  uint8_t operatingMode = 0;  // 0 active, 1 standby, 2 sleep, 3 deepsleep
  ServiceSetOperatingModeRequest() = default;
  VM_COMMAND_FACES(ServiceSetOperatingModeRequest, ServiceSetOperatingMode, false);
};

struct ServiceGetOperatingModeResponse final
    : CommandFaces<ServiceGetOperatingModeResponse, ServiceCommand> {
  // This response declares no default constructor, so it is built from bytes or text.
  uint8_t operatingMode = 0;
  VM_COMMAND_FACES(ServiceGetOperatingModeResponse, ServiceGetOperatingMode, true);
};

struct ServiceGetOperatingModeLevelsResponse final
    : CommandFaces<ServiceGetOperatingModeLevelsResponse, ServiceCommand> {
  // The length varies with the node's answer, so an empty list is a possible value.
  std::vector<uint8_t> operatingModes;
  VM_COMMAND_FACES(ServiceGetOperatingModeLevelsResponse, ServiceGetOperatingModeLevels, true);
};

struct ServiceSetTimeZoneRequest final : CommandFaces<ServiceSetTimeZoneRequest, ServiceCommand> {
  std::wstring timezone;  // free text, interpreted by the node
  ServiceSetTimeZoneRequest() = default;
  VM_COMMAND_FACES(ServiceSetTimeZoneRequest, ServiceSetTimeZone, false);
};

// Status of type 8 (legacy layout) or 15 (measurement-ID layout); the
// request is empty in both.
struct ServiceStatusRequest final : ServiceCommand {
  // Held per object because one class serves two types, where the other messages fix theirs at
  // compile time. It has no initialiser, so each constructor must set it.
  uint8_t type;
  explicit ServiceStatusRequest(ServiceCommands type);
  // The extra type argument means MakeFromBytes and MakeFromText cannot build this class; its
  // table entries need builders that pass the type.
  ServiceStatusRequest(const uint8_t* data, uint32_t length, ServiceCommands type);
  ServiceStatusRequest(const std::wstring& text, ServiceCommands type);
  uint8_t GetType() const override { return type; }
  bool IsResponse() const override { return false; }
  std::wstring ToString() const override { return L"ServiceStatusRequest"; }
  // Writing nothing makes GetEncodedSize return 0 and GetBytes leave the caller's buffer
  // untouched.
  void Encode(ByteWriter& /*out*/) const override {}
  static const po::options_description GetOptionDescription();
};

// The node's status readings under their status keys: 0, 2, 4 for type 8;
// the measurement IDs 0 to 7 for type 15.
struct ServiceStatusResponse final : ServiceCommand {
  // Tells which of the two layouts the payload and the status keys follow; keys 0, 2 and 4 occur
  // in both, so the keys alone may not settle it.
  uint8_t type;
  StatusMap status;
  ServiceStatusResponse(const uint8_t* data, uint32_t length, ServiceCommands type);
  ServiceStatusResponse(const std::wstring& text, ServiceCommands type);
  uint8_t GetType() const override { return type; }
  bool IsResponse() const override { return true; }
  // Holds readings, and neither the battery (key 0) nor the temperature
  // (key 2) reading, where present, is zero.
  bool IsValid() const;
  std::wstring ToString() const override;
  void Encode(ByteWriter& out) const override;
  static const po::options_description GetOptionDescription();
};

}  // namespace velmora
