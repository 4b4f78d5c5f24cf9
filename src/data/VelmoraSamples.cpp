#include "data/VelmoraSamples.h"

#include <algorithm>
#include <array>
#include <bit>
#include <boost/container/small_vector.hpp>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "data/AlwaysInline.h"
#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "data/NodeDecodingState.h"
#include "data/SensorInfo.h"
#include "data/StatusEntry.h"
#include "data/TransformSample.h"
#include "data/config/SingleSensorInfo.h"
#include "data/config/TripleSensorInfo.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// Block sizes of the legacy channels 0 to 12; -1: a count byte says (7).
constexpr std::array<int32_t, 13> kLegacySizes = {6, 6, 6, 2, 2, 2, 6, -1, 4, 4, 16, 8, 3};
constexpr uint32_t kLegacyCountedChannel = 7;
constexpr uint8_t kStatusMeasurementIdCount = 8;
constexpr uint32_t kStatusEntrySize = 2;
constexpr uint32_t kLegacyStatusSize = 3;
// The legacy quaternion's words are fixed point with 14 fraction bits.
constexpr double kQuaternionScale = 1.0 / 16384.0;

bool isStatusEntryChannel(const Channel& channel) {
  return channel.configType == ConfigType::StatusConfig && channel.nValues == 0;
}

bool supportedWidth(uint8_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// One value field of the channel's word size at `offset` of the sample, by
// data type. A field outside the sample reads 0 (a layout that needs more
// bytes than its size, or a block pushed out by a longer count than the first
// sample's); a width other than 8, 16, 24 or 32 bits is logged by the field
// function and reads 0. Inline: it runs for every value of every sample.
inline double readField(const uint8_t* sample, size_t sampleSize, size_t offset,
                        const Channel& channel) {
  const uint8_t bits = channel.wordSize;
  if (!supportedWidth(bits)) {
    return utils::getSigned(sample, bits);  // logs the width; reads nothing
  }
  const size_t bytes = bits / 8u;
  if (offset + bytes > sampleSize) {
    return 0.0;
  }
  const uint8_t* field = sample + offset;
  uint32_t word = field[0];
  for (size_t i = 1; i < bytes; ++i) {
    word = (word << 8) | field[i];
  }
  const int shift = 32 - bits;
  const int32_t signedWord = static_cast<int32_t>(word << shift) >> shift;
  switch (channel.dataType) {
    case 0: return signedWord;
    case 1: return word;
    case 2: {
      // Fraction bits beyond a double's range scale every value to 0.
      const int q = static_cast<int>(std::min<uint32_t>(channel.fixedPointQ, 2048));
      return std::ldexp(static_cast<double>(signedWord), -q);
    }
    default: return 0.0;
  }
}

// Resolutions of the sensors the tables know, by sensor id (0 for an id they
// do not know). Built once: every mapped block of every message asks, and the
// tables' constructors fill in far more than the resolution.
template <typename Info>
const std::array<uint32_t, 256>& knownResolutions() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t id = 0; id < t.size(); ++id) {
      if (!Info::IsKnown(static_cast<uint8_t>(id))) continue;
      if constexpr (std::is_same_v<Info, TripleSensorInfo>) {
        t[id] = Info(static_cast<uint8_t>(id), 0).resolution;
      } else {
        t[id] = Info(static_cast<uint8_t>(id)).resolution;
      }
    }
    return t;
  }();
  return table;
}

// The native resolution of a channel's sensor, from the sensor tables for
// three- and single-axis channels, else the word size. A sensor the tables do
// not know goes through the table's constructor, which logs it.
uint32_t resolutionOf(const Channel& channel) {
  if (channel.configType == ConfigType::TripleAxisConfig) {
    return TripleSensorInfo::IsKnown(channel.sensorID)
               ? knownResolutions<TripleSensorInfo>()[channel.sensorID]
               : TripleSensorInfo(channel.sensorID, 0).resolution;
  }
  if (channel.configType == ConfigType::SingleAxisConfig) {
    return SingleSensorInfo::IsKnown(channel.sensorID)
               ? knownResolutions<SingleSensorInfo>()[channel.sensorID]
               : SingleSensorInfo(channel.sensorID).resolution;
  }
  return channel.wordSize;
}

