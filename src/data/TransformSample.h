#pragma once
// Per-source transformer: everything the library has learned about the nodes
// of one data source (configuration sets, identities, link kinds, flash
// listings, logging state, battery state, timing caches), the source's node
// validator and the listener that feeds both, the automatic sensor-rate
// update, the paths for sending configurations and commands, and the channel
// maps that sample decoding cuts messages with.
//
// The static status value decoding uses no state of a transformer and is
// shared by the sample decoder, the status configuration record and the status
// service response.
//
// Threads: the receive road (a link's reading thread, or a log job's) decodes
// and times messages; "Listen" feeds the listener's answers in; the facade
// reads and sets from any thread. What the nodes told, what is derived from
// it and what the receive road writes for every message (last sequence
// numbers, times and samples, battery histories) sit behind one store lock,
// each holder brief: no reader holds it across a call out. Decoding reads a
// per-node copy of the stores (NodeDecodingState.h) and takes no lock for
// it; a message's timing writes take the lock once, its status values once,
// each reaching the node's receive slot (NodeReceiveSlot.h) through the
// copy, without a search.
// Lock order: the validator's lock, the store lock, the custom channels, the
// port lists. The validator holds its lock across its writes, whose path
// reads the stores (a node's route); so no lock of the transformer is held
// while the validator is bound, stopped or asked for anything, and the source
// name that decoding and the link kinds read with the stores locked is the
// transformer's own, beside them.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/BatteryState.h"
#include "data/ByteCodec.h"
#include "data/DeviceInfo.h"
#include "data/NodeReceiveSlot.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/SourceKind.h"
#include "data/StatusValue.h"
#include "data/TimingInfo.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

struct NodeDecodingState;
struct Sample;
struct TimingStampRun;
struct VelmoraCommands;
struct GPSConfiguration;
class NodeConnection;
class NodeValidator;
class PortList;
class TransformListener;

class TransformSample {
public:
  // Conversion factors indexed by byte position (status version 0) or by
  // measurement id (status version 1); empty for any other version.
  static std::vector<double> getStatusFactors(uint8_t statusVersion);

  // Measurement id of a measurement-id entry: bits 7-4 of its first byte.
  static uint8_t getStatusMeasurementID(uint8_t firstByte);
  // The id of the entry at the reader's position (the reader does not move);
  // throws std::runtime_error when no byte is left.
  static uint8_t getStatusMeasurementID(const ByteReader& entry);
  // Bytes per entry: 2 for the defined ids 0 to 7, 1 for any other id.
  static uint32_t getStatusMeasurementSize(uint8_t measurementID);

  // Decodes a 3-byte legacy block at the reader's position into keys 0, 2, 4
  // (overwriting them) and moves past it. A factor missing from a short list
  // counts as 1.0. Throws std::runtime_error (reader unchanged) when fewer than
  // 3 bytes are left.
  static void ParseStatusV0Data(ByteReader& block, const std::vector<double>& factors,
                                StatusMap& status);

  // Decodes one measurement-id entry at the reader's position into the key of
  // its id (overwriting it) and moves past its 2 bytes; returns true. An entry
  // with an undefined id (8 or more) stores nothing, leaves the reader where
  // it was and returns false. A factor list without an entry for the id leaves
  // the value unscaled. Throws std::runtime_error when the entry is cut short.
  static bool ParseStatusV1Data(ByteReader& entry, const std::vector<double>& factors,
                                StatusMap& status);

  // Walks a payload of consecutive measurement-id entries: stops at an
  // undefined id or where the next entry would pass the end of the reader.
  // Never reads past the end; returns the number of entries decoded.
  static size_t ParseStatusV1Entries(ByteReader& payload, const std::vector<double>& factors,
                                     StatusMap& status);

  // Decodes one status block of a sample message into the sample's status
  // map with the channel's conversion factors: the legacy layout when the
  // channel states a value count, else one measurement-id entry. Returns false
  // for a measurement-id entry with an undefined id (nothing is stored).
  // Throws std::runtime_error when the block is cut short.
  static bool ParseStatusData(ByteReader& block, Sample& sample, const Channel& channel);

