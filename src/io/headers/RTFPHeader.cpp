/*
 * Translates the reliable transport header between bytes and fields. The Make functions fill in a
 * header for one kind of message and Encode writes it out; WireLength tells from the first bytes
 * how long a header is, and the span constructor reads it. Message type and fragmented bit
 * together decide the layout, so setLength has to run again after either of them changes.
 */
#include "io/headers/RTFPHeader.h"

#include <stdexcept>

#include "data/ByteCodec.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"

namespace velmora {

TransportProtocolHeader::TransportProtocolHeader()
    : SubProtocolHeader(VelmoraProtocol::RTFP, uint8_t{0}) {}

size_t TransportProtocolHeader::WireLength(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 1;
  switch ((bytes[0] >> 3) & 7) {
    case Data:
      // The fragmented bit sits in the second byte. With one byte at hand the answer 2 is already
      // more than the size, which marks the header as cut short.
      if (bytes.size() < 2) return 2;
      return (bytes[1] & 0x80) ? 4 : 2;
    case Ack:
      if (bytes.size() < 2) return 2;
      return (bytes[1] & 0x80) ? 3 : 2;
    case Error: return 3;
    default: return 1;
  }
}

TransportProtocolHeader::TransportProtocolHeader(std::span<const uint8_t> bytes)
    : SubProtocolHeader(VelmoraProtocol::RTFP, bytes) {
  ByteReader r(bytes.data(), bytes.size(), "TransportProtocolHeader");
  const uint8_t b0 = r.U8();
  msgType = (b0 >> 3) & 7;
  setLength();
  // The first byte is already consumed, so only the rest is required: two more bytes for an Error,
  // whose length is 3.
  r.Require(static_cast<size_t>(length) - 1);
  // Message types this system does not know occupy one byte, but their second
  // byte still tells the sequence when the message has one.
  if (!r.AtEnd()) {
    const uint8_t b1 = r.U8();
    fragmented = (b1 & 0x80) != 0;
    reliable = (b1 & 0x40) != 0;
    seqID = b1 & 0x0F;
    // The window lies in the low three bits of the first byte but counts only when the second byte
    // has the fragmented bit set, so it can be taken only now.
    if (fragmented) wnd = b0 & 7;
    if (msgType == Data && fragmented) {
      frm = (b1 >> 4) & 3;
      const uint8_t b2 = r.U8();
      // The count is stored less one, so five bits cover 1 to 32; the packet size has 11 bits, at
      // most 2047. Bytes 0x1A 0x2C give fCount 3 + 1 = 4 and packetSize (2 << 8) | 0x2C = 556.
      fCount = static_cast<uint8_t>((b2 >> 3) + 1);
      packetSize = static_cast<uint16_t>(((b2 & 7) << 8) | r.U8());
    } else if (msgType == Ack && fragmented) {
      frameBits = r.U8() & 0x0F;
    } else if (msgType == Error) {
      error = r.U8();
    }
  }
  // The table length again: the fragmented bit read above may have changed it.
  setLength();
}

void TransportProtocolHeader::setLength() {
  switch (msgType) {
    case Data: length = fragmented ? 4 : 2; break;
    case Ack: length = fragmented ? 3 : 2; break;
    case Error: length = 3; break;
    default: length = 1; break;
  }
}

// Values are stored as given; Encode later keeps only the low 4 bits of seqID, 3 of wnd and 2 of
// frm. setLength comes last because it depends on msgType and fragmented.
TransportProtocolHeader TransportProtocolHeader::MakeData(bool fragmented, bool reliable,
                                                          uint8_t seqID, uint16_t packetSize,
                                                          uint8_t fCount, uint8_t wnd,
                                                          uint8_t frm) {
  TransportProtocolHeader h;
  h.msgType = Data;
  h.fragmented = fragmented;
  h.reliable = reliable;
  h.seqID = seqID;
  h.packetSize = packetSize;
  h.fCount = fCount;
  h.wnd = wnd;
  h.frm = frm;
  h.setLength();
  return h;
}

TransportProtocolHeader TransportProtocolHeader::MakeAck(uint8_t seqID) {
  TransportProtocolHeader h;
  h.msgType = Ack;
  h.reliable = true;
  h.seqID = seqID;
  h.fCount = 0;
  h.setLength();
  return h;
}

TransportProtocolHeader TransportProtocolHeader::MakeWindowAck(uint8_t seqID, uint8_t wnd,
                                                               uint8_t frameBits) {
  TransportProtocolHeader h;
  h.msgType = Ack;
  // Setting this bit makes the acknowledgement three bytes long and lets Encode write wnd and
  // frameBits.
  h.fragmented = true;
  h.reliable = true;
  h.seqID = seqID;
  h.wnd = wnd;
  h.frameBits = frameBits;
  h.fCount = 0;
  h.setLength();
  return h;
}

TransportProtocolHeader TransportProtocolHeader::MakeError(uint8_t seqID, uint32_t code) {
  TransportProtocolHeader h;
  h.msgType = Error;
  h.reliable = true;
  h.seqID = seqID;
  // Encode writes only the low byte of the code: 300 would go out as 44.
  h.error = code;
  h.fCount = 0;
  h.setLength();
  return h;
}

void TransportProtocolHeader::Encode(ByteWriter& out) const {
  const bool fragData = msgType == Data && fragmented;
  const bool fragAck = msgType == Ack && fragmented;
  uint8_t b0 = static_cast<uint8_t>((version << 6) | ((msgType & 7) << 3));
  if (fragData || fragAck) b0 |= wnd & 7;
  uint8_t b1 =
      static_cast<uint8_t>((fragmented ? 0x80 : 0) | (reliable ? 0x40 : 0) | (seqID & 0x0F));
  // The frame number fills bits 5-4, between the reliable bit and seqID. Fragmented and reliable
  // with frm 2 and seqID 5 give 0x80 | 0x40 | 0x20 | 0x05 = 0xE5.
  if (fragData) b1 |= static_cast<uint8_t>((frm & 3) << 4);
  out.U8(b0);
  out.U8(b1);
  switch (msgType) {
    case Data:
      if (!fragmented) return;
      // Mirrors the span constructor: fCount 4 and packetSize 556 give (3 << 3) + 2 = 0x1A, then
      // 0x2C.
      out.U8(static_cast<uint8_t>(((fCount - 1) << 3) + ((packetSize >> 8) & 7)));
      out.U8(static_cast<uint8_t>(packetSize & 0xFF));
      return;
    case Ack:
      if (fragmented) out.U8(frameBits & 0x0F);
      return;
    case Error: out.U8(static_cast<uint8_t>(error & 0xFF)); return;
    default: throw std::runtime_error("TransportProtocolHeader: unknown msg type");
  }
}

std::wstring TransportProtocolHeader::ErrorToString(uint32_t code) {
  switch (code) {
    case NoError: return L"No Error";
    case OutOfMemory: return L"Out of Memory";
    case SeqIDCompleted: return L"Seq.ID Completed";
    case ServiceUnavailable: return L"Service Unavailable";
    case Aborted: return L"Aborted";
    default: return std::to_wstring(code);
  }
}

std::wstring TransportProtocolHeader::ToString() const {
  std::wstring s = SubProtocolHeader::ToString() + L", fragmented=" +
                   utils::boolToString(fragmented) + L", reliable=" +
                   utils::boolToString(reliable) + L", msgType=" + std::to_wstring(msgType) +
                   L", seqID=" + std::to_wstring(seqID);
  if (msgType == Data && fragmented) {
    s += L", wnd=" + std::to_wstring(wnd) + L", frm=" + std::to_wstring(frm) + L", fCount=" +
         std::to_wstring(fCount) + L", packetSize=" + std::to_wstring(packetSize);
  } else if (msgType == Ack && fragmented) {
    s += L", wnd=" + std::to_wstring(wnd) + L", frameBits=" + std::to_wstring(frameBits);
  } else if (msgType == Error) {
    s += L", error=" + ErrorToString(error);
  }
  return s;
}

std::shared_ptr<TransportProtocolHeader> TransportProtocolHeader::getHeader(
    const HeaderMap& headers) {
  auto h = FindHeader<TransportProtocolHeader>(headers, VelmoraProtocol::RTFP);
  if (!h) VM_LOG(1, "getHeader: no transport header available");
  return h;
}

}  // namespace velmora
