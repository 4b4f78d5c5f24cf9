/*
 * Builds the data header, which adds no bytes to a message, and finds it in a header map.
 */
#include "io/headers/QDPHeader.h"

#include <algorithm>
#include <limits>
#include <string>

#include "data/ByteCodec.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"

namespace velmora {

// Zero can never exceed the bytes at hand, so a data header at the very end of a message still
// fits.
size_t DataProtocolHeader::WireLength(std::span<const uint8_t>) { return 0; }

DataProtocolHeader::DataProtocolHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::QDP, uint8_t{0}) {
  ReadOver(bytes);
}

DataProtocolHeader::DataProtocolHeader() : SubProtocolHeader(VelmoraProtocol::QDP, uint8_t{0}) {
  length = 0;
}

void DataProtocolHeader::Encode(ByteWriter&) const {}

std::shared_ptr<DataProtocolHeader> DataProtocolHeader::getHeader(const HeaderMap& headers) {
  auto h = FindHeader<DataProtocolHeader>(headers, VelmoraProtocol::QDP);
  if (!h) VM_LOG(1, "getHeader: no data protocol header available");
  return h;
}

}  // namespace velmora
