#pragma once
// What one digital I/O port of a node can do: a port number and 30 flags.
//
// Wire form, 17 bytes, no length byte:
//   0      ioID (all 8 bits)
//   1-4    the flags in declaration order: flag k is bit k % 8 of byte 1 + k / 8
//          (bits 7-6 of byte 4 are reserved)
//   5-16   reserved, written 0 and ignored

#include <array>
#include <cstdint>
#include <string>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"

namespace velmora {

struct IOCapabilityDescriptor {
  static constexpr uint8_t kLength = 17;

  uint8_t ioLength = kLength;  // 0 marks a descriptor that could not be read
  uint8_t ioID = 0;            // port number, counted from 0
  bool capADC = false;
  bool capDAC = false;
  bool capOutput10v = false;
  bool capOutput6v6 = false;
  bool capOutput5v = false;
  bool capOutput5v50imp = false;
  bool capOutput3v3 = false;
  bool capOutput3v350imp = false;
  bool capOutputNeg5v50imp = false;
  bool capOutputNeg10v = false;
  bool capOutputPolarityInverse = false;
  bool capInputLowThreshold = false;
  bool capInputHighThreshold = false;
  bool capInputPolarityInverse = false;
  bool capInput50imp = false;
  bool capSyncInput = false;
  bool capSyncOutput = false;
  bool capTriggerInputStartLog = false;
  bool capTriggerInputStopLog = false;
  bool capTriggerInputResetFrameCounter = false;
  bool capTriggerInputSendTimestamp = false;
  bool capTriggerInputEdge = false;
  bool capTriggerInputLevel = false;
  bool capTriggerInputHoldOff = false;
  bool capTriggerOutputPulse = false;
  bool capTriggerOutputLevel = false;
  bool capTriggerOutputToggle = false;
  bool capTriggerOutputStartLog = false;
  bool capTriggerOutputStopLog = false;
  bool capTriggerOutputResetFrameCounter = false;

  IOCapabilityDescriptor() = default;
  // `length` is the number of bytes left; fewer than 17 log and give ioLength 0.
  IOCapabilityDescriptor(const uint8_t* data, unsigned length);
  explicit IOCapabilityDescriptor(const std::wstring& text);

  // Writes the 17 bytes at the writer's position.
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
  static const boost::program_options::options_description& GetOptionDescription();

  // The flags in wire order, with their keys.
  struct Flag {
    const char* key;
    bool IOCapabilityDescriptor::*member;
  };
  static const std::array<Flag, 30>& Flags();
};

}  // namespace velmora
