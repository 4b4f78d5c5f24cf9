#pragma once
// The timing of one node's samples as derived from its configuration: how
// sequence numbers map to time, the sampling rate and the offsets of its
// model. A transformer caches one per node until the inputs change.

#include <cstdint>

namespace velmora {

struct TimingInfo {
  bool slotted = false;            // sequence numbers count radio slots
  bool valid = false;              // the timing is known; sample times are valid
  bool zeroPackets = true;         // the node sends empty samples to keep the grid
  bool addFrameToSn = false;       // a frame is added to the sequence number
  bool alignToSampleGrid = false;  // times are placed on the sample grid
  uint32_t nSlots = 1;             // slots (sequence numbers) per frame
  uint32_t lowestModulo = 1;       // smallest modulo of the node's channels
  double slotFrequency = 2000.0;   // slots per second
  double rate = 200.0;             // samples per second
  uint32_t frameSize = 4;          // messages per frame
  double timeOffset = 0.0;         // ticks of 1/60,000,000 s
  double sampleOffset = 0.0;       // seconds added to every sample time

  bool operator==(const TimingInfo&) const = default;
};

// The timing of one data message: the node's timing with the time of the
// message's sequence number and the samples per message the timing expects.
struct TimingSettings : TimingInfo {
  double snTime = 0.0;   // seconds
  uint32_t nodeSPM = 0;  // samples per message by the node's timing

  bool operator==(const TimingSettings&) const = default;
};

}  // namespace velmora
