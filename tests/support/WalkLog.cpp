/*
 * Builds one simulated walk and links the log that names its chunks to the lookup that returns
 * their samples. WriteWalkLog stores a chunk's index as a one-byte payload, and WalkSamples looks
 * that byte up in the list WalkChunks built on its first call, so both sides rely on the same
 * static walk.
 */
#include "support/WalkLog.h"

#include <algorithm>

#include "calc/pdr/WalkSim.h"
#include "io/logger/VmlogWriter.h"
#include "support/TempDir.h"

namespace velmora::test {

const std::vector<std::vector<Sample>>& WalkChunks() {
  static const std::vector<std::vector<Sample>> chunks = [] {
    WalkSim walk(200, 1.0);
    walk.Still(6.0);
    for (int stride = 0; stride < 12; ++stride) walk.Step({30.0 * stride, 0.7, 0});
    std::vector<std::vector<Sample>> out;
    const auto& samples = walk.Samples();
    // The last chunk takes what is left: 250 samples would give chunks of 100, 100 and 50.
    for (size_t first = 0; first < samples.size(); first += 100) {
      out.emplace_back(
          samples.begin() + static_cast<std::ptrdiff_t>(first),
          samples.begin() + static_cast<std::ptrdiff_t>(std::min(first + 100, samples.size())));
    }
    return out;
  }();
  return chunks;
}

size_t WalkSamples(std::span<const uint8_t> record, size_t start, size_t end,
                   std::vector<Sample>& samples) {
  const auto& chunks = WalkChunks();
  for (size_t i = start; i < end && i < record.size(); ++i) {
    // A byte that names no chunk adds nothing, and the loop stops at the record's end even if
    // `end` lies beyond it.
    if (record[i] < chunks.size())
      samples.insert(samples.end(), chunks[record[i]].begin(), chunks[record[i]].end());
  }
  return end;
}

void WriteWalkLog(const std::wstring& path, uint32_t node) {
  std::vector<uint8_t> bytes = {'V', 'M', 'L', 'O', 'G'};
  for (size_t k = 0; k < WalkChunks().size(); ++k) {
    const auto record = VmlogWriter::CreateMessageRecord(node, static_cast<uint32_t>(k + 1), false,
                                                         {static_cast<uint8_t>(k)});
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  WriteFileBytes(path, bytes);
}

}  // namespace velmora::test
