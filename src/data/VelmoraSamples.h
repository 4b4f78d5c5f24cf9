#pragma once
// The decoder of one sample message of a node. A sample message holds one or
// more samples of the same layout, each the concatenation, in ascending
// channel number, of the blocks of the channels its mask sets:
//
//   byte 0: the message length (low 8 bits; 0: to the end of the payload)
//   bytes 1..m: the channel mask, a DBF of first width 6
//   then count x sampleSize bytes of samples
//
// A channel's block is cut by the node's channel map (from the node's
// decoding state, which the source's TransformSample keeps), or, for channels
// 0 to 12 without an entry, by a fixed table of legacy sizes. The decoder
// scales nothing itself: it reads the values and hands them, with the
// decoding state, to the transformer's scaling members.
//
// Use: construct for one message, parse (or parseInPlace) once, then
// getSample for every k below count, or getSamples once, on one thread, with
// the same transformer. Bad bytes never make it read outside the message: a
// message it cannot cut yields no samples, and a field that lies outside its
// sample reads as 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "data/DBF.h"
#include "data/SampleSlots.h"
#include "data/SensorInfo.h"
#include "data/TimingInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

struct NodeDecodingState;
struct Sample;
class TransformSample;

class VelmoraSamples {
public:
  // Takes the node's channel map and, for slotted timing without frame
  // counters, the slot of the message (sn modulo the slots; 1 otherwise).
  VelmoraSamples(uint32_t sn, uint32_t index, uint32_t nodeID, TransformSample& transformer);
  // The same with the node's timing as the caller took it for this message
  // (getTimingInfo), so that it is not looked up again.
  VelmoraSamples(uint32_t sn, uint32_t index, uint32_t nodeID, TransformSample& transformer,
                 const TimingInfo& timing);
  // The same with the node's decoding state as the caller took it for this
  // message (TransformSample::decodingState); the caller keeps it for as long
  // as the decoder lives.
  VelmoraSamples(uint32_t sn, uint32_t index, const NodeDecodingState& state,
                 const TimingInfo& timing);

  // `data` points at the message's length byte; `length` is the message's
  // length as the data header worked it out. Afterwards `count` is the number
  // of samples (0 when the message was rejected, which is logged).
  void parse(const uint8_t* data, uint32_t length);
  // parse without the copy of the sample bytes: the samples are read from
  // `data` itself, which must stay in place, unchanged, for as long as
  // samples are taken (the data decoder takes them while it holds the
  // message's payload).
  void parseInPlace(const uint8_t* data, uint32_t length);

  // Appends sample k, decoded and scaled, to `samples`. Throws
  // std::runtime_error "getSample index too high" when k is not below count.
  void getSample(TransformSample& transformer, uint32_t k, std::vector<Sample>& samples);
  // Appends every sample of the message, as getSample for k = 0 .. count - 1
  // does, to the bit, and adds one to `taken` for each sample it appends
  // whole: when the decoding of a sample throws, that sample is left
  // appended, as getSample leaves it, but not counted.
  void getSamples(TransformSample& transformer, std::vector<Sample>& samples, uint32_t& taken);
  // The same with each sample put at the refill's next place (a stale
  // sample set anew, or a new one appended).
  void getSamples(TransformSample& transformer, SampleSlots::Refill& samples, uint32_t& taken);

  // The whole of construct, parseInPlace and getSamples for a message whose
  // layout this thread keeps a plan of (of direct triples, and status
  // entries, only): decodes it from `data` in place into `samples`, as
  // those three do, to the bit, and adds one to `taken` per sample. False,
  // with nothing done, when the message needs a decoder object (no kept
  // plan, another plan, or anything the decoder would check or log).
  static bool decodeCached(const uint8_t* data, uint32_t length, uint32_t sn, uint32_t index,
                           const NodeDecodingState& state, const TimingInfo& timing,
                           SampleSlots::Refill& samples, uint32_t& taken);

