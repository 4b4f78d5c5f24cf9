#pragma once
// Common-mode descriptors: I/O settings that apply to all ports of a node.
// They ride inside a common I/O configuration descriptor, which writes their
// length before them and marks its kind in the top bit of the first byte.
//
// Wire form, offsets from the common-mode byte:
//   0     bits 6-0 commonID (bit 7 is the enclosing descriptor's kind)
//   gateway synchronisation (commonID 0), 3 content bytes:
//   1     bits 7-5 syncRev, bits 4-0 syncReserved
//   2     bit 0 select6v6Over5v, other bits 0
//   3     0

#include <cstdint>
#include <string>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/config/IOModes.h"

namespace velmora {

struct IOCommonDescriptor {
  IOCommonModeID commonID;
  uint32_t descrLength;  // content bytes after the common-mode byte

  explicit IOCommonDescriptor(IOCommonModeID mode);
  // Reads the common-mode byte; with no byte logs and holds IOCommonModeID::None.
  IOCommonDescriptor(const uint8_t* data, unsigned length);
  // The mode of a text: its "--commonID", 0 when absent.
  explicit IOCommonDescriptor(const std::wstring& text);
  virtual ~IOCommonDescriptor() = default;
  IOCommonDescriptor(const IOCommonDescriptor&) = default;
  IOCommonDescriptor& operator=(const IOCommonDescriptor&) = default;
  IOCommonDescriptor(IOCommonDescriptor&&) = default;
  IOCommonDescriptor& operator=(IOCommonDescriptor&&) = default;

  // Writes the common-mode byte at the writer's position.
  virtual void Encode(ByteWriter& out) const;
  // " --commonID=<n>", without a class name.
  virtual std::wstring ToString() const;

  IOCommonModeID GetCommonModeID() const { return commonID; }
  uint32_t GetDescrLength() const { return descrLength; }
  static const boost::program_options::options_description& GetOptionDescription();

private:
  void SetDescrLength(IOCommonModeID mode) { descrLength = IOCommonDescrLength(mode); }
};

struct IOCommonDescriptorAdvGWSync : IOCommonDescriptor {
  uint8_t syncRev = 0;       // low 3 bits reach the wire
  uint8_t syncReserved = 0;  // low 5 bits reach the wire
  bool select6v6Over5v = false;

  IOCommonDescriptorAdvGWSync();
  // `data` points at the first content byte (after the common-mode byte) and
  // `length` counts the content bytes; fewer than 3 log and keep the defaults.
  IOCommonDescriptorAdvGWSync(const uint8_t* data, unsigned length);
  explicit IOCommonDescriptorAdvGWSync(const std::wstring& text);

  // The common-mode byte and the 3 content bytes.
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

}  // namespace velmora
