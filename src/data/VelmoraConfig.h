#pragma once
// The configuration set of one node: the records one configuration message
// carries (at most one per configuration type), the message's request and
// default flags and, in a request message, its request entries.
//
// Message layout (big-endian):
//   byte 0: total length, this byte included; 0 for a message of 256 bytes or more
//   type field: a DBF; bit 0 request, bit 1 default, bit k+2 ConfigType k present
//     (bits 7-6 of its first byte carry the marker 1 0 when firstLen is 5 or less)
//   the present records in ascending type order, each in its own wire form
//   request area, only in a request or default message without records:
//     2 bytes L = entries + 2 (12 bits used), then the entries, each an axis
//     descriptor header of revision 1 with nothing behind it
//
// VelmoraConfig is a handle: copies share one VelmoraConfigData; GetDeepCopy
// makes an independent set. Nothing here locks: an owner that lets several
// threads reach one set guards it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/ConfigType.h"
#include "data/DBF.h"
#include "data/config/AxisConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

class AbstractConfig;
class ADC2Config;
class ADCConfig;
class AccelConfig;
class AccelConfigExt;
class CompassConfig;
class CorrelationConfig;
class DetectionConfig;
class DualAxisConfig;
class GenericSensorConfig;
class GlobalSamplingConfig;
class GyroConfig;
class HeartBeatConfig;
class IMAConfig;
class KrynBoardConfig;
class LoggingConfig;
struct OtherAxisCapability;
struct OtherAxisConfig;
class QuadAxisConfig;
class RTCConfig;
class RadioConfig;
struct SingleAxisCapability;
struct SingleAxisConfig;
class StatusConfig;
class TemperatureConfig;
class TripleAxisConfig;

using ConfigMap = std::map<ConfigType, std::shared_ptr<AbstractConfig>>;
using ChannelMap = std::map<uint32_t, Channel>;

class VelmoraConfigData {
public:
  ConfigMap configs;
  // Per axis type: sensor IDs of the configuration descriptors of the last
  // block of that type that was parsed.
  std::map<ConfigType, std::vector<uint32_t>> lastReceived;
  DBF dbf;
  bool isRequest = false;
  bool isDefault = false;
  std::vector<uint8_t> requestData;
  // Derived from the records on demand; empty / 0 while not built.
  ChannelMap channelMap;
  uint32_t lowestModulo = 0;

  explicit VelmoraConfigData(uint32_t firstLen = 5);

  // Parses the bytes that follow a message's length byte. Never fails on bad
  // bytes from a node: what cannot be read is logged and left out.
  void Create(const uint8_t* data, uint32_t len);
  // Takes the request area at `pos` of `message` when the guards hold.
  bool ParseRequestData(const ByteReader& message, size_t pos);

  // Writes the whole message (length byte included).
  void Encode(ByteWriter& out) const;

  // The record of `type` built from its text; empty (and logged) for a type
  // without a record class.
  static std::shared_ptr<AbstractConfig> ParseSensorConfig(ConfigType type,
                                                           const std::wstring& text);

  // Sensor IDs (low 8 bits) of an axis block's configuration descriptors, in list order.
  static std::vector<uint32_t> ConfigurationSensorIDs(const AbstractConfig& block);

  void BuildChannelMap();
  // Steps of BuildChannelMap: the data-acquisition groups, the axis descriptors.
  void BuildADC2Channels(bool globalOn);
  void BuildAxisChannels(bool globalOn);
  // Adds a channel, or merges it into the one already under `number`.
  void MergeChannelMap(uint32_t number, const Channel& channel);
  void InvalidateCaches();

  // Pieces of the readable summary.
  void AppendAxisSummaries(std::wstring& out, uint16_t rate) const;
  void AppendAnalogInputs(std::wstring& out, uint16_t rate) const;
};

class VelmoraConfig {
public:
  // The room of the message buffer a connection writes a set from.
  static constexpr size_t kMessageRoom = 2048;

  VelmoraConfig();
  // One whole message of `packetSize` bytes from its length byte on; firstLen
  // is 5 for data-protocol messages, 7 for configuration records of the
  // native log.
  VelmoraConfig(const uint8_t* data, uint32_t packetSize, uint32_t firstLen);
  // The text form (ToString).
  explicit VelmoraConfig(const std::wstring& text);

  // The name of a type ("RadioConfig", "0xFF" for 255), empty for any value
  // outside the table (ConfigTypeName).
  static std::wstring GetName(ConfigType type);
  // The type 0..22 whose name equals `name` exactly; 23 otherwise
  // (ConfigTypeFromName).
  static ConfigType GetConfigType(const std::wstring& name);