  // The message's channel mask. A message cut by a cached plan reads it from
  // its mask bytes only when asked: decoding itself needs only the plan.
  const DBF& GetChannelMask() const;

  // Full cuts (plans built from the channel map) this thread has made: a
  // layout seen again, of any node, is cut once while its plan is kept.
  static uint64_t CutsMade();

  // Read directly by the data header.
  uint32_t sampleSize = 0;  // bytes per sample
  uint32_t count = 0;       // samples in the message
  uint32_t sn;              // the message's sequence number
  uint8_t slot = 1;         // the node's slot for the message
  uint32_t index;           // index of the message's first sample in the payload

private:
  // How parse cut one channel's block; getSample walks these per sample.
  enum class BlockKind : uint8_t {
    Mapped,         // a channel of the map, `size` bytes
    StatusEntry,    // a status channel of the measurement-id layout, 2 bytes
    LegacyCounted,  // legacy channel 7: a count byte, then count 16-bit values
    Legacy,         // another legacy channel, the table's size
    NoBytes,        // channel 13 or above without a map entry
  };
  // Where a mapped channel's values go, by its configuration type.
  enum class Store : uint8_t { Triple, Ima, Rtc, Single, Adc2, Custom, Status, Gps, Unexpected };
  struct Block {
    uint32_t channel = 0;
    BlockKind kind = BlockKind::NoBytes;
    Store store = Store::Unexpected;
    // A sensor the tables do not know: its table line is logged, and its
    // resolution taken, for every sample.
    bool unknownSensor = false;
    uint32_t size = 0;
    const Channel* layout = nullptr;  // into channelMap, for mapped channels
    // 2 to the power (resolution - wordSize): brings words to the sensor's
    // native resolution (multiplying by it is dividing by its inverse, a
    // power of two, to the bit).
    double scale = 1.0;
    // Set for the usual three-axis block (three signed 16-bit words, none
    // disabled, a factor for each, a known sensor): it is read straight into
    // its triple, without the general field reader.
    SampleTripleSlot direct;
  };

  // The message's slot by the node's timing.
  void setSlot(const TimingInfo& timing);
  // Plans of recent sample layouts, (channel map, mask bytes) pairs, of this
  // thread: a node sends the same few layouts message after message (say
  // motion samples and a status sub-message), and cutting one costs more
  // than decoding a sample, so each layout keeps its own plan, found by one
  // probe of a small open-addressed table keyed by the raw mask bytes (no
  // mask is parsed for a cached layout). A map is never changed once built (a
  // new configuration, custom channel or node state builds a new map), and a
  // cached plan holds its map, so the map's address identifies it for as long
  // as the plan is kept. What a plan stops serving for: a new map of the
  // node (its messages then miss and are cut again; the old plan, holding
  // the old map, stays until the table starts afresh), and other mask bytes.
  // What drops every plan: more than kMaxPlans layouts on the thread (the
  // table starts afresh).
  struct PlanCache;
  static PlanCache& planCache();
  // Takes the cached plan of the channel map and the `maskBytes` mask bytes
  // (read as `maskWord`) at `packet` when there is one and the message passes
  // every check the full cut makes; false (nothing changed) otherwise.
  bool reusePlan(const uint8_t* packet, uint32_t packetSize, uint32_t maskBytes, uint64_t maskWord);
  // parse, with the sample bytes copied or (inPlace) left where they are.
  void parseAs(const uint8_t* data, uint32_t length, bool inPlace);
  // The full cut: the mask parsed, every set channel planned by the map.
  void cut(const uint8_t* packet, uint32_t packetSize, bool inPlace);
  // Keeps the plan parse just made, when it does not depend on the
  // message's bytes beyond the mask (no counted channel) and logs nothing.
  void keepPlan(const uint8_t* packet, uint32_t maskBytes) const;
  // The plan of a mapped channel.
  static Block mappedBlock(uint32_t number, const Channel& layout);
  // A block planned as direct, lying whole inside the sample at `sample`.
  static size_t decodeDirectTriple(const Block& block, const uint8_t* sample, Sample& out);
  // Sample k, whose bytes are at `sample`, into `out` (a new sample).
  void decodeInto(TransformSample& transformer, const uint8_t* sample, uint32_t k, Sample& out);
  // How getSamples takes the samples of a plan: the plans of direct triples
  // (and measurement-id status entries), all lying whole inside the sample,
  // take no other reader and no check per block.
  enum class Shape : uint8_t {
    General,           // block by block, every check made
    Triples,           // direct triples only
    TriplesAndStatus,  // direct triples and status entries
  };
  Shape planShape() const;
  // The samples of a plan of shape Triples (withStatus false) or
  // TriplesAndStatus, `count` of them from `sample` on.
  template <bool withStatus>
  static void takeDirect(std::span<const Block> blocks, const uint8_t* sample, uint32_t count,
                         uint32_t sampleSize, uint32_t sn, uint8_t slot, uint32_t index,
                         SampleSlots::Refill& samples, uint32_t& taken);
  // The slot of message `sn` by the node's timing (1 without slots).
  static uint8_t slotOf(uint32_t sn, const TimingInfo& timing);
  // Decode one block at `offset` of the sample; return the bytes it took.
  size_t decodeMapped(TransformSample& transformer, const Block& block, const uint8_t* sample,
                      size_t offset, Sample& out) const;
  size_t decodeLegacy(TransformSample& transformer, const Block& block, const uint8_t* sample,
                      size_t offset, Sample& out) const;