// 2 to the power e, as std::ldexp(1.0, e) gives it: built from its exponent
// bits where it is a normal double (every block of every message asks for
// one, and the library call costs more than the rest of the block's plan:
// bench_sample_decoding BM_DecodeTimeScale).
double powerOfTwo(int e) {
  constexpr int kBias = 1023;
  if (e >= 1 - kBias && e <= kBias) {
    return std::bit_cast<double>(static_cast<uint64_t>(e + kBias) << 52);
  }
  return std::ldexp(1.0, e);
}

double scaleOf(const Channel& channel) {
  return powerOfTwo(static_cast<int>(resolutionOf(channel)) - static_cast<int>(channel.wordSize));
}

int16_t s16(const uint8_t* p) { return static_cast<int16_t>(utils::getSigned(p, 16)); }

}  // namespace

VelmoraSamples::VelmoraSamples(uint32_t sn_, uint32_t index_, uint32_t node,
                               TransformSample& transformer)
    : sn(sn_),
      index(index_),
      ownState(transformer.decodingState(node)),
      state(ownState.get()),
      nodeID(node),
      channelMap(state->channels.get()) {
  if (!state->frameCounter) {
    setSlot(state->timing ? *state->timing : transformer.getTimingInfo(node));
  }
}

VelmoraSamples::VelmoraSamples(uint32_t sn_, uint32_t index_, uint32_t node,
                               TransformSample& transformer, const TimingInfo& timing)
    : sn(sn_),
      index(index_),
      ownState(transformer.decodingState(node)),
      state(ownState.get()),
      nodeID(node),
      channelMap(state->channels.get()) {
  if (!state->frameCounter) {
    setSlot(timing);
  }
}

VelmoraSamples::VelmoraSamples(uint32_t sn_, uint32_t index_, const NodeDecodingState& nodeState,
                               const TimingInfo& timing)
    : sn(sn_),
      index(index_),
      state(&nodeState),
      nodeID(state->node),
      channelMap(state->channels.get()) {
  if (!state->frameCounter) {
    setSlot(timing);
  }
}

inline uint8_t VelmoraSamples::slotOf(uint32_t sn, const TimingInfo& timing) {
  // Without slots there is no slot to compute: the message keeps slot 1.
  if (timing.slotted && timing.nSlots != 0) {
    return static_cast<uint8_t>(sn % timing.nSlots);
  }
  return 1;
}

void VelmoraSamples::setSlot(const TimingInfo& timing) { slot = slotOf(sn, timing); }

struct VelmoraSamples::PlanCache {
  // A sample layout: the channel map and the message's mask bytes (unused
  // bytes zero), as one word.
  struct Key {
    const ChannelMap* map = nullptr;
    uint64_t mask = 0;
    uint32_t maskBytes = 0;

    bool operator==(const Key&) const = default;
  };
  // `maskWord`: the mask bytes, byte i in bits 8i..8i+7 (maskWordOf).
  static Key keyOf(const ChannelMap* map, uint64_t maskWord, uint32_t maskBytes) {
    static_assert(sizeof(Key::mask) == kMaxCachedMask);
    return Key{map, maskWord, maskBytes};
  }
  struct Plan {
    Key key;
    std::shared_ptr<const ChannelMap> map;
    uint32_t sampleSize = 0;
    Shape shape = Shape::General;  // planShape
    // Inline up to a plan's usual length: a reuse copies them from here
    // without following a pointer to another allocation.
    boost::container::small_vector<Block, kInlineBlocks> blocks;
    // Offsets in the sample of the status entries, whose ids the full cut
    // checks in the message's first sample.
    boost::container::small_vector<uint32_t, 2> statusEntries;
  };
  // A thread decodes the nodes of its own sources; more layouts than this
  // (nodes reconfigured many times) start the table afresh.
  static constexpr size_t kMaxPlans = 256;
  // Slots of the table, at most half of them used: a probe mostly ends at
  // its first slot.
  static constexpr uint32_t kSlotBits = 9;
  static_assert((size_t{1} << kSlotBits) >= 2 * kMaxPlans);