  // ---- the per-source transformer ----

  static constexpr uint32_t kAllNodes = 0xFFFF;

  // A source's transformer: a node connection's (its port name and its
  // link's kind) or a log reader's, converter's, filler's or merger's (its
  // source name, SourceKind::File). The validator stays unbound until
  // initNodeValidator.
  TransformSample(const std::wstring& sourceName, SourceKind kind);
  // Stops the validator first.
  ~TransformSample();
  TransformSample(const TransformSample&) = delete;
  TransformSample& operator=(const TransformSample&) = delete;

  // Binds the validator to the live link; each link calls it when it opens.
  void initNodeValidator(std::shared_ptr<NodeConnection> connection);
  // On disconnect: the validator forgets every node and stops; the per-node
  // state of the transformer stays.
  void stop();
  std::shared_ptr<TransformListener> getListener() const;
  std::shared_ptr<NodeValidator> getNodeValidator() const;
  // The source name (the port name once bound).
  std::wstring getName() const;

  // Merges a configuration set into the node's stored set (an empty pointer
  // merges nothing but refreshes what derives from it): drops the node's
  // channel map, sizes its battery history and, when the global rate changed
  // and the automatic update is on, sends the changed sensor dividers (after
  // the stores are unlocked). Merge failures pass to the caller.
  void addConfig(uint32_t node, std::shared_ptr<VelmoraConfig> config);
  // An independent copy of the stored set; an empty set for an unknown node.
  VelmoraConfig getConfiguration(uint32_t node) const;

  // Node identity. setVersion drops the node's cached timing.
  void setVersion(uint32_t node, const ServiceResponseGetVersion& version);
  ServiceResponseGetVersion getVersion(uint32_t node) const;
  void setSerialNr(uint32_t node, const ServiceResponseGetSerialNr& serialNr);
  ServiceResponseGetSerialNr getSerialNr(uint32_t node) const;
  void setRouted(uint32_t node, bool routed);
  bool isRouted(uint32_t node) const;
  // Ascending: every node with a stored configuration or a version response
  // with a payload.
  std::vector<uint32_t> getNodeIDs() const;
  // A count that moves after every change of what the node list, a node's
  // configuration set, identity, link kind or gyroscope bias table answer,
  // and of the custom channel layouts and port lists: who keeps such answers
  // asks again when it moved.
  uint64_t getChangeCount() const;
  // Identity and link kind of the node; a kind found is cached per node.
  DeviceInfo getDeviceInfo(uint32_t node);

  // Per-node flags and stores.
  void setLogging(uint32_t node, bool logging);
  bool isLogging(uint32_t node) const;
  // Status values waiting for the node's next sample (same key: replaced).
  void storeStatusValues(uint32_t node, const StatusMap& values);
  // Takes the waiting values out (empty when none).
  StatusMap takeStatusValues(uint32_t node);
  // Whether values wait for any node, read without the lock: without any a
  // message need not ask for its node's.
  bool statusValuesWaiting() const { return statusWaiting_.load(std::memory_order_acquire) != 0; }
  void setGyroBiasTable(uint32_t node, const std::wstring& table);
  std::wstring getGyroBiasTable(uint32_t node) const;
  // Marks the node's sequence numbers as frame counters; a change drops the
  // node's cached timing.
  void setFrameCounter(uint32_t node, bool frameCounter);
  // False for an unknown node, which is recorded as false.
  bool hasFrameCounter(uint32_t node);

  // Flash listings.
  void addFlashFiles(uint32_t node, const FlashListExResponse& response);
  void clearFlashFiles(uint32_t node);
  // The listed item, or one of that name with file size 0xFFFFFFFF.
  FlashFileItem getFlashFileItem(uint32_t node, const std::wstring& filename) const;
  // The ".LOG" file created nearest `time` (Unix seconds), nearer than
  // `tolerance` seconds; empty when none. `fresh`: a listing arrived within
  // the last second.
  FlashFileItem findFlashLogFile(uint32_t node, int64_t time, uint32_t tolerance,
                                 bool& fresh) const;

