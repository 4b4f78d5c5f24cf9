// A node's read-back answer to a fill job, from arbitrary bytes: the answer
// container read from the bytes as the decoder would (group 3, type 5), taken
// by the job and walked into recovered frames, in frame mode and in counter
// mode. Nothing may throw out of the walk, no read may leave the data, and
// every recovered frame is a whole native-log record.
//
// Input: a mode byte (bit 0: counter mode), then the read-range response's
// payload (status byte and raw data).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/VelmoraCommands.h"
#include "data/command/LoggingCommands.h"
#include "io/logger/VmlogWriter.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

Bytes flashRecord(uint32_t frame, const Bytes& message) {
  Bytes body{uint8_t(frame >> 24), uint8_t(frame >> 16), uint8_t(frame >> 8), uint8_t(frame)};
  body.insert(body.end(), message.begin(), message.end());
  return VmlogWriter::CreateRecord(body, 2);
}

SeedList Seeds() {
  Bytes data{0, 0};
  for (uint32_t f = 100; f < 104; ++f) {
    const Bytes r = flashRecord(f, Bytes(f % 7 + 1, uint8_t(f)));
    data.insert(data.end(), r.begin(), r.end());
  }
  Bytes counter = data;
  counter[0] = 1;
  return {data, counter, {0, 1, 0, 0, 0x13, 0x88}, {0, 2}, {1, 7, 1, 2}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static BinaryFiller job(L"fuzz.vmlog", L"");
  constexpr uint32_t node = 9;
  NodeFillState& state = job.nodeStates[node];
  state.target = RangeTarget{L"LOG.LOG", L"fuzz", node};
  state.useCounter = (data[0] & 1) != 0;
  state.frameOffset = 3;
  state.counterOffset = -40;
  state.readResponses.clear();
  std::shared_ptr<LoggingReadRangeResponse> response;
  try {
    response =
        std::make_shared<LoggingReadRangeResponse>(data + 1, static_cast<uint32_t>(size - 1));
  } catch (const std::exception&) {
    return 0;  // the decoder refuses the container before it reaches the job
  }
  job.AcceptLoggingResponse(L"fuzz", node, VelmoraCommands(response));
  std::vector<RecoveredPacket> packets;
  const int32_t status = job.CheckReadResponse(node, packets);
  if (status != static_cast<int32_t>(response->statusCode)) __builtin_trap();
  for (const RecoveredPacket& p : packets) {
    if (p.record.empty()) continue;
    if (p.record.size() < 5) __builtin_trap();
    const uint32_t length = (uint32_t(p.record[0]) << 24) | (uint32_t(p.record[1]) << 16) |
                            (uint32_t(p.record[2]) << 8) | p.record[3];
    if (length != p.record.size()) __builtin_trap();
  }
  if (packets.size() > size / 9 + 1) __builtin_trap();
  return 0;
}