  static uint32_t slotOf(const Key& key) {
    constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
    const uint64_t h =
        (reinterpret_cast<uintptr_t>(key.map) ^ (key.mask * kGolden) ^ key.maskBytes) * kGolden;
    return static_cast<uint32_t>(h >> (64 - kSlotBits));
  }
  const Plan* find(const Key& key) const {
    for (uint32_t at = slotOf(key);; at = (at + 1) & kSlotMask) {
      const uint16_t entry = slots[at];
      if (entry == 0) return nullptr;
      const Plan& plan = plans[entry - 1u];
      if (plan.key == key) return &plan;
    }
  }
  void keep(Plan&& plan) {
    if (plans.size() >= kMaxPlans) {
      plans.clear();
      slots.fill(0);
    }
    for (uint32_t at = slotOf(plan.key);; at = (at + 1) & kSlotMask) {
      uint16_t& entry = slots[at];
      if (entry == 0) {
        plans.push_back(std::move(plan));
        entry = static_cast<uint16_t>(plans.size());
        return;
      }
      if (plans[entry - 1u].key == plan.key) {
        plans[entry - 1u] = std::move(plan);
        return;
      }
    }
  }

  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
  // 0: empty; otherwise 1 + the plan's index.
  std::array<uint16_t, size_t{1} << kSlotBits> slots{};
  std::vector<Plan> plans;
  uint64_t cuts = 0;
};

VelmoraSamples::PlanCache& VelmoraSamples::planCache() {
  // Every message asks for the cache. A thread_local of a shared library is
  // reached through a call (the dynamic TLS model); this pointer, of the
  // initial-exec model, is one load off the thread pointer
  // (bench_sample_decoding BM_DecodeTimeScale), and it is small enough for
  // the static TLS room a library loaded at run time gets. The
  // cache itself is owned by a thread_local of the ordinary model, touched
  // once per thread, which frees it when the thread ends.
  static thread_local PlanCache* fast __attribute__((tls_model("initial-exec"))) = nullptr;
  if (fast != nullptr) [[likely]] {
    return *fast;
  }
  struct Owner {
    std::unique_ptr<PlanCache> cache = std::make_unique<PlanCache>();
    Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { fast = nullptr; }
  };
  thread_local Owner owner;
  fast = owner.cache.get();
  return *fast;
}

namespace {

// The first `bytes` bytes at `packet`, byte i in bits 8i..8i+7.
uint64_t maskWordOf(const uint8_t* packet, uint32_t bytes) {
  uint64_t word = 0;
  for (uint32_t i = 0; i < bytes; ++i) word |= uint64_t{packet[i]} << (8 * i);
  return word;
}

// The length of a mask at the start of `packet` as DBF::Parse reads it (the
// first byte whose bit 0 is clear ends it), when it ends inside the packet
// within `longest` bytes; 0 otherwise. `word` gets its bytes (maskWordOf).
uint32_t maskLength(const uint8_t* packet, uint32_t packetSize, uint32_t longest, uint64_t& word) {
  const uint32_t limit = std::min(packetSize, longest);
  word = 0;
  for (uint32_t i = 0; i < limit; ++i) {
    word |= uint64_t{packet[i]} << (8 * i);
    if ((packet[i] & 0x01u) == 0) return i + 1;
  }
  return 0;
}

}  // namespace

// Always inline: with reusePlan, the whole of a cached layout's parse
// (bench_sample_decoding BM_DecodeTimeScale).
VM_ALWAYS_INLINE void VelmoraSamples::takePayload(const uint8_t* area, uint32_t size,
                                                  bool inPlace) {
  count = size / sampleSize;
  largePayload.reset();
  if (inPlace) {
    inPlacePayload = area;
    return;
  }
  inPlacePayload = nullptr;
  if (size > kInlinePayload) largePayload = std::make_shared_for_overwrite<uint8_t[]>(size);
  std::memcpy(largePayload ? largePayload.get() : smallPayload.data(), area, size);
}

// Always inline: it is most of a cached layout's parse, run once per message
// (bench_sample_decoding BM_DecodeTimeScale).
VM_ALWAYS_INLINE bool VelmoraSamples::reusePlan(const uint8_t* packet, uint32_t packetSize,
                                                uint32_t maskBytes, uint64_t maskWord) {
  if (!channelMap || channelMap->empty() || maskBytes > kMaxCachedMask) {
    return false;
  }
  const PlanCache::Plan* found =
      planCache().find(PlanCache::keyOf(channelMap, maskWord, maskBytes));
  if (found == nullptr) {
    return false;
  }
  const PlanCache::Plan& plan = *found;
  for (const uint32_t at : plan.statusEntries) {
    if (maskBytes + at >= packetSize || TransformSample::getStatusMeasurementID(
                                            packet[maskBytes + at]) >= kStatusMeasurementIdCount) {
      return false;  // the full cut logs it
    }
  }
  const uint32_t area = packetSize - maskBytes;
  if (area < plan.sampleSize || area % plan.sampleSize != 0) {
    return false;  // the full cut logs it
  }
  const size_t n = plan.blocks.size();
  const Block* blocks = plan.blocks.data();
  if (n > kInlineBlocks) {
    largeBlocks.assign(blocks, blocks + n);
  } else {
    // Blocks are trivially copyable: copied one by one (a plan mostly has
    // one to four), without the small vector's iterators or a library call.
    for (size_t i = 0; i < n; ++i) std::construct_at(&smallBlocks.blocks[i], blocks[i]);
  }
  blockCount = n;
  sampleSize = plan.sampleSize;
  shape = plan.shape;
  return true;
}

