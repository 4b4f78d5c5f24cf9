#pragma once
// Mode descriptors of one digital I/O port: the mode byte that leads every
// wire form, and the parameters of each mode (analog input and output,
// synchronisation, trigger input and output, digital input and output).
//
// Wire forms, offsets from the mode byte, big-endian:
//   ADC, DAC        no bytes at all (descriptor length 0)
//   Sync            0 mode | 1-4 syncFreq (float) | 5-8 phaseShift (float)
//   TriggerInput    0 mode | 1 type | 2 flags | 3 0 | 4-7 holdOffTime (float)
//   TriggerOutput   0 mode | 1 type | 2 flags | 3 0 | 4-7 pulse duration
//                   (pulse) or reset flags in byte 4 (level), else zeros
//   Input, Output   0 mode | 1 flags | 2 0 | 3-4 low level | 5-6 high level
//
// A mode built from text without "--modeID" takes its own class's mode; an
// explicit "--modeID" is kept as given, even when it names another mode. The
// plain IOModeDescriptor is the probe that tells the mode of bytes or text.

#include <cstdint>
#include <string>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/config/IOModes.h"
#include "data/config/ItemKindMembers.h"

namespace velmora {

struct IOModeDescriptor {
  IOModeID modeID;
  uint32_t descrLength;

  explicit IOModeDescriptor(IOModeID mode);
  // Reads the mode byte; with no byte at all logs and holds IOModeID::None.
  IOModeDescriptor(const uint8_t* data, unsigned length);
  // The mode of a text: its "--modeID", IOModeID::None when absent.
  explicit IOModeDescriptor(const std::wstring& text);
  virtual ~IOModeDescriptor() = default;
  IOModeDescriptor(const IOModeDescriptor&) = default;
  IOModeDescriptor& operator=(const IOModeDescriptor&) = default;
  IOModeDescriptor(IOModeDescriptor&&) = default;
  IOModeDescriptor& operator=(IOModeDescriptor&&) = default;

  // Writes the wire form at the writer's position. The base writes the mode
  // byte alone.
  virtual void Encode(ByteWriter& out) const;
  // " --modeID=<n>", without a class name.
  virtual std::wstring ToString() const;
  virtual std::wstring ToSimpleString() const;

  IOModeID GetModeID() const { return modeID; }
  uint32_t GetDescrLength() const { return descrLength; }
  static const boost::program_options::options_description& GetOptionDescription();

protected:
  // Subclass text step: "--modeID" when given, else `whenAbsent`.
  IOModeDescriptor(const std::wstring& text, IOModeID whenAbsent);
  void SetDescrLength(IOModeID mode) { descrLength = IOModeDescrLength(mode); }
};

// ADC and DAC write nothing and have no summary (the base's).
struct IOModeDescriptorADC : IOModeDescriptor {
  VM_ITEM_KIND_MEMBERS(IOModeDescriptorADC);
};

struct IOModeDescriptorDAC : IOModeDescriptor {
  VM_ITEM_KIND_MEMBERS(IOModeDescriptorDAC);
};

struct IOModeDescriptorSync : IOModeDescriptor {
  float syncFreq = 0;    // Hz
  float phaseShift = 0;  // s

  VM_ITEM_KIND_MEMBERS(IOModeDescriptorSync);
  std::wstring ToSimpleString() const override;
};

struct IOModeDescriptorTriggerInput : IOModeDescriptor {
  uint32_t triggerType = 0;  // 0 edge, 1 level, 0xFFFFFFFF disabled
  float holdOffTime = 0;     // s
  bool startLogging = false;
  bool stopLogging = false;
  bool resetFrameCounter = false;
  bool sendTimestampMessage = true;

  VM_ITEM_KIND_MEMBERS(IOModeDescriptorTriggerInput);
  std::wstring ToSimpleString() const override;
};

struct IOModeDescriptorTriggerOutput : IOModeDescriptor {
  uint32_t triggerType = 1;  // 0 pulse, 1 level, 2 toggle, 0xFFFFFFFF disabled
  float pulseDuration = 0;   // s, pulse triggers only
  bool startLogging = true;
  bool stopLogging = false;
  bool resetFrameCounter = false;
  bool levelResetStopLogging = true;  // level triggers only
  bool levelResetGPIOReset = false;   // level triggers only

  VM_ITEM_KIND_MEMBERS(IOModeDescriptorTriggerOutput);
  std::wstring ToSimpleString() const override;
};

struct IOModeDescriptorInput : IOModeDescriptor {
  int16_t lowLevelThreshold = 0;
  int16_t highLevelThreshold = 0;
  bool invertPolarity = false;
  bool setLowLevelThreshold = false;
  bool setHighLevelThreshold = false;
  bool enable50OhmImp = false;

  VM_ITEM_KIND_MEMBERS(IOModeDescriptorInput);
  std::wstring ToSimpleString() const override;
};

struct IOModeDescriptorOutput : IOModeDescriptor {
  int16_t lowLevelVoltage = 0;      // mV
  int16_t highlevelVoltage = 5000;  // mV; a text without the key gives 0
  bool invertPolarity = false;
  bool setLowLevelVoltage = false;
  bool setHighLevelVoltage = false;
  bool enable50OhmImp = false;

  VM_ITEM_KIND_MEMBERS(IOModeDescriptorOutput);
  std::wstring ToSimpleString() const override;
};

}  // namespace velmora