  // Forgets the node: with `validatorOnly` only the validator's record (so
  // identity and configuration are asked for again); otherwise every store
  // but the frame-counter flag and the gyroscope bias text, then the
  // validator's record. Node 0xFFFF is an ordinary key here.
  void clearNodeIDs(uint32_t node, bool validatorOnly);

  // Timing cache. clearCachedInfo forgets the node's derived timing, ADC
  // channel cache and radio version (0xFFFF: every node's).
  void clearCachedInfo(uint32_t node);
  std::optional<TimingInfo> getCachedTimingInfo(uint32_t node) const;
  void storeTimingInfo(uint32_t node, const TimingInfo& info);

  // A copy of the node's battery state; empty when it has none.
  std::optional<BatteryState> getBatteryState(uint32_t node) const;

  // ---- the node state decoding reads ----
  //
  // The node's decoding state (NodeDecodingState.h): the copy this thread
  // took last, or a new one when a store it was taken from changed since (a
  // configuration, an identity, a route, a frame-counter flag, the timing
  // cache, the custom channels, ...). Each message of the node asks once;
  // the overloads below taking it read it instead of the stores and give the
  // same results as those taking the node.
  //
  // Cached per thread, by transformer and node, until a count of the changes
  // of those stores (or of the custom channels) moves past the one it was
  // taken at: every change of such a store moves it (decodingStoresChanged),
  // after the change is stored; forgetting a node (clearNodeIDs), a new
  // configuration, identity or route, the timing cache dropped or stored,
  // interpolation or Euler angles switched, a custom channel changed.
  std::shared_ptr<const NodeDecodingState> decodingState(uint32_t node);
  // The same state without a reference count for the caller: the receive
  // road's, once per message. The reference stays valid until this thread
  // next asks for a decoding state (of any transformer); a message's stages
  // ask for none.
  const NodeDecodingState& messageDecodingState(uint32_t node);

  // ---- sample timing and loss accounting ----
  //
  // A node's timing says how its sequence numbers map to time. A record with
  // no slots, no slot frequency or no rate (a gateway's, or one whose frame
  // size 0 was copied into the slots) cannot be used for sequence-number
  // arithmetic: its times are 0, its ranges empty, and nothing divides,
  // takes a modulo or steps by zero.

  // Ticks of the slot computation per second.
  static constexpr double kTicksPerSecond = 60000000.0;

