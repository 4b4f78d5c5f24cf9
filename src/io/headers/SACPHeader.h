#pragma once
// The service-access header (sub-protocol type 16, "SACP") of the gateways'
// and nodes' request-and-response service functions. Unlike the other
// headers it carries its payload, so the header alone writes the whole
// service message.
//   version 0: byte 0 = version-0 message code (bits 5-0), byte 1 = requestID
//   version 1: byte 0 = 0x40 | msgType (bits 5-0), byte 1 = msgGroup (low
//              8 bits), byte 2 = requestID
// Request ID 255 marks a message that answers no request. Versions 2 and 3
// are read as a one-byte header (group 0, type 1, request ID 255) and cannot
// be written.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class ServiceProtocolHeader : public SubProtocolHeader {
public:
  static constexpr uint8_t kUnsolicited = 255;

  // Reads a received header; the payload stays empty. Throws
  // std::runtime_error when the bytes end inside the header.
  explicit ServiceProtocolHeader(std::span<const uint8_t> bytes);
  // Bytes a header starting with `bytes` occupies; more than bytes.size()
  // when they cannot hold it (or cannot yet tell its length).
  static size_t WireLength(std::span<const uint8_t> bytes);
  // For sending: version 0 or 1.
  ServiceProtocolHeader(ServiceGroup msgGroup, uint8_t msgType, std::vector<uint8_t> payload,
                        uint8_t requestID, ServiceVersion version);

  // Header and payload; throws std::runtime_error for a header of version 2
  // or 3, which has no layout to write.
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;

  // The typed response of a received service message. `message` runs from
  // this header's first byte to the end of the message; (requestGroup,
  // requestType) is the request it is taken to answer. Empty, with a line at
  // threshold 0, when the message is no answer to that request or the request
  // has no response class.
  std::shared_ptr<ServiceResponse> GetServiceResponse(std::span<const uint8_t> message,
                                                      ServiceGroup requestGroup,
                                                      uint8_t requestType) const;

  // The map's service header; empty (and a line at threshold 2) when there is
  // none.
  static std::shared_ptr<ServiceProtocolHeader> getHeader(const HeaderMap& headers);

  ServiceGroup msgGroup = ServiceGroup::General;  // 8 bits on the wire
  uint8_t msgType = 0;                            // 6 bits on the wire
  uint8_t requestID = kUnsolicited;
  std::vector<uint8_t> payload;  // filled for sending only
};

}  // namespace velmora
