#include "io/headers/SerialHeader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "dll/DebugLog.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace velmora {

namespace {

// Size of the fixed header of a frame start of this version byte.
size_t fixedHeaderSize(uint8_t version) { return version == 0 ? 3 : version <= 3 ? 4 : 5; }

// The message of the frame at the start of `frame`; throws when the span
// ends before it.
std::span<const uint8_t> messageOf(std::span<const uint8_t> frame, const SerialHeader& h) {
  ByteReader r(frame.data(), frame.size(), "SerialHeader");
  r.Seek(h.GetHeaderSize());
  r.Require(h.length);
  return frame.subspan(h.GetHeaderSize(), h.length);
}

// The check sum of a message of a version 3 frame (its bytes, low 8 bits)
// or a later one (big-endian words, low 16 bits; an odd last byte is the
// high byte of a last word).
uint32_t messageSum(std::span<const uint8_t> m, int32_t version) {
  if (version == 3) {
    uint32_t sum = 0;
    for (const uint8_t b : m) sum += b;
    return sum & 0xFF;
  }
  // The words' sum is 256 times the sum of the bytes at even offsets (the
  // high bytes) plus the sum of those at odd offsets. Eight bytes at a time,
  // each kind of byte gathered in four 16-bit lanes, which 256 steps of at
  // most 255 cannot overflow: every frame is summed, so this runs for every
  // byte received.
  uint64_t high = 0;
  uint64_t low = 0;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FFULL;
    constexpr size_t kStepsPerFold = 256;
    const auto fold = [](uint64_t lanes) {
      return (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    };
    while (m.size() - i >= 8) {
      const size_t steps = std::min((m.size() - i) / 8, kStepsPerFold);
      uint64_t evenLanes = 0;
      uint64_t oddLanes = 0;
      for (size_t step = 0; step < steps; ++step, i += 8) {
        uint64_t bytes = 0;
        std::memcpy(&bytes, m.data() + i, sizeof(bytes));
        evenLanes += bytes & kLanes;  // offsets 0, 2, 4, 6: the first byte of each lane
        oddLanes += (bytes >> 8) & kLanes;
      }
      high += fold(evenLanes);
      low += fold(oddLanes);
    }
  }
  for (; i < m.size(); ++i) {
    (i % 2 == 0 ? high : low) += m[i];
  }
  return static_cast<uint32_t>((high << 8) + low) & 0xFFFF;
}

}  // namespace

SerialHeader::SerialHeader(std::span<const uint8_t> bytes) {
  ByteReader r(bytes.data(), bytes.size(), "SerialHeader");
  soh = r.U8();
  stx = r.U8();
  version = r.U8();
  if (version == 0) {
    length = 22;
  } else if (version <= 3) {
    length = r.U8();
  } else {
    length = r.U16();
  }
}

SerialHeader::SerialHeader(int32_t v, uint16_t l) : version(v), length(l) {}

size_t SerialHeader::GetHeaderSize() const {
  if (version < 3) return 3;
  return version == 3 ? 4 : 5;
}

void SerialHeader::Encode(ByteWriter& out) const {
  out.U8(soh);
  out.U8(stx);
  out.U8(static_cast<uint8_t>(version));
  if (version >= 4) {
    out.U16(length);
  } else if (version == 3) {
    out.U8(static_cast<uint8_t>(length & 0xFF));
  }
}

std::wstring SerialHeader::ToString() const {
  return L"SerialHeader , soh=" + std::to_wstring(soh) + L", stx=" + std::to_wstring(stx) +
         L", version=" + std::to_wstring(version) + L", length=" + std::to_wstring(length);
}

uint32_t SerialHeader::calcFCSsum(std::span<const uint8_t> frame) {
  ByteReader probe(frame.data(), frame.size(), "SerialHeader");
  if (probe.PeekU8(2) < 3) return 0;
  const SerialHeader h(frame);
  const uint32_t sum = messageSum(messageOf(frame, h), h.version);
  if (h.version == 3) {
    VM_LOG(2, "calcFCSsum: sum=" << sum);
  } else {
    VM_LOG(2, "calcFCSsum: sum16=" << sum);
  }
  return sum;
}

uint32_t SerialHeader::calcFCS(std::span<const uint8_t> frame) {
  ByteReader probe(frame.data(), frame.size(), "SerialHeader");
  const uint8_t v = probe.PeekU8(2);
  if (v < 3) return 0;
  const uint32_t sum = calcFCSsum(frame);
  return v == 3 ? ((0x100 - sum) & 0xFF) : ((0x10000 - sum) & 0xFFFF);
}

bool SerialHeader::checkFCS(std::span<const uint8_t> frame) {
  const SerialHeader h(frame);
  if (h.version < 3) return true;
  if (h.version > 4) {
    VM_LOG(0, "checkFCS: Unknown protocol version=" << h.version);
    return false;
  }
  ByteReader r(frame.data(), frame.size(), "SerialHeader");
  r.Seek(h.GetHeaderSize() + h.length);
  const uint32_t sum = calcFCSsum(frame);
  if (h.version == 3) {
    const uint32_t fcs = r.U8();
    VM_LOG(2, "checkFCS: FCS=" << fcs << ", FCS+FCSsum=uint8_t(" << fcs + sum
                               << ")=" << ((fcs + sum) & 0xFF));
    return ((fcs + sum) & 0xFF) == 0;
  }
  const uint32_t fcs = r.U16();
  VM_LOG(2, "checkFCS: FCS16=" << fcs << ", FCS+FCSsum=uint16_t(" << fcs + sum
                               << ")=" << ((fcs + sum) & 0xFFFF));
  return ((fcs + sum) & 0xFFFF) == 0;
}