  // The cached timing when it is valid, else a newly derived one (cached
  // whether valid or not).
  TimingInfo getTimingInfo(uint32_t node);
  // The timing of one message of `samplesInMessage` samples with sequence
  // number `sn`; records `sn` as the node's last one when the message has
  // samples.
  TimingSettings getTimingSettings(uint32_t node, uint32_t samplesInMessage, uint32_t sn);
  // The same with the node's timing as the caller took it for this message
  // (getTimingInfo): a valid one is used as it is, an invalid one is derived
  // again after `sn` is recorded, as above.
  TimingSettings getTimingSettings(uint32_t node, uint32_t samplesInMessage, uint32_t sn,
                                   const TimingInfo& timing);
  TimingSettings getTimingSettings(const NodeDecodingState& state, uint32_t samplesInMessage,
                                   uint32_t sn, const TimingInfo& timing);
  // Stamps the sample's time and validity and its count of lost samples,
  // logs losses, duplicates and small rollbacks, and with `store` keeps its
  // time as the node's last one.
  void setTimeAndLost(uint32_t node, Sample& sample, const TimingSettings& settings, bool store);
  // The same for each sample of a message in turn, under one lock.
  void setTimeAndLost(uint32_t node, std::span<Sample> samples, const TimingSettings& settings,
                      bool store);
  // The receive road's pair for one message of samples: messageTiming gives
  // what getTimingSettings(state, ...) gives, but records `sn` only when it
  // has to derive the timing anew; stampMessage then records `sn` as the
  // node's last one and stamps the samples as setTimeAndLost(..., true)
  // does, both under one lock. With a valid timing a message so takes the
  // lock once.
  TimingSettings messageTiming(const NodeDecodingState& state, uint32_t samplesInMessage,
                               uint32_t sn, const TimingInfo& timing);
  void stampMessage(uint32_t node, uint32_t sn, std::span<Sample> samples,
                    const TimingSettings& settings);
  // The same through the node's receive slot, which the state (one this
  // transformer gave) names.
  void stampMessage(const NodeDecodingState& state, uint32_t sn, std::span<Sample> samples,
                    const TimingSettings& settings);
  // Times an event sample by a slot counter and an offset in seconds; a
  // repeated time with a non-zero counter is marked not valid.
  void setTime(uint32_t node, Sample& sample, uint32_t counter, float offset);
  // The sequence numbers after `first`, one frame apart and below `last`,
  // whose frames carry samples.
  std::vector<uint32_t> getSnInRange(uint32_t node, uint32_t first, uint32_t last);
  // 0 when the node sent no message with samples yet.
  uint32_t getLastSn(uint32_t node) const;
  // The latest last time over all nodes, at least 0.0.
  double getLatestTimestamp() const;
  void setLastSample(uint32_t node, const Sample& sample);
  void enableInterpolation();
  bool isInterpolationEnabled() const;
  // The samples' orientation is kept as a quaternion only, without the
  // Euler angles derived from it: for a source whose samples nobody reads
  // as angles (a conversion into columns without them), where deriving
  // them would cost more than a row's other orientation work.
  void omitEulerAngles();
  bool derivesEulerAngles() const;
  // A sample halfway between the node's last sample and `next`, standing in
  // for the one lost between them; false (out unchanged) when interpolation
  // is off or the node has no last sample.
  bool interpolate(uint32_t node, Sample& out, const Sample& next);
  // The rate of a sensor (type, sensor ID or group index, instance; -1 any
  // instance) from the node's configuration; negative without one.
  double getSamplingFrequency(uint32_t node, ConfigType type, uint32_t id, int32_t instance);

  // Seconds of a sequence number; `spm` receives the samples per message of
  // slotted timings.
  static double snToTime(uint32_t sn, const TimingInfo& info, uint32_t& spm);
  static double snToTimeOnSampleGrid(uint32_t sn, const TimingInfo& info, uint32_t& spm);
  static int64_t snToSampleIndex(uint32_t sn, const TimingInfo& info);
  static uint32_t sampleIndexToSn(int64_t index, uint8_t phase, const TimingInfo& info);

  // ---- sensor value scaling ----
  //
  // The legacy sensor channels, scaled by the range factor of the node's own
  // record; without the record the triple stays absent.
  void setAccel(uint32_t node, std::span<const int32_t> raw, Sample& sample);
  void setCompass(uint32_t node, std::span<const int32_t> raw, Sample& sample);
  void setGyro(uint32_t node, std::span<const int32_t> raw, Sample& sample);
  void setAccel(const NodeDecodingState& state, std::span<const int32_t> raw, Sample& sample);
  void setCompass(const NodeDecodingState& state, std::span<const int32_t> raw, Sample& sample);
  void setGyro(const NodeDecodingState& state, std::span<const int32_t> raw, Sample& sample);
  // Values the decoder already scaled, stored by the channel's sensor ID.
  static void setSingle(std::span<const double> values, Sample& sample, const Channel& channel);
  static void setTriple(std::span<const double> values, Sample& sample, uint32_t channelNumber,
                        const Channel& channel);
  // The triple a three-axis channel fills, by configuration type and sensor
  // ID; empty for a sensor ID no triple takes.
  static SampleTripleSlot tripleSlot(const Channel& channel);
  static void setRtc(std::span<const double> values, Sample& sample);
  // The values of a data-acquisition group as ADC values, numbered by the
  // node's ADC2 configuration (built on the node's first such sample).
  void setADC2(uint32_t node, std::span<const double> values, Sample& sample,
               const Channel& channel);
  void setADC2(const NodeDecodingState& state, std::span<const double> values, Sample& sample,
               const Channel& channel);
  // The GPS record of an other-axis channel, read only inside `block`; the
  // parts that fit are stored.
  void setOther(uint32_t node, ByteReader block, Sample& sample, const Channel& channel);
  void setOther(const NodeDecodingState& state, ByteReader block, Sample& sample,
                const Channel& channel);

