#pragma once
// Entries of a node's I/O configuration list: a port-specific descriptor sets
// the modes of one port, a common descriptor holds settings shared by all ports.
// The plain IOConfigurationDescriptor is the probe that tells an entry's kind.
//
// Wire form, offsets from the descriptor's first byte:
//   0     ioLength: the whole descriptor, this byte included
//   1     bit 7 kind (0 port-specific, 1 common), bits 6-0 ioID or commonID
//   2..   port-specific: the mode descriptors one after another
//         common: the content of the common-mode descriptor
// The length byte written is always the number of bytes written; a port
// whose modes need more than 255 bytes is refused.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/config/IOCommonDescriptor.h"
#include "data/config/IOModeDescriptor.h"
#include "data/config/IOModes.h"

namespace velmora {

struct IOConfigurationDescriptor {
  IOConfigurationDescriptorType confDescriptorType;
  uint8_t ioLength = 0;  // as the first byte stated; 0 when built by default or from text

  explicit IOConfigurationDescriptor(IOConfigurationDescriptorType type);
  // The kind and length of the descriptor at `data`; with fewer than two
  // bytes logs and holds kind None and length 0.
  IOConfigurationDescriptor(const uint8_t* data, unsigned length);
  // The kind of a text: port-specific when it has "--ioSpecificDescriptor",
  // otherwise common.
  explicit IOConfigurationDescriptor(const std::wstring& text);
  virtual ~IOConfigurationDescriptor() = default;
  IOConfigurationDescriptor(const IOConfigurationDescriptor&) = default;
  IOConfigurationDescriptor& operator=(const IOConfigurationDescriptor&) = default;
  IOConfigurationDescriptor(IOConfigurationDescriptor&&) = default;
  IOConfigurationDescriptor& operator=(IOConfigurationDescriptor&&) = default;

  // Writes the descriptor at the writer's position; the base writes nothing.
  virtual void Encode(ByteWriter& out) const;
  virtual std::wstring ToString() const;
  virtual std::wstring ToSimpleString() const;

  IOConfigurationDescriptorType GetConfDescriptorType() const { return confDescriptorType; }
  uint8_t GetIOLength() const { return ioLength; }
  static const boost::program_options::options_description& GetOptionDescription();
};

struct IOConfigurationDescriptorSpecific : IOConfigurationDescriptor {
  uint8_t ioID;  // port number from 0; only the low 7 bits reach the wire
  std::vector<std::shared_ptr<IOModeDescriptor>> ioSpecificDescriptors;

  explicit IOConfigurationDescriptorSpecific(uint8_t ioID);
  // `length` is the descriptor's own length (its first byte). Modes are read
  // while they start inside it; a mode that does not fit ends the list.
  IOConfigurationDescriptorSpecific(const uint8_t* data, unsigned length);
  explicit IOConfigurationDescriptorSpecific(const std::wstring& text);

  // Throws std::runtime_error when the modes need more than 253 bytes.
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;
  // The modes' summaries, "; " between them; empty summaries left out.
  std::wstring ToSimpleString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

struct IOConfigurationDescriptorCommon : IOConfigurationDescriptor {
  std::shared_ptr<IOCommonDescriptor> ioCommonDescriptor;  // empty: writes nothing

  IOConfigurationDescriptorCommon();
  // `length` is the descriptor's own length (its first byte).
  IOConfigurationDescriptorCommon(const uint8_t* data, unsigned length);
  explicit IOConfigurationDescriptorCommon(const std::wstring& text);

  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

}  // namespace velmora
