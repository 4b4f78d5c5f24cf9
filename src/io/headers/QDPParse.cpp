// The data decoder of DataProtocolHeader: one message's payload into a node's
// samples, configurations and commands. It only decodes; what is done with
// the message as a whole afterwards are the receive stages (io/ReceivePipeline).

#include "data/SampleSlots.h"
#include "data/SensorInfo.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/VelmoraSamples.h"
#include "io/headers/DataPayload.h"
#include "io/headers/QDPHeader.h"

namespace velmora {

size_t DataProtocolHeader::parse(std::span<const uint8_t> payload, size_t start, size_t end,
                                 uint32_t node, uint32_t sn, const TimingInfo& timing,
                                 TransformSample& transform, const NodeDecodingState& state,
                                 std::vector<Sample>& samples, uint32_t& emptyCount,
                                 std::vector<VelmoraConfig>& configs,
                                 std::vector<VelmoraCommands>& commands) {
  if (start > end || end > payload.size()) return end;
  if (samples.capacity() < timing.frameSize) samples.reserve(timing.frameSize);

  // The samples the vector still holds from its last record, when they were
  // lent for this decoding, are set anew in place.
  SampleSlots::Refill refill(samples, SampleSlots::Take(samples));
  uint32_t sampleIndex = 0;  // samples produced so far in this payload
  const auto onSample = [&](size_t pos, size_t len) {
    // The usual message, of a layout the thread keeps a plan of, is decoded
    // without a decoder object.
    if (VelmoraSamples::decodeCached(payload.data() + pos, static_cast<uint32_t>(len), sn,
                                     sampleIndex, state, timing, refill, sampleIndex)) {
      return;
    }
    VelmoraSamples decoder(sn, sampleIndex, state, timing);
    // The payload outlives the decoder: its samples are read in place.
    decoder.parseInPlace(payload.data() + pos, static_cast<uint32_t>(len));
    if (decoder.count == 0) {
      // An empty (or refused) message still takes its place on the grid.
      if (timing.zeroPackets) {
        refill.Next().SetSeqNrSlotIndex(decoder.sn, decoder.slot, decoder.index);
      } else {
        ++emptyCount;
      }
      ++sampleIndex;
      return;
    }
    decoder.getSamples(transform, refill, sampleIndex);
  };
  // Called directly by the walk: no function object per message, no
  // indirect call per sub-message (bench_sample_decoding BM_DecodeTimeScale).
  return DataPayload::WalkWith(payload, start, end, node, onSample, configs, commands,
                               std::source_location::current(), &sampleIndex);
}

}  // namespace velmora
