#pragma once
// Per-source transformer of decoded samples. For now it holds the status value
// decoding, which uses no state of a transformer and is shared by the sample
// decoder, the status configuration record and the status service response.

#include <cstdint>
#include <vector>

#include "data/ByteCodec.h"
#include "data/StatusValue.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

struct Sample;

class TransformSample {
public:
  // Conversion factors indexed by byte position (status version 0) or by
  // measurement id (status version 1); empty for any other version.
  static std::vector<double> getStatusFactors(uint8_t statusVersion);

  // Measurement id of a measurement-id entry: bits 7-4 of its first byte.
  static uint8_t getStatusMeasurementID(uint8_t firstByte);
  // The id of the entry at the reader's position (the reader does not move);
  // throws std::runtime_error when no byte is left.
  static uint8_t getStatusMeasurementID(const ByteReader& entry);
  // Bytes per entry: 2 for the defined ids 0 to 7, 1 for any other id.
  static uint32_t getStatusMeasurementSize(uint8_t measurementID);

  // Decodes a 3-byte legacy block at the reader's position into keys 0, 2, 4
  // (overwriting them) and moves past it. A factor missing from a short list
  // counts as 1.0. Throws std::runtime_error (reader unchanged) when fewer than
  // 3 bytes are left.
  static void ParseStatusV0Data(ByteReader& block, const std::vector<double>& factors,
                                StatusMap& status);

  // Decodes one measurement-id entry at the reader's position into the key of
  // its id (overwriting it) and moves past its 2 bytes; returns true. An entry
  // with an undefined id (8 or more) stores nothing, leaves the reader where
  // it was and returns false. A factor list without an entry for the id leaves
  // the value unscaled. Throws std::runtime_error when the entry is cut short.
  static bool ParseStatusV1Data(ByteReader& entry, const std::vector<double>& factors,
                                StatusMap& status);

  // Walks a payload of consecutive measurement-id entries: stops at an
  // undefined id or where the next entry would pass the end of the reader.
  // Never reads past the end; returns the number of entries decoded.
  static size_t ParseStatusV1Entries(ByteReader& payload, const std::vector<double>& factors,
                                     StatusMap& status);

  // Decodes one status block of a sample message into the sample's status
  // map with the channel's conversion factors: the legacy layout when the
  // channel states a value count, else one measurement-id entry. Returns false
  // for a measurement-id entry with an undefined id (nothing is stored).
  // Throws std::runtime_error when the block is cut short.
  static bool ParseStatusData(ByteReader& block, Sample& sample, const Channel& channel);
};

}  // namespace velmora
