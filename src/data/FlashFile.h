#pragma once
// Parses one native-log record, as the native log reader hands it out (a type
// byte and its body, optionally behind its length field), into what a live
// connection would have delivered for the same bytes: the node, the sequence
// number, samples, configurations and commands, a service response, or the
// log's source information. The data payload itself is decoded by the data
// source's decoders (FlashFileTransform), which also learn what the record
// teaches about the node (sequence-number kind, gyroscope bias table,
// configurations, service responses).
//
// Record types: 0, 1 and 5 node data records (u32 serial number, then a data
// payload; 5 counts frames), 2 a received message (header chain and
// payload), 3 source information, 4 a configuration record (a configuration
// container, optionally the node ID and gyroscope bias blocks).
//
// Every field is checked against the record before it is read: a problem of
// the record's framing is logged and leaves the result as far as it was
// filled. The parser throws nothing itself; the decoders it calls may.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/FlashFileTransform.h"

namespace velmora {

class CachedHeaders;
struct Sample;
class VelmoraConfig;
struct VelmoraCommands;
struct ServiceResponse;
struct LogWriterSourceInfo;

class FlashFile {
public:
  // A parser to use record after record (Parse): its vectors and header map
  // keep their storage from one record to the next, unless someone kept
  // hold of a vector (then the next record gets a new one); the samples of
  // one record are set anew in place by the next record's decoding
  // (SampleSlots).
  explicit FlashFile(FlashFileTransform& transform);
  // One record, parsed at once. `typeOffset` is where the type byte stands:
  // 0 for a record without its length field, else the field's width.
  // Records without addressing belong to `defaultNode` (callers pass the
  // node of the previous record).
  FlashFile(const std::vector<uint8_t>& record, uint64_t typeOffset, FlashFileTransform& transform,
            uint32_t defaultNode);
  ~FlashFile();
  FlashFile(const FlashFile&) = delete;
  FlashFile& operator=(const FlashFile&) = delete;

  // Parses a record as the second constructor does: afterwards every field
  // tells of this record alone.
  void Parse(std::span<const uint8_t> record, uint64_t typeOffset, uint32_t defaultNode);

  // The text of one gyroscope bias block (its content, without the length
  // field): a column header and one row per temperature step. Reads nothing
  // outside `block`: rows whose entry the block does not hold are empty rows.
  static std::wstring decodeGyroBias(std::span<const uint8_t> block);

  uint32_t nodeID = 0;
  std::wstring portName;
  uint32_t sn = 0;
  // Where in the record the data payload starts (types 0, 1, 5, and 2 with a
  // payload); 0 otherwise.
  int64_t payloadOffset = 0;
  // Always present, possibly empty.
  std::shared_ptr<std::vector<Sample>> samples;
  std::shared_ptr<std::vector<VelmoraConfig>> configs;
  std::shared_ptr<std::vector<VelmoraCommands>> commands;
  // A type-2 record's service response; empty otherwise.
  std::shared_ptr<ServiceResponse> serviceResponse;
  // A type-3 record's source information; empty otherwise.
  std::shared_ptr<LogWriterSourceInfo> sourceInfo;

private:
  // Each returns the offset after what it read.
  uint64_t ParseNodeData(std::span<const uint8_t> record, uint64_t p, uint8_t type);
  uint64_t ParseMessage(std::span<const uint8_t> record, uint64_t p);
  uint64_t ParseConfig(std::span<const uint8_t> record, uint64_t p);
  uint64_t ParseGyroBiasBlocks(std::span<const uint8_t> record, uint64_t o);

  FlashFileTransform& transform_;
  // A received message's headers, kept for the next one and found through
  // their index.
  std::unique_ptr<CachedHeaders> headers_;
};

}  // namespace velmora