  // ---- node status: battery percentage and signal strength ----

  // Updates the node's battery state from a status map and, when a
  // percentage can be estimated, writes it into the map as status key 9.
  void updateNodeStatus(uint32_t node, StatusMap& status);
  // The same for the status map of each sample of a message in turn, under
  // one lock.
  void updateNodeStatus(uint32_t node, std::span<Sample> samples);
  void updateNodeStatus(const NodeDecodingState& state, std::span<Sample> samples);
  // The charge curve of the V family.
  static double batteryPercentageV(const BatteryState& state);
  // Maps x, clamped to [lo, hi], linearly onto [outLow, outHigh].
  static double mapRange(double x, double lo, double hi, double outLow, double outHigh);
  // The signal strength of the message, when the node's radio version is known.
  void setRssi(uint32_t node, int16_t raw, Sample& sample);
  void setRssi(const NodeDecodingState& state, int16_t raw, Sample& sample);

  // Automatic sensor-rate update (process-wide; on when the library loads).
  static void setAutoUpdateSensorSamplingRate(bool enabled);
  static bool getAutoUpdateSensorSamplingRate();
  // The divider of a sensor after the global rate went from `oldRate` to
  // `newRate`: the sensor keeps its rate, or runs as fast as its maximum
  // allows when it did before; with `keep` a sensor below its maximum keeps
  // its old rate. A zero rate or maximum leaves `divider` as it is.
  static uint32_t newSensorModulo(uint16_t newRate, uint16_t oldRate, uint32_t maxRate,
                                  uint32_t divider, bool keep);

  // Sending through the validator: false when no link is bound or the write
  // fails (see NodeValidator::sendConfiguration and sendCommand).
  bool sendConfiguration(uint32_t node, const VelmoraConfig& config);
  bool sendCommand(uint32_t node, const VelmoraCommands& commands);
  // The stored global transmit switch; false without a global sampling record.
  bool isTransmitEnabled(uint32_t node) const;
  // Sends the stored global sampling record with the switch changed; nothing
  // without one.
  void setTransmitEnabled(uint32_t node, bool enabled);

  // The node's channel layout: its configuration's channels and the custom
  // channels of its serial number. Cached per node; rebuilt after addConfig,
  // after any custom-channel change, and while empty.
  std::shared_ptr<const ChannelMap> getChannelMap(uint32_t node);
  // Custom channels, per node serial number, the current context's. Serial
  // number 0, or a channel outside 0 to 255, is ignored.
  static void addCustomChannel(uint64_t serialNr, int32_t channel, const Channel& layout);
  // Channel -1 removes all channels of the serial number.
  static void removeCustomChannel(uint64_t serialNr, int32_t channel);
  static ChannelMap getCustomChannels(uint64_t serialNr);

  // Where serial port names are looked up to tell a USB or serial port from
  // a Bluetooth one (the current context's; none until the port discovery
  // sets it).
  static void setPortList(std::shared_ptr<const PortList> ports);

private:
  struct CachedChannelMap {
    std::shared_ptr<const ChannelMap> map;
    uint64_t customChanges = 0;  // the custom-channel change count it was built at
  };