  // Writes the message into a buffer of kMessageRoom bytes and returns its
  // length; refuses (std::runtime_error, nothing written) a set that needs more.
  uint32_t GetBytes(uint8_t* dst) const;
  // The message in a buffer of its own size; never refuses for size.
  std::vector<uint8_t> GetBytes() const;
  void Encode(ByteWriter& out) const;

  bool GetIsRequest() const;
  bool GetIsDefault() const;
  void SetIsRequest(bool value);
  void SetIsDefault(bool value);
  const DBF& GetDBF() const;
  const std::vector<uint8_t>& GetRequestData() const;

  // Request entry: for a sensorID of 0..255 appends an entry asking for
  // (type, sensorID, kind); in any case marks the type. Types outside the
  // table are ignored (logged).
  void AddConfig(ConfigType type, int32_t sensorID, AxisConfigDescriptorType kind);
  // Adds or replaces the record of its type; an axis block keeps the old
  // block's descriptors that the new one does not replace.
  void AddConfig(std::shared_ptr<AbstractConfig> config);
  // Adds copies of the other set's records (through their wire bytes, so
  // every field survives) and takes over its last-received lists. Throws,
  // leaving this set unchanged, when a record cannot be copied.
  void Merge(const VelmoraConfig& other);
  // An independent set: the wire form of this one, read back.
  VelmoraConfig GetDeepCopy() const;

  bool HasConfigs() const;
  bool HasConfig(ConfigType type, int32_t sensorID = -1,
                 AxisConfigDescriptorType kind = AxisConfigDescriptorType::Configuration) const;
  std::shared_ptr<AbstractConfig> GetConfig(ConfigType type) const;
  const ConfigMap& GetConfigs() const;
  std::vector<uint32_t> GetInstances(ConfigType type, uint32_t sensorID,
                                     AxisConfigDescriptorType kind) const;
  bool IsLastReceived(ConfigType type, uint32_t sensorID) const;
  ChannelMap GetChannelMap() const;
  uint32_t GetLowestModulo() const;

  const RadioConfig& GetRadioConfig() const;
  const GlobalSamplingConfig& GetGlobalSamplingConfig() const;
  const AccelConfig& GetAccelConfig() const;
  const CompassConfig& GetCompassConfig() const;
  const StatusConfig& GetStatusConfig() const;
  const HeartBeatConfig& GetHeartBeatConfig() const;
  const TemperatureConfig& GetTemperatureConfig() const;
  const CorrelationConfig& GetCorrelationConfig() const;
  const LoggingConfig& GetLoggingConfig() const;
  const IMAConfig& GetIMAConfig() const;
  const RTCConfig& GetRTCConfig() const;
  const GyroConfig& GetGyroConfig() const;
  const ADCConfig& GetADCConfig() const;
  const DetectionConfig& GetDetectionConfig() const;
  const AccelConfigExt& GetAccelConfigExt() const;
  const ADC2Config& GetADC2Config() const;
  const KrynBoardConfig& GetKrynBoardConfig() const;

  // The block of an axis type (4, 12, 14, 20, 22).
  const GenericSensorConfig& GetGenericSensorConfig(ConfigType type) const;
  // The first descriptor of the sensor; instance -1 any, n > 0 one whose
  // instance mask has bit n-1.
  const SingleAxisConfig& GetSingleAxisConfig(uint32_t sensorID, int32_t instance) const;
  const SingleAxisCapability& GetSingleAxisCapability(uint32_t sensorID, int32_t instance) const;
  const DualAxisConfig& GetDualAxisConfig(uint32_t sensorID) const;
  const TripleAxisConfig& GetTripleAxisConfig(uint32_t sensorID) const;
  const QuadAxisConfig& GetQuadAxisConfig(uint32_t sensorID) const;
  const OtherAxisConfig& GetOtherAxisConfig(uint32_t sensorID) const;
  const OtherAxisCapability& GetOtherAxisCapability(uint32_t sensorID) const;

  std::wstring ToString() const;
  std::wstring ToReadableString(bool full) const;
  static const boost::program_options::options_description& GetOptionDescription();
  // The option set of the type's record class; empty for a type without one.
  static const boost::program_options::options_description& GetOptionDescription(ConfigType type);

private:
  explicit VelmoraConfig(std::shared_ptr<VelmoraConfigData> data);
  // Appends to an incoming axis block the stored block's descriptors that it
  // does not replace (same sensor, kind and instance mask).
  void KeepOldDescriptors(AbstractConfig& incoming) const;

  std::shared_ptr<VelmoraConfigData> data_;
};

}  // namespace velmora
