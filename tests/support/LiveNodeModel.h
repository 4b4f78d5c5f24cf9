#pragma once
// A node that streams as a real one does, for the demo program, the GUI
// tests and the benchmarks: its identity and configuration set, and the
// data messages it sends frame by frame, made from one simulated motion
// (SimulatedMotion) or, for the data-acquisition kind, from two sine waves.
//
// Radio timing as the node's configuration states it: a frame of `nSlots`
// slots at `slotFrequency` lasts samplesPerMessage / rate seconds and
// carries one data message, stamped with the sequence number of the node's
// slot in that frame (frame × nSlots + slot: the sequence number counts radio
// slots, not messages). The library times samples from exactly that.
//
// Kinds:
// - Motion (a Tarsyn V with GNSS): accelerometer (channel 0, 4 g),
//   gyroscope (1, 2000 °/s) and compass (2, at most 100 Hz) three-axis,
//   status entries of the measurement-id layout (3: battery voltage, state
//   of charge, inside temperature, one a second in turn, each in a trailing
//   status message) and GNSS fixes at 5 Hz (4). A sample whose slower
//   channels are due starts a sample message of its own, so a frame's
//   payload is a run of sample messages of one channel set each.
// - DataAcquisition (a ZuvoDAQ): two 24-bit analog inputs (channels 0 and
//   1) with a 1 Hz sine of 1.2 V and a 0.25 Hz sine of 0.6 V.
// Both answer status requests with a battery near 4.02 V and the
// temperature (SimulatedNodeSpec::answers).
//
// Message(k) is a pure function of k: a benchmark takes a time span of a
// node's messages without any link (Messages, SerialFrame); a gateway
// streams them at their own pace (SimulatedGateway::StreamMessages, with
// Source and FramePeriod). Free of the test framework.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "support/SimulatedGateway.h"
#include "support/SimulatedMotion.h"

namespace velmora::test {

class LiveNodeModel {
public:
  enum class Kind { Motion, DataAcquisition };

  struct Options {
    Kind kind = Kind::Motion;
    uint32_t id = 5;        // the node's address on the link
    uint32_t number = 101;  // the node number its serial number carries
    uint32_t rate = 200;    // samples per second, 1 to 8000
    uint32_t samplesPerMessage = 4;
    double phase = 0;  // seconds the node's motion (or waves) run ahead
    // The node's clock at its first GNSS fix, seconds since 1970.
    int64_t utcStart = 1700000000;
    bool routed = false;  // behind the gateway: sends through the reliable transport
  };

  // Throws std::invalid_argument for a rate or frame size out of range, or
  // a frame whose sample messages do not fit one data message: a payload
  // holds several sample messages only while they take 255 bytes or less
  // together (a frame of one channel set may be one long message).
  explicit LiveNodeModel(const Options& options);

  // The demo's set: `count` nodes at `rate` with `samplesPerMessage`, at
  // addresses 5, 6, ... with node numbers 101, 102, ...; every node a motion
  // node with its own phase, except that the last of two or more is a
  // data-acquisition node. The GNSS clocks start at `utcStart`.
  static std::vector<LiveNodeModel> DemoSet(uint32_t count, uint32_t rate,
                                            uint32_t samplesPerMessage, int64_t utcStart);

  const Options& GetOptions() const { return options_; }
  // Identity, configuration set (matching the stream) and status answers,
  // as SimulatedGateway::AddNode takes them.
  SimulatedNodeSpec Spec() const;

  // The radio timing of the configuration set.
  uint16_t SlotFrequency() const { return slotFrequency_; }
  uint32_t SlotsPerFrame() const { return slots_; }
  uint32_t Slot() const { return slot_; }
  // Seconds from one message to the next.
  double FramePeriod() const;
  // Frames the node's counter stood at when the stream's message 0 went out
  // (a node that has been running for a while).
  uint64_t FirstFrame() const { return firstFrame_; }
  uint32_t CompassModulo() const { return compassModulo_; }
  uint32_t GnssModulo() const { return gnssModulo_; }

  // Message k of the stream: its sequence number and data payload. Sample j
  // of the stream (j = k × samplesPerMessage + i) shows the motion at
  // j / rate seconds.
  SimulatedGateway::StreamMessage Message(uint64_t k) const;
  // The messages whose first sample falls in [from, to) seconds of the
  // stream.
  std::vector<SimulatedGateway::StreamMessage> Messages(double from, double to) const;
  // Message k as the node puts it on a serial link to `host`: addressing,
  // frame encapsulation, data header and payload, in a version 4 frame (not
  // routed, whatever the options say).
  std::vector<uint8_t> SerialFrame(const SimulatedGateway::StreamMessage& message,
                                   uint32_t host = 0) const;
  // What a gateway calls for each message.
  std::function<SimulatedGateway::StreamMessage(uint64_t)> Source() const;

  // The inputs' values at `seconds` (data-acquisition kind), volts.
  std::array<double, 2> Inputs(double seconds) const;
  const SimulatedMotion& Motion() const { return motion_; }

private:
  // Samples of one channel set in a row: one sample message.
  struct Run {
    std::vector<uint32_t> channels;
    size_t bytes;  // per sample
    uint32_t count;
  };
  std::vector<Run> runsOf(uint64_t firstSample) const;
  bool statusDue(uint64_t firstSample) const;
  std::vector<uint8_t> motionPayload(uint64_t firstSample) const;
  std::vector<uint8_t> inputsPayload(uint64_t firstSample) const;
  // Throws std::invalid_argument when some frame's sample messages would
  // not be cut as written (see LiveNodeModel.cpp).
  void checkFramesFit() const;

  Options options_;
  SimulatedMotion motion_;
  uint16_t slotFrequency_ = 2000;
  uint32_t slots_ = 40;
  uint32_t slot_ = 0;
  uint64_t firstFrame_ = 0;
  uint32_t compassModulo_ = 1;
  uint32_t gnssModulo_ = 1;
};

}  // namespace velmora::test