const DBF& VelmoraSamples::GetChannelMask() const {
  if (!channelMask) {
    channelMask.emplace(6);
    if (cachedMaskBytes != 0) {
      std::array<uint8_t, kMaxCachedMask> bytes{};
      for (uint32_t i = 0; i < cachedMaskBytes; ++i) {
        bytes[i] = static_cast<uint8_t>(cachedMask >> (8 * i));
      }
      channelMask->Parse(bytes.data(), cachedMaskBytes);
    }
  }
  return *channelMask;
}

inline void VelmoraSamples::parseAs(const uint8_t* data, uint32_t length, bool inPlace) {
  if (data == nullptr || length == 0) {
    const DBF& mask = channelMask.emplace(6);
    VM_LOG(1, "Invalid sampleSize: packetSize=0, sampleSize=0, dbfPackLen=0, DBF="
                  << mask.ToString() << ", packet=" << utils::toHexString({}, 0));
    return;
  }
  if (data[0] != 0 && data[0] != length) {
    VM_LOG(1, "size mismatch: qdpLength=" << data[0] << ", dataSize=" << length);
  }
  const uint32_t packetSize = length - 1;
  const uint8_t* packet = data + 1;

  blockCount = 0;
  largeBlocks.clear();
  shape = Shape::General;
  // A layout seen before: its plan, checked against this message's bytes.
  uint64_t maskWord = 0;
  if (const uint32_t maskBytes = maskLength(packet, packetSize, kMaxCachedMask, maskWord);
      maskBytes != 0 && reusePlan(packet, packetSize, maskBytes, maskWord)) {
    cachedMask = maskWord;
    cachedMaskBytes = maskBytes;
    takePayload(packet + maskBytes, packetSize - maskBytes, inPlace);
    return;
  }
  cut(packet, packetSize, inPlace);
}

void VelmoraSamples::parse(const uint8_t* data, uint32_t length) { parseAs(data, length, false); }

void VelmoraSamples::parseInPlace(const uint8_t* data, uint32_t length) {
  parseAs(data, length, true);
}

