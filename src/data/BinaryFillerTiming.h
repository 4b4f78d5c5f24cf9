#pragma once
// A fill job's view of a node's timing: the step between the node's sequence
// numbers (samples per message), the sequence-number rate and the sampling
// rate, from the job's transformer (all 0 without one).

#include <cstdint>

#include "data/BinaryFiller.h"
#include "data/TimingInfo.h"
#include "data/TransformSample.h"

namespace velmora::fill {

struct NodeTiming {
  TimingInfo info;
  uint32_t spm = 0;         // samples per message
  double snRate = 0.0;      // sequence numbers per second
  double sampleRate = 0.0;  // samples per second
};

inline NodeTiming timingOf(BinaryFiller& job, uint32_t node) {
  NodeTiming t;
  if (!job.transformer) return t;
  t.info = job.transformer->getTimingInfo(node);
  t.spm = t.info.nSlots;
  t.snRate = t.info.slotFrequency;
  t.sampleRate = t.info.rate;
  return t;
}

}  // namespace velmora::fill
