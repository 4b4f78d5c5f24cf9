/*
 * Turns raw status bytes into scaled values in a caller's StatusMap. ParseStatusData picks the
 * layout from the channel: three plain bytes, or one two-byte entry holding a 4-bit id above a
 * 12-bit field. Entries read singly or in a run both end in DecodeStatusEntry, which interprets
 * the field and stores it. No state is kept here; the reader's position carries progress from one
 * entry to the next.
 */
#include "data/TransformSample.h"

#include "data/SensorInfo.h"
#include "data/StatusEntry.h"
#include "data/StatusFactors.h"

namespace velmora {

namespace {

constexpr uint8_t kMeasurementIdCount = 8;
constexpr uint32_t kEntrySize = 2;

// Measurement ids of the measurement-id layout.
enum MeasurementId : uint8_t {
  BatteryVoltage = 0,
  StateOfCharge = 1,
  InsideTemperature = 2,
  AmbientTemperature = 3,
  PowerInputPresent = 4,
  PowerInputVoltage = 5,
  PowerConsumption = 6,
  ChargeCurrent = 7,
};

// A 12-bit two's complement field.
double signed12(uint32_t field) {
  const int32_t v = static_cast<int32_t>(field & 0xFFFu);
  // Bit 11 is the sign: 0x7FF stays 2047, 0x800 becomes -2048 and 0xFFF becomes 4095 - 4096 = -1.
  return static_cast<double>((v & 0x800) ? v - 0x1000 : v);
}

double factorAt(const std::vector<double>& factors, size_t i, double missing) {
  return i < factors.size() ? factors[i] : missing;
}

}  // namespace

std::vector<double> TransformSample::getStatusFactors(uint8_t statusVersion) {
  return StatusFactors(statusVersion);
}

uint8_t TransformSample::getStatusMeasurementID(uint8_t firstByte) {
  return static_cast<uint8_t>(firstByte >> 4);
}

uint8_t TransformSample::getStatusMeasurementID(const ByteReader& entry) {
  return getStatusMeasurementID(entry.PeekU8(entry.Position()));
}

uint32_t TransformSample::getStatusMeasurementSize(uint8_t measurementID) {
  return measurementID < kMeasurementIdCount ? kEntrySize : 1;
}

void TransformSample::ParseStatusV0Data(ByteReader& block, const std::vector<double>& factors,
                                        StatusMap& status) {
  // Factors go by byte position, not by key: the second byte is scaled by factors[1] but stored
  // under key 2.
  static constexpr int32_t kKeys[3] = {0, 2, 4};
  // Checked up front, so a short block throws before any key is overwritten.
  block.Require(3);
  for (size_t b = 0; b < 3; ++b) {
    const uint8_t byte = block.U8();
    StatusValue v;
    v.statusVersion = 0;
    v.value = byte * factorAt(factors, b, 1.0);
    v.raw = byte;
    status[kKeys[b]] = v;
  }
}

bool DecodeStatusEntry(uint8_t high, uint8_t low, const std::vector<double>& factors,
                       StatusMap& status) {
  const uint8_t id = TransformSample::getStatusMeasurementID(high);
  if (id >= kMeasurementIdCount) {
    return false;
  }
  // Bytes 0x1A 0x2C give id 1 and field 0xA2C, which is 2604.
  const uint32_t field = (static_cast<uint32_t>(high & 0x0Fu) << 8) | low;

  double value = 0.0;
  switch (id) {
    case InsideTemperature:
    case AmbientTemperature:
    case ChargeCurrent: value = signed12(field); break;
    case PowerInputPresent: value = (field & 0xFFu) != 0 ? 5.0 : 0.0; break;
    case PowerInputVoltage: value = static_cast<double>(field & 0xFFu); break;
    case BatteryVoltage:
    case StateOfCharge:
    case PowerConsumption:
    default: value = static_cast<double>(field); break;
  }
  // The raw value stays the unsigned 12-bit field, even where the value is signed or uses the low
  // byte alone: a temperature field 0xFFF gives -1 times its factor, with raw 4095.
  const StatusValue v(1, value * factorAt(factors, id, 1.0), field);
  if (status.empty()) {
    // A sample's first entry: nothing to search, and built in its place (a
    // value built beside it and then moved in is read back before its
    // stores have landed, once for every decoded sample).
    status.try_emplace(status.end(), id, v.statusVersion, v.value, v.raw);
  } else {
    status[id] = v;
  }
  return true;
}

bool TransformSample::ParseStatusV1Data(ByteReader& entry, const std::vector<double>& factors,
                                        StatusMap& status) {
  const uint8_t id = getStatusMeasurementID(entry);
  // Tested before Require, so a lone last byte with an undefined id returns false instead of
  // throwing.
  if (id >= kMeasurementIdCount) {
    return false;
  }
  entry.Require(kEntrySize);
  const uint8_t high = entry.U8();
  const uint8_t low = entry.U8();
  return DecodeStatusEntry(high, low, factors, status);
}

size_t TransformSample::ParseStatusV1Entries(ByteReader& payload,
                                             const std::vector<double>& factors,
                                             StatusMap& status) {
  size_t decoded = 0;
  while (!payload.AtEnd()) {
    const uint8_t id = getStatusMeasurementID(payload);
    // An undefined id has to end the loop, since ParseStatusV1Data would not move the reader past
    // it. The size test leaves a cut-off last entry unread instead of letting Require throw.
    if (id >= kMeasurementIdCount || payload.Remaining() < getStatusMeasurementSize(id)) {
      break;
    }
    ParseStatusV1Data(payload, factors, status);
    ++decoded;
  }
  return decoded;
}

bool TransformSample::ParseStatusData(ByteReader& block, Sample& sample, const Channel& channel) {
  // The count only selects the layout; three bytes are read whatever its non-zero value.
  if (channel.nValues != 0) {
    ParseStatusV0Data(block, channel.conversionFactors, sample.status);
    return true;
  }
  return ParseStatusV1Data(block, channel.conversionFactors, sample.status);
}

}  // namespace velmora
