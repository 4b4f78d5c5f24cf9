#pragma once
// What decoding a message of one node reads of its source's transformer: the
// channel map, the timing, the node's identity and the scale factors of its
// records, taken together under the transformer's store lock
// (TransformSample::decodingState) and never changed afterwards. Decoding a
// message, and every sample in it, reads this copy instead of taking the
// store lock once per value; the transformer keeps it until one of the
// stores it was taken from changes.
//
// A part that is not here (an empty optional, a null pointer) is one the
// stores did not hold either when the copy was taken: the decoder asks the
// transformer then, as it did without the copy, so that what the stores
// build on first use (the radio version, the ADC numbering) and what they log
// once per configuration (a record without a range factor) stays theirs.
//
// Beside the copy it names the node's receive slot (NodeReceiveSlot.h),
// which the transformer keeps at one address for its own life: the stages
// write the message's last sequence number, times and battery state there,
// under the store lock, without a search for the node.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/DeviceInfo.h"
#include "data/TimingInfo.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

struct GPSConfiguration;
struct NodeReceiveSlot;

struct NodeDecodingState {
  // ADC channel number -> (group, position in the group).
  using AdcNumbering = std::map<uint32_t, std::pair<uint32_t, uint32_t>>;

  uint32_t node = 0;
  // The count of the transformer's changes, and of the process-wide custom
  // channel changes, when the copy was taken.
  uint64_t changes = 0;
  uint64_t customChanges = 0;
  // Numbers every state taken in the process (from 1, never reused): a
  // thread that keeps something per state (the node's orientation engine)
  // keys it by this number instead of comparing the source name each message.
  uint64_t serial = 0;

  std::wstring sourceName;  // the transformer's source name
  std::shared_ptr<const ChannelMap> channels;
  bool frameCounter = false;
  bool interpolation = false;
  bool eulerAngles = true;  // a sample's orientation also as Euler angles
  // The node samples and transmits (its global sampling record says so): a
  // status sub-message of its own belongs to its next data sample.
  bool statusToNextSample = false;
  // The cached timing, when it is valid (an invalid one is derived again
  // for every message).
  std::optional<TimingInfo> timing;
  ServiceHardwareTypeID hardware = ServiceHardwareTypeID::Unknown;
  // The route the node's messages last told; empty before the first.
  std::optional<bool> routed;
  // Built by the transformer on the node's first signal strength and first
  // data-acquisition sample.
  std::optional<int32_t> radioVersion;
  std::shared_ptr<const AdcNumbering> adcNumbering;
  // The range factors of the legacy accelerometer, compass and gyroscope
  // records; empty without the record or when it gives none.
  std::optional<double> accelRange;
  std::optional<double> compassRange;
  std::optional<double> gyroRange;
  // The GPS receiver's record of the other-axis records.
  std::shared_ptr<const GPSConfiguration> gps;
  // The node's receive slot in the transformer the state was taken from
  // (never null in a taken state); written only under its store lock.
  NodeReceiveSlot* slot = nullptr;
};

}  // namespace velmora
