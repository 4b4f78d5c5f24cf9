#pragma once
// The remote-reprogramming header (sub-protocol type 17, "RRP"): the message
// type of the firmware reprogramming protocol. One byte, version in bits 7-6
// and the message type in bits 5-0; the message's payload follows it. The
// node answers with RETURN (one byte: success when not 0) or RETURN_CODE (one
// byte: the response code, success when below 2).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class RemoteReprogrammingProtocolHeader : public SubProtocolHeader {
public:
  enum MsgType : uint8_t {
    LOCK_FLASH = 1,
    FIRMWARE_DATA = 2,
    VERIFY_CRC = 3,
    RUN_LOADER = 4,
    UNLOCK_FLASH = 5,
    SET_TARGET = 6,
    RETURN = 32,
    RETURN_CODE = 33,
  };

  // Throws std::runtime_error when no byte is given.
  explicit RemoteReprogrammingProtocolHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length).
  static size_t WireLength(std::span<const uint8_t> bytes);
  // Version 0, for a request to a node.
  explicit RemoteReprogrammingProtocolHeader(uint8_t msgType);

  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;

  // The map's reprogramming header; empty (and a line at threshold 1) when
  // there is none.
  static std::shared_ptr<RemoteReprogrammingProtocolHeader> getHeader(const HeaderMap& headers);
  // The type's name ("LOCK_FLASH", ..., "RETURN_CODE"), else its decimal number.
  static std::wstring MsgTypeToString(uint8_t msgType);
  // An answer (RETURN, RETURN_CODE): its result byte lies behind the header.
  bool CarriesResult() const;

  uint8_t msgType = 0;  // 6 bits
};

}  // namespace velmora