  // The sample bytes, copied by parse: a message of ordinary size into the
  // object itself, a longer one to the heap. parseInPlace leaves them where
  // they are.
  static constexpr size_t kInlinePayload = 256;
  // Copies (or, inPlace, points at) the sample area (a whole number of
  // samples) and sets count.
  void takePayload(const uint8_t* area, uint32_t size, bool inPlace);
  // Longest mask whose plan is cached (a mask of 6 to 48 channels).
  static constexpr uint32_t kMaxCachedMask = 8;
  const uint8_t* payloadBytes() const {
    if (inPlacePayload != nullptr) return inPlacePayload;
    return largePayload ? largePayload.get() : smallPayload.data();
  }
  // The blocks of parse's plan; a mask of a few channels needs no heap.
  static constexpr size_t kInlineBlocks = 8;
  std::span<const Block> plan() const {
    return largeBlocks.empty() ? std::span<const Block>(smallBlocks.blocks, blockCount)
                               : std::span<const Block>(largeBlocks);
  }

  std::array<uint8_t, kInlinePayload> smallPayload;
  std::shared_ptr<uint8_t[]> largePayload;
  const uint8_t* inPlacePayload = nullptr;            // the caller's bytes (parseInPlace)
  std::shared_ptr<const NodeDecodingState> ownState;  // when the decoder took it
  const NodeDecodingState* state;
  uint32_t nodeID;
  // Parsed by the full cut, or on demand from cachedMask (a cached plan's
  // message): a message cut by a cached plan never builds it.
  mutable std::optional<DBF> channelMask;
  // The mask bytes of a message cut by a cached plan, byte i in bits 8i..8i+7.
  uint64_t cachedMask = 0;
  uint32_t cachedMaskBytes = 0;
  const ChannelMap* channelMap;  // the state's
  // Room for a short plan, left unset until parse fills it: a decoder is
  // made for every message, and setting eight blocks it mostly overwrites
  // cost more than the cut it takes from the cache. Only the first
  // blockCount blocks are ever read.
  union InlineBlocks {
    InlineBlocks() {}
    Block blocks[kInlineBlocks];
  };
  static_assert(std::is_trivially_destructible_v<Block> && std::is_trivially_copyable_v<Block>);
  InlineBlocks smallBlocks;
  std::vector<Block> largeBlocks;
  size_t blockCount = 0;
  Shape shape = Shape::General;  // planShape, for the plan parse took
};

}  // namespace velmora
