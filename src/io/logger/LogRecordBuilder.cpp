/*
 * Frames bytes in memory as native log records: the message form serializes a header chain,
 * appends the payload and passes the result to the general form, which puts length and type in
 * front.
 */
#include "io/logger/LogRecordBuilder.h"

#include <memory>

#include "data/ByteCodec.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"

namespace velmora {

std::vector<uint8_t> LogRecordBuilder::CreateRecord(const std::vector<uint8_t>& body,
                                                    uint8_t type) {
  std::vector<uint8_t> record;
  record.reserve(body.size() + 5);
  ByteWriter out(record, "LogRecordBuilder");
  // The length counts its own four bytes and the type byte, so a 3-byte body gives 8 and an empty
  // one 5.
  out.U32(static_cast<uint32_t>(body.size() + 5));
  out.U8(type);
  out.Write(body);
  return record;
}

std::vector<uint8_t> LogRecordBuilder::CreateMessageRecord(uint32_t node, uint32_t sn,
                                                           bool routed,
                                                           const std::vector<uint8_t>& payload) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(node, 0, routed);
  headers[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
  headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  std::vector<uint8_t> block = GeneralProtocolHeader::serialize(headers, false);
  // Joined before framing, so that the record's length covers headers and payload together.
  block.insert(block.end(), payload.begin(), payload.end());
  return CreateRecord(block, kMessageRecord);
}

}  // namespace velmora
