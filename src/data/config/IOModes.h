#pragma once
// Numbering of the digital I/O records, shared by the I/O configuration
// records and the I/O command messages. Values outside the named ones can be
// held (they come from nodes and texts) and have no class and no content.

#include <cstdint>

namespace velmora {

// How one I/O port is used.
enum class IOModeID : uint32_t {
  ADC = 0,   // analog input
  DAC = 1,   // analog output
  Sync = 2,  // synchronisation line
  TriggerInput = 3,
  TriggerOutput = 4,
  Input = 5,   // digital input
  Output = 6,  // digital output
  None = 7,    // neither the bytes nor the text named a mode
};

// Wire length of a mode descriptor, its mode byte included. ADC and DAC modes
// occupy no bytes; unknown modes have no length.
constexpr uint32_t IOModeDescrLength(IOModeID mode) {
  switch (mode) {
    case IOModeID::Sync: return 9;
    case IOModeID::TriggerInput:
    case IOModeID::TriggerOutput: return 8;
    case IOModeID::Input:
    case IOModeID::Output: return 7;
    default: return 0;
  }
}

// Settings shared by all ports of a node.
enum class IOCommonModeID : uint32_t {
  AdvGWSync = 0,  // gateway synchronisation
  None = 1,       // read from no bytes
};

// Content bytes that follow the common-mode byte.
constexpr uint32_t IOCommonDescrLength(IOCommonModeID mode) {
  return mode == IOCommonModeID::AdvGWSync ? 3 : 0;
}

// Kind of one I/O configuration descriptor.
enum class IOConfigurationDescriptorType : uint32_t {
  Specific = 0,  // sets the modes of one port
  Common = 1,    // settings shared by all ports
  None = 2,      // read from fewer than two bytes
};

}  // namespace velmora