void VelmoraSamples::cut(const uint8_t* packet, uint32_t packetSize, bool inPlace) {
  DBF& mask = channelMask.emplace(6);
  // The mask must end before the message does; one that runs to its end (or
  // past it) leaves no sample area.
  uint32_t maskBytes = packetSize;
  bool maskRead = false;
  try {
    maskBytes = mask.Parse(packet, packetSize);
    maskRead = true;
  } catch (const std::runtime_error&) {
    // No sample area: rejected (and logged) below.
  }

  // Bytes that parse peeks at in the first sample: never past the message.
  bool cutShort = false;
  const auto peek = [&](uint32_t offsetInPacket, uint8_t& out) {
    if (maskBytes + offsetInPacket >= packetSize) {
      cutShort = true;
      return false;
    }
    out = packet[maskBytes + offsetInPacket];
    return true;
  };

  ++planCache().cuts;
  uint32_t set = 0;
  if (maskRead) {
    for (uint32_t i = 0; i < mask.Size(); ++i) set += mask.Get(i) ? 1u : 0u;
    // A long plan takes one allocation, not one per doubling.
    if (set > kInlineBlocks) largeBlocks.reserve(set);
  }
  const auto addBlock = [&](const Block& block) {
    if (set <= kInlineBlocks) {
      std::construct_at(&smallBlocks.blocks[blockCount], block);
    } else {
      largeBlocks.push_back(block);
    }
    ++blockCount;
  };
  for (uint32_t i = 0; maskRead && i < mask.Size() && !cutShort; ++i) {
    if (!mask.Get(i)) {
      continue;
    }
    Block block;
    block.channel = i;
    const auto mapped = channelMap ? channelMap->find(i) : ChannelMap::const_iterator();
    const bool inMap = channelMap && mapped != channelMap->end();
    if (inMap && isStatusEntryChannel(mapped->second)) {
      uint8_t first = 0;
      if (!peek(sampleSize, first)) {
        break;
      }
      const uint8_t id = TransformSample::getStatusMeasurementID(first);
      if (id >= kStatusMeasurementIdCount) {
        VM_LOG(-1, "Unknown StatusMeasurementID nodeID=" << nodeID << ", sn=" << sn
                                                         << ", statusID=" << id);
        sampleSize = packetSize;  // more than the sample area: the message is rejected
        break;
      }
      block = mappedBlock(i, mapped->second);
      block.kind = BlockKind::StatusEntry;
      block.size = kStatusEntrySize;
      sampleSize += block.size;
    } else if (inMap) {
      block = mappedBlock(i, mapped->second);
      sampleSize += block.size;
    } else if (i < kLegacySizes.size()) {
      if (i == kLegacyCountedChannel) {
        uint8_t values = 0;
        if (!peek(sampleSize, values)) {
          break;
        }
        block.kind = BlockKind::LegacyCounted;
        block.size = 2u * values + 1;
      } else {
        block.kind = BlockKind::Legacy;
        block.size = static_cast<uint32_t>(kLegacySizes[i]);
      }
      sampleSize += block.size;
    } else {
      VM_LOG(0, "non-legacy channel=" << i << " without mapping");
      block.kind = BlockKind::NoBytes;
    }
    addBlock(block);
  }
  if (cutShort) {
    VM_LOG(1, "sample message ends inside its first sample: nodeID=" << nodeID << ", sn=" << sn);
  }

  const uint32_t area = packetSize > maskBytes ? packetSize - maskBytes : 0;
  if (!cutShort && sampleSize != 0 && area >= sampleSize && area % sampleSize == 0) {
    takePayload(packet + maskBytes, area, inPlace);
    shape = planShape();
    keepPlan(packet, maskBytes);
    return;
  }
  VM_LOG(1,
         "Invalid sampleSize: packetSize="
             << packetSize << ", sampleSize=" << sampleSize << ", dbfPackLen=" << maskBytes
             << ", DBF=" << mask.ToString() << ", packet="
             << utils::toHexString(std::vector<uint8_t>(packet, packet + packetSize), packetSize));
}

uint64_t VelmoraSamples::CutsMade() { return planCache().cuts; }

void VelmoraSamples::keepPlan(const uint8_t* packet, uint32_t maskBytes) const {
  if (!channelMap || channelMap->empty() || maskBytes > kMaxCachedMask) {
    return;
  }
  PlanCache::Plan plan;
  uint32_t offset = 0;
  for (const Block& block : this->plan()) {
    if (block.kind == BlockKind::LegacyCounted || block.kind == BlockKind::NoBytes) {
      return;  // sized by the sample's bytes, or logged with every message
    }
    if (block.kind == BlockKind::StatusEntry) {
      plan.statusEntries.push_back(offset);
    }
    offset += block.size;
    plan.blocks.push_back(block);
  }
  plan.key = PlanCache::keyOf(channelMap, maskWordOf(packet, maskBytes), maskBytes);
  plan.map = state->channels;
  plan.sampleSize = sampleSize;
  plan.shape = shape;
  planCache().keep(std::move(plan));
}

// Inline: it runs for most blocks of most samples.
inline size_t VelmoraSamples::decodeDirectTriple(const Block& block, const uint8_t* sample,
                                                 Sample& out) {
  const std::vector<double>& factors = block.layout->conversionFactors;
  // The same arithmetic, in the same order, as the general path: the value
  // as a double, times its factor, times the resolution's power of two.
  const auto value = [&](size_t j) {
    const auto word =
        static_cast<int16_t>((static_cast<uint32_t>(sample[2 * j]) << 8) | sample[2 * j + 1]);
    return static_cast<double>(word) * factors[j] * block.scale;
  };
  const double x = value(0);
  const double y = value(1);
  const double z = value(2);
  if (block.direct.values == nullptr) {
    return 0;  // not planned so
  }
  Vector3& triple = out.*block.direct.values;
  triple.x = x;
  triple.y = y;
  triple.z = z;
  out.*block.direct.present = true;
  return block.size;
}