  // The configurations to send after the global rate of `stored` went from
  // `oldRate`: the changed sensor dividers, GPS limits and logging type.
  // Empty when nothing changed or the update is off. With storeLock held.
  VelmoraConfig updateSensorSamplingRates(uint32_t node, uint16_t oldRate,
                                          const VelmoraConfig& stored);
  // The count of port lists set so far.
  static uint64_t portListChanges();
  // The link kind of a serial source's port, from the port lists.
  DeviceConnection serialPortKind(const std::wstring& sourceName) const;
  // The members of the same name, with storeLock held.
  DeviceInfo deviceInfoLocked(uint32_t node);
  TimingInfo timingInfoLocked(uint32_t node);
  std::shared_ptr<const ChannelMap> channelMapLocked(uint32_t node);
  uint64_t serialNrLocked(uint32_t node) const;
  bool routedLocked(uint32_t node) const;
  void clearCachedInfoLocked(uint32_t node);

  // A new decoding state of the node, taken under storeLock.
  std::shared_ptr<const NodeDecodingState> takeDecodingState(uint32_t node, uint64_t changes,
                                                             uint64_t customChanges);
  // This thread's cached decoding state of the node, taken again when it is
  // out of date (decodingState).
  const std::shared_ptr<const NodeDecodingState>& cachedDecodingState(uint32_t node);
  // This thread's cached decoding state of the node while it is up to date,
  // else null. Never takes, replaces or drops a state, so that the calls
  // taking the node read it instead of the stores (the same answers, as the
  // state holds what the stores held) while a message's stages hold theirs
  // by reference.
  const NodeDecodingState* currentDecodingState(uint32_t node) const;
  // The node's receive slot, made on first use; storeLock held. Its address
  // stays valid for the transformer's life.
  NodeReceiveSlot& slotLocked(uint32_t node);
  // The node's receive slot, or null before its first use; storeLock held.
  const NodeReceiveSlot* findSlotLocked(uint32_t node) const;
  // Counted after each change of a store a decoding state is taken from
  // (the change stored first).
  void decodingStoresChanged();
  // The count of custom-channel changes so far.
  static uint64_t customChannelChanges();
  // getTimingSettings with the frame-counter flag given; `name`, when given,
  // is the source name for the log line; `record`: `sn` is recorded here.
  TimingSettings timingSettings(uint32_t node, uint32_t samplesInMessage, uint32_t sn,
                                const TimingInfo& timing, bool counted, const std::wstring* name,
                                bool record);
  // updateNodeStatus of a message's samples with the node's hardware type,
  // when known, and its receive slot, when known (else it is looked up).
  void updateNodeStatus(uint32_t node, std::span<Sample> samples,
                        std::optional<ServiceHardwareTypeID> hardware, NodeReceiveSlot* slot);
  // The GPS record's parts that fit in `block`, by the receiver's record.
  static void readGps(ByteReader& block, Sample& sample, const GPSConfiguration& gps);

  // setTimeAndLost of the samples in turn with storeLock held; `last` is
  // the node's last time (kept in it with `store`).
  void stampTimeAndLost(uint32_t node, std::span<Sample> samples, const TimingSettings& settings,
                        bool store, std::optional<double>& last);
  // Its lines: logs the sample at `at` (stamped, a loss, a repeated time or a
  // small step back) and stamps the rest, logging theirs, of a message the
  // first overload stamped up to it; storeLock held.
  void stampTimeAndLost(uint32_t node, std::span<Sample> samples, size_t at, TimingStampRun& run,
                        bool store);
  // updateNodeStatus of one map with storeLock held and the node's
  // hardware type given.
  static void updateBattery(BatteryState& state, ServiceHardwareTypeID hardware, StatusMap& status);
  // Sets the timing offsets of the node's model (valid records only). With
  // storeLock held.
  void applyTimingOffsets(uint32_t node, TimingInfo& info);
  // The frame-counter flag without recording an unknown node; storeLock held.
  bool frameCounterOf(uint32_t node) const;
  // The node's hardware type as its device info reports it, without
  // building the device info; storeLock held.
  ServiceHardwareTypeID hardwareIDLocked(uint32_t node) const;
  // The range factor of a legacy sensor record of the node; empty without
  // the record, or when the record cannot give one (logged once per node).
  std::optional<double> legacyRangeFactor(uint32_t node, ConfigType type);
  // True the first time a fault of `kind` (a bit) shows for the node's
  // current configuration, so that it is logged once. With storeLock held.
  bool firstConfigFault(uint32_t node, uint32_t kind);
  // The smallest modulo of the custom channels of a serial number (a modulo
  // of 0 counting as 1); 0 when it has none.
  static uint32_t lowestCustomModulo(uint64_t serialNr);