std::vector<uint8_t> SerialHeader::Create(const std::shared_ptr<HeaderMap>& headers,
                                          const std::vector<uint8_t>& payload,
                                          uint32_t paddingMultiple, int32_t version) {
  if (!headers) {
    VM_LOG(0, "Create: HeaderMap=nullptr");
    return {};
  }
  std::vector<uint8_t> message = GeneralProtocolHeader::serialize(*headers, false);
  message.insert(message.end(), payload.begin(), payload.end());

  // A length that its field cannot hold would go out truncated, and no
  // receiver could find the frame's end: refuse the frame instead.
  const size_t maxLength = version == 3   ? 0xFF
                           : version >= 4 ? 0xFFFF
                                          : std::numeric_limits<size_t>::max();
  if (message.size() > maxLength) {
    VM_LOG(0, "Create: message of " << message.size() << " bytes is longer than version " << version
                                    << " frames can hold (" << maxLength << " bytes), not sent");
    return {};
  }

  const SerialHeader h(version, static_cast<uint16_t>(message.size()));
  std::vector<uint8_t> frame;
  frame.reserve(h.GetHeaderSize() + message.size() + 3 + paddingMultiple);
  ByteWriter w(frame, "SerialHeader");
  h.Encode(w);
  w.Write(message);
  uint32_t fcs = 0;
  if (version >= 3) {
    fcs = calcFCS(frame);
    if (version == 3) {
      w.U8(static_cast<uint8_t>(fcs));
    } else {
      w.U16(static_cast<uint16_t>(fcs));
    }
  }
  w.U8(kEnd);

  // Self-check: a version this parser does not accept shows up here.
  if (!checkFCS(frame)) {
    VM_LOG(1, "Write: failed check FCS=" << fcs << ", buffer=" << utils::toHexString(frame, 0));
  }
  if (paddingMultiple > 1 && frame.size() % paddingMultiple != 0) {
    w.Zeros(paddingMultiple - frame.size() % paddingMultiple);
  }
  return frame;
}

size_t SerialHeader::Parse(std::span<const uint8_t> buffer, size_t pos, size_t& start, size_t& end,
                           int32_t& version) {
  const size_t size = buffer.size();
  if (pos >= size) return pos;
  if (buffer[pos] != kSoh || (pos + 1 < size && buffer[pos + 1] != kStx)) return pos + 1;
  if (pos + 3 > size || pos + fixedHeaderSize(buffer[pos + 2]) > size) return pos;

  const SerialHeader h(buffer.subspan(pos));
  if (h.version < 3) {
    // Legacy frames carry no check sum; they are only skipped.
    return pos + h.length + 2;
  }
  version = h.version;
  const size_t d = h.GetHeaderSize() + h.length + h.fcsWidth() + 1;
  if (pos + d > size) {
    VM_LOG(2, "Packet not complete. header=" << h.ToString() << ", pos=" << pos << ", buffer "
                                             << utils::toHexString(buffer, 0));
    return pos;
  }
  if (buffer[pos + d - 1] != kEnd) {
    // Only soh and stx are given up: a frame may start inside the rejected bytes.
    VM_LOG(0, "No EOH. header=" << h.ToString() << ", pos=" << pos << ", buffer "
                                << utils::toHexString(buffer, 0));
    return pos + 2;
  }
  if ((h.version == 3 || h.version == 4) && !debug::IsEnabled(2)) {
    // The usual frame is checked in place, every byte of it known to be in
    // the buffer; checkFCS does the same and logs its sums at level 2.
    const size_t first = pos + h.GetHeaderSize();
    const uint32_t sum = messageSum(buffer.subspan(first, h.length), h.version);
    const uint8_t* fcsBytes = buffer.data() + first + h.length;
    const uint32_t fcs = h.version == 3 ? fcsBytes[0] : (uint32_t{fcsBytes[0]} << 8) | fcsBytes[1];
    if (((fcs + sum) & (h.version == 3 ? 0xFFu : 0xFFFFu)) == 0) {
      start = first;
      end = start + h.length;
      return pos + d;
    }
    VM_LOG(0, "Checksum not valid: pos=" << pos << ", buffer " << utils::toHexString(buffer, 0));
    return pos + d;
  }
  try {
    if (checkFCS(buffer.subspan(pos, d))) {
      start = pos + h.GetHeaderSize();
      end = start + h.length;
      return pos + d;
    }
    VM_LOG(0, "Checksum not valid: pos=" << pos << ", buffer " << utils::toHexString(buffer, 0));
  } catch (const std::exception& e) {
    VM_LOG(0, "Parsing error: " << e << ", pos=" << pos << ", buffer "
                                << utils::toHexString(buffer, 0));
  }
  return pos + d;
}

}  // namespace velmora