// Inline: it runs for every sample.
inline void VelmoraSamples::decodeInto(TransformSample& transformer, const uint8_t* sample,
                                       uint32_t k, Sample& out) {
  // SetSeqNrSlotIndex's fields, set here: the call is most of a sample's
  // bookkeeping.
  out.seqNr = sn;
  out.slot = slot;
  out.index = index + k;
  size_t offset = 0;
  for (const Block& block : plan()) {
    size_t used = 0;
    if (block.direct.values != nullptr && offset + block.size <= sampleSize) {
      used = decodeDirectTriple(block, sample + offset, out);
    } else if (block.kind == BlockKind::StatusEntry && offset + kStatusEntrySize <= sampleSize) {
      // One measurement-id entry (an undefined id in a later sample stores
      // nothing).
      DecodeStatusEntry(sample[offset], sample[offset + 1], block.layout->conversionFactors,
                        out.status);
      used = block.size;
    } else if (block.layout != nullptr) {
      used = decodeMapped(transformer, block, sample, offset, out);
    } else {
      used = decodeLegacy(transformer, block, sample, offset, out);
    }
    offset = std::min<size_t>(offset + used, sampleSize);
  }
}

VelmoraSamples::Shape VelmoraSamples::planShape() const {
  size_t offset = 0;
  bool status = false;
  for (const Block& block : plan()) {
    const bool statusEntry = block.kind == BlockKind::StatusEntry && block.layout != nullptr &&
                             block.size == kStatusEntrySize;
    if (block.direct.values == nullptr && !statusEntry) return Shape::General;
    status = status || statusEntry;
    offset += block.size;
  }
  if (blockCount == 0 || offset > sampleSize) return Shape::General;
  return status ? Shape::TriplesAndStatus : Shape::Triples;
}

void VelmoraSamples::getSample(TransformSample& transformer, uint32_t k,
                               std::vector<Sample>& samples) {
  if (k >= count) {
    VM_LOG(1, "getSample index too high: k=" << k << ", count=" << count);
    throw std::runtime_error("getSample index too high");
  }
  decodeInto(transformer, payloadBytes() + static_cast<size_t>(k) * sampleSize, k,
             samples.emplace_back());
}

void VelmoraSamples::getSamples(TransformSample& transformer, std::vector<Sample>& samples,
                                uint32_t& taken) {
  SampleSlots::Refill appended(samples);
  getSamples(transformer, appended, taken);
}

void VelmoraSamples::getSamples(TransformSample& transformer, SampleSlots::Refill& samples,
                                uint32_t& taken) {
  const uint8_t* sample = payloadBytes();
  if (shape == Shape::General) {
    for (uint32_t k = 0; k < count; ++k, sample += sampleSize) {
      decodeInto(transformer, sample, k, samples.Next());
      ++taken;
    }
    return;
  }
  if (shape == Shape::TriplesAndStatus) {
    takeDirect<true>(plan(), sample, count, sampleSize, sn, slot, index, samples, taken);
  } else {
    takeDirect<false>(plan(), sample, count, sampleSize, sn, slot, index, samples, taken);
  }
}

// Every block a triple read straight (or a status entry), each inside the
// sample: the usual motion and accelerometer layouts take no check per block.
// One instance for each shape: the shape is not asked again per sample.
template <bool withStatus>
inline void VelmoraSamples::takeDirect(std::span<const Block> blocks, const uint8_t* sample,
                                       uint32_t count, uint32_t sampleSize, uint32_t sn,
                                       uint8_t slot, uint32_t index, SampleSlots::Refill& samples,
                                       uint32_t& taken) {
  for (uint32_t k = 0; k < count; ++k, sample += sampleSize) {
    Sample& out = samples.Next();
    out.seqNr = sn;
    out.slot = slot;
    out.index = index + k;
    const uint8_t* at = sample;
    for (const Block& block : blocks) {
      if (!withStatus || block.direct.values != nullptr) {
        at += decodeDirectTriple(block, at, out);
      } else {
        DecodeStatusEntry(at[0], at[1], block.layout->conversionFactors, out.status);
        at += kStatusEntrySize;
      }
    }
    ++taken;
  }
}