  // Lock order, outermost first: the validator's lock, held while it writes
  // to the link, whose path reads the stores (isRouted); then storeLock, then
  // the context's leaf lock (the custom channels and the port lists,
  // TransformerTables.h; never held while a port list is asked), taken
  // alone. So storeLock is never held while the validator is called.
  mutable std::mutex storeLock;

  std::shared_ptr<TransformListener> listener;
  std::shared_ptr<NodeValidator> nodeValidator;
  std::atomic<bool> firstTimingSettings{true};  // until the first timing of any node
  // Moved after each change getChangeCount counts (the change stored first).
  std::atomic<uint64_t> changes_{0};
  // Moved after each change of a store decoding states are taken from.
  std::atomic<uint64_t> decodingChanges_{0};
  // Tells this transformer's decoding states apart from those of one made
  // later at the same address (process-wide count of transformers).
  const uint64_t instance_;
  // Nodes with status values waiting (statusValues' size, written with
  // storeLock held): a message finds none without the lock.
  std::atomic<size_t> statusWaiting_{0};
  std::atomic<bool> interpolation{false};  // only ever switched on
  std::atomic<bool> eulerAngles{true};     // only ever switched off
  const SourceKind sourceKind;

  std::map<uint32_t, TimingInfo> timingInfo;                                          // storeLock
  std::map<uint32_t, std::map<uint32_t, std::pair<uint32_t, uint32_t>>> adcChannels;  // storeLock
  std::map<uint32_t, int32_t> radioVersion;                                           // storeLock
  std::map<uint32_t, Sample> lastSample;                                              // storeLock
  std::map<uint32_t, bool> frameCounter;                                              // storeLock
  std::map<uint32_t, ServiceResponseGetVersion> versions;                             // storeLock
  std::map<uint32_t, ServiceResponseGetSerialNr> serialNumbers;                       // storeLock
  std::map<uint32_t, DeviceConnection> deviceConnection;                              // storeLock
  std::map<uint32_t, StatusMap> statusValues;                                         // storeLock
  std::map<uint32_t, bool> routed;                                                    // storeLock
  std::map<uint32_t, bool> logging;                                                   // storeLock
  std::map<uint32_t, std::map<std::wstring, FlashFileItem>> flashFiles;               // storeLock
  std::map<uint32_t, int64_t> flashFilesTime;                                         // storeLock
  std::map<uint32_t, std::shared_ptr<VelmoraConfig>> configs;                         // storeLock
  std::map<uint32_t, CachedChannelMap> channelMaps;                                   // storeLock
  // Faults of the node's configuration already logged (bit per kind), until
  // the configuration changes.
  std::map<uint32_t, uint32_t> configFaultsLogged;  // storeLock
  std::map<uint32_t, std::wstring> gyroBiasTable;   // storeLock
  // Last sequence numbers and times, battery states: one slot per node
  // seen, never erased (decoding states hold their addresses), emptied when
  // the node is forgotten.
  std::map<uint32_t, NodeReceiveSlot> receiveSlots;  // storeLock
  // The construction's name, then the port name of the link last bound.
  std::wstring sourceName_;  // storeLock
};

}  // namespace velmora
