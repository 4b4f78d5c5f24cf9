#pragma once
// The data protocol header (sub-protocol type 3, "QDP"). It occupies no bytes:
// its type field (0x06) is followed directly by the data payload, which runs
// to the end of the message, so the header chain ends at it.
//
// The version is read, like every header's, from bits 7-6 of the byte at the
// header's position, here the first payload byte (not consumed); it means
// nothing and only the text form shows it. An empty payload gives version 0.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class DataProtocolHeader : public SubProtocolHeader {
public:
  explicit DataProtocolHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length).
  static size_t WireLength(std::span<const uint8_t> bytes);
  // Version 0, for messages built to be sent or stored.
  DataProtocolHeader();

  // Writes nothing; returns 0.
  size_t GetBytes(ByteWriter& out) const override;

  // The map's data header; empty (and a line at threshold 1) when there is
  // none.
  static std::shared_ptr<DataProtocolHeader> getHeader(const HeaderMap& headers);
};

}  // namespace velmora