bool VelmoraSamples::decodeCached(const uint8_t* data, uint32_t length, uint32_t sn, uint32_t index,
                                  const NodeDecodingState& state, const TimingInfo& timing,
                                  SampleSlots::Refill& samples, uint32_t& taken) {
  // What parseAs and reusePlan check, in their order; anything they would
  // log or cut is left to them.
  if (data == nullptr || length == 0 || (data[0] != 0 && data[0] != length)) return false;
  const ChannelMap* map = state.channels.get();
  if (map == nullptr || map->empty()) return false;
  const uint32_t packetSize = length - 1;
  const uint8_t* packet = data + 1;
  uint64_t maskWord = 0;
  const uint32_t maskBytes = maskLength(packet, packetSize, kMaxCachedMask, maskWord);
  if (maskBytes == 0) return false;
  const PlanCache::Plan* found = planCache().find(PlanCache::keyOf(map, maskWord, maskBytes));
  if (found == nullptr || found->shape == Shape::General) return false;
  const PlanCache::Plan& plan = *found;
  for (const uint32_t at : plan.statusEntries) {
    if (maskBytes + at >= packetSize || TransformSample::getStatusMeasurementID(
                                            packet[maskBytes + at]) >= kStatusMeasurementIdCount) {
      return false;
    }
  }
  const uint32_t area = packetSize - maskBytes;
  if (area < plan.sampleSize || area % plan.sampleSize != 0) return false;
  const uint32_t count = area / plan.sampleSize;
  const uint8_t slot = state.frameCounter ? 1 : slotOf(sn, timing);
  // The plan's own blocks: nothing keeps or drops a plan while they are read.
  const std::span<const Block> blocks(plan.blocks.data(), plan.blocks.size());
  if (plan.shape == Shape::TriplesAndStatus) {
    takeDirect<true>(blocks, packet + maskBytes, count, plan.sampleSize, sn, slot, index, samples,
                     taken);
  } else {
    takeDirect<false>(blocks, packet + maskBytes, count, plan.sampleSize, sn, slot, index, samples,
                      taken);
  }
  return true;
}

VelmoraSamples::Block VelmoraSamples::mappedBlock(uint32_t number, const Channel& layout) {
  Block block;
  block.channel = number;
  block.kind = BlockKind::Mapped;
  block.size = static_cast<uint32_t>(std::max(layout.Size(), 0));
  block.layout = &layout;
  switch (layout.configType) {
    case ConfigType::TripleAxisConfig:
    case ConfigType::AccelConfigExt: block.store = Store::Triple; break;
    case ConfigType::StatusConfig: block.store = Store::Status; break;
    case ConfigType::IMAConfig: block.store = Store::Ima; break;
    case ConfigType::RTCConfig: block.store = Store::Rtc; break;
    case ConfigType::SingleAxisConfig: block.store = Store::Single; break;
    case ConfigType::ADC2Config: block.store = Store::Adc2; break;
    case ConfigType::OtherAxisConfig: block.store = Store::Gps; break;
    case ConfigType::Custom: block.store = Store::Custom; break;
    default: block.store = Store::Unexpected; break;
  }
  block.unknownSensor = (layout.configType == ConfigType::TripleAxisConfig &&
                         !TripleSensorInfo::IsKnown(layout.sensorID)) ||
                        (layout.configType == ConfigType::SingleAxisConfig &&
                         !SingleSensorInfo::IsKnown(layout.sensorID));
  if (!block.unknownSensor) {
    block.scale = scaleOf(layout);
  }
  if (block.store == Store::Triple && !block.unknownSensor && layout.wordSize == 16 &&
      layout.dataType == 0 && layout.nValues == 3 && layout.disabledAxes == 0 &&
      layout.conversionFactors.size() >= 3 && block.size == 6) {
    block.direct = TransformSample::tripleSlot(layout);
  }
  return block;
}

