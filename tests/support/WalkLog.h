#pragma once
// A long walk of a foot-mounted node, replayed from a native log through the
// real dead reckoning: the walk's samples cut into chunks, a log whose
// record k carries the one payload byte k, and the decoder that hands each
// payload byte's chunk on as the record's samples (VmlogDecoding takes it).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/SensorInfo.h"

namespace velmora::test {

// Six seconds still, then twelve strides turning by 30 degrees each, in
// chunks of 100 samples.
const std::vector<std::vector<Sample>>& WalkChunks();

// Each byte of the record's payload in [start, end) names a chunk of the
// walk, whose samples it adds; returns `end`.
size_t WalkSamples(std::span<const uint8_t> record, size_t start, size_t end,
                   std::vector<Sample>& samples);

// A native log at `path` in which `node` walks the whole walk, one record a
// chunk.
void WriteWalkLog(const std::wstring& path, uint32_t node);

}  // namespace velmora::test