size_t VelmoraSamples::decodeMapped(TransformSample& transformer, const Block& block,
                                    const uint8_t* sample, size_t offset, Sample& out) const {
  const Channel& channel = *block.layout;
  const size_t rest = sampleSize - offset;

  if (block.store == Store::Status) {
    // The raw block: one measurement-id entry, or the legacy three bytes.
    const size_t needed = channel.nValues != 0 ? kLegacyStatusSize : kStatusEntrySize;
    if (rest < needed) {
      VM_LOG(0,
             "status block outside the sample: nodeID=" << nodeID << ", channel=" << block.channel);
    } else {
      ByteReader status(sample + offset, rest, "VelmoraSamples");
      TransformSample::ParseStatusData(status, out, channel);
    }
    return block.size;
  }
  if (block.store == Store::Gps) {
    transformer.setOther(
        *state, ByteReader(sample + offset, std::min<size_t>(block.size, rest), "VelmoraSamples"),
        out, channel);
    return block.size;
  }

  // A sensor the tables do not know logs its line with every sample.
  const double scale = block.unknownSensor ? scaleOf(channel) : block.scale;
  // IMA blocks start with a count byte, and every position of them is sent.
  const bool ima = block.store == Store::Ima;
  const size_t first = offset + (ima ? 1 : 0);
  const size_t factors = channel.conversionFactors.size();
  std::array<double, 256> values;
  size_t n = 0;
  uint32_t word = 0;
  for (uint32_t j = 0; j < channel.nValues; ++j) {
    if (j < 8 && ((channel.disabledAxes >> j) & 1u) != 0 && !ima) {
      values[n++] = 0.0;
      continue;
    }
    const double raw = readField(sample, sampleSize, first + word * channel.wordSize / 8, channel);
    // A layout from outside may carry fewer factors than values.
    const double factor = j < factors ? channel.conversionFactors[j] : 1.0;
    values[n++] = raw * factor * scale;
    ++word;
  }
  const std::span<const double> decoded(values.data(), n);

  switch (block.store) {
    case Store::Triple: TransformSample::setTriple(decoded, out, block.channel, channel); break;
    case Store::Ima: out.SetIma(std::vector<double>(decoded.begin(), decoded.end())); break;
    case Store::Rtc: TransformSample::setRtc(decoded, out); break;
    case Store::Single: TransformSample::setSingle(decoded, out, channel); break;
    case Store::Adc2: transformer.setADC2(*state, decoded, out, channel); break;
    case Store::Custom:
      out.SetCustomValues(block.channel, std::vector<double>(decoded.begin(), decoded.end()));
      break;
    default: VM_LOG(0, "Unexpected configType, channel=" << channel.ToString()); break;
  }
  return block.size;
}

size_t VelmoraSamples::decodeLegacy(TransformSample& transformer, const Block& block,
                                    const uint8_t* sample, size_t offset, Sample& out) const {
  const size_t rest = sampleSize - offset;
  const uint8_t* at = sample + offset;
  // The 16-bit words of the block that lie inside the sample.
  const auto words = [&](size_t wanted, size_t skip = 0) {
    return rest > skip ? std::min(wanted, (rest - skip) / 2) : size_t{0};
  };
  switch (block.channel) {
    case 0:
    case 1:
    case 2: {
      std::array<int32_t, 3> raw{};
      const size_t n = words(3);
      for (size_t i = 0; i < n; ++i) {
        raw[i] = s16(at + 2 * i);
      }
      const std::span<const int32_t> values(raw.data(), n);
      if (block.channel == 0) {
        transformer.setAccel(*state, values, out);
      } else if (block.channel == 1) {
        transformer.setCompass(*state, values, out);
      } else {
        transformer.setGyro(*state, values, out);
      }
      return block.size;
    }
    case kLegacyCountedChannel: {
      if (rest == 0) {
        return 0;
      }
      // This sample's own count, but never past the sample: a count above
      // the first sample's is cut to what remains.
      const size_t n = words(at[0], 1);
      for (size_t i = 0; i < n; ++i) {
        out.ima.push_back(utils::getUnsigned(at + 1 + 2 * i, 16));
      }
      return 2 * n + 1;
    }
    case 8: {
      const size_t n = words(2);
      for (size_t i = 0; i < n; ++i) {
        out.SetAdcValue(static_cast<uint32_t>(i + 1), s16(at + 2 * i));
      }
      return block.size;
    }
    case 9:
      if (rest >= 4) {
        const int32_t rtc = utils::getSigned(at, 32);
        out.SetRtc(static_cast<uint32_t>(rtc));
        VM_LOG(1, "RTC sample: sn=" << sn << ", index=" << index << ", RTC=" << rtc);
      }
      return block.size;
    case 11:
      if (rest >= 8) {
        out.SetQuaternion(Quaternion(s16(at) * kQuaternionScale, s16(at + 2) * kQuaternionScale,
                                     s16(at + 4) * kQuaternionScale,
                                     s16(at + 6) * kQuaternionScale));
      }
      return block.size;
    default: return block.size;  // not decoded
  }
}

}  // namespace velmora
