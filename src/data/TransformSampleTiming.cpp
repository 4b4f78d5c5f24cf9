// TransformSample: sample timing and loss accounting. Nodes stamp their
// messages with sequence numbers and their samples with indexes; this turns
// them into times in seconds, counts the samples lost between consecutive
// samples of a node and reports duplicates and small rollbacks.

#include <algorithm>
#include <bit>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "data/AlwaysInline.h"
#include "data/NodeDecodingState.h"
#include "data/SaturatingCast.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/ADC2Config.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SamplingConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

// What stamping a message's samples shares, and the node's last time as it
// goes (kept from sample to sample with `store`).
struct TimingStampRun {
  TimingStampRun(const TimingSettings& settings, const std::optional<double>& kept)
      : rate(settings.rate),
        snTime(settings.snTime),
        sampleOffset(settings.sampleOffset),
        modulo(settings.lowestModulo != 0 ? settings.lowestModulo : 1.0),
        valid(settings.valid),
        haveLast(kept.has_value()),
        last(kept.value_or(0.0)) {}

  double rate;
  double snTime;
  double sampleOffset;
  double modulo;
  bool valid;
  bool haveLast;
  double last;
};

namespace {

constexpr double kTicks = TransformSample::kTicksPerSecond;
// Ticks from a slot's start to the node's sampling instant.
constexpr double kSlotStartTicks = 3500.0;
// Per-model offsets of the slot timing, in ticks.
constexpr double kTarsynTimeOffset = -73000.0;
constexpr double kKrynTimeOffset = 5000.0;
// Seconds added to every sample of the Tarsyn families: -0.005 as the
// double these times have always been computed with.
const double kTarsynSampleOffset = std::bit_cast<double>(uint64_t{0xBF747AE147AE1480});
// Samples the data-acquisition node's filter delays its samples by.
constexpr double kDaqFilterDelaySamples = 42.0;
constexpr double kGridEpsilon = 1e-6;
constexpr uint32_t kDaqHardware = 32;
constexpr uint32_t kKrynHardware = 10;

// Sequence-number arithmetic needs slots, a slot frequency and a rate; a
// gateway's record has no rate and a trigger-source record may copy a frame
// size of 0 into its slots.
bool usableForSn(const TimingInfo& info) {
  return info.nSlots != 0 && info.slotFrequency != 0.0 && info.rate != 0.0;
}

// Times in the loss lines: zero-filled to five characters.
std::wstring paddedTime(double time) {
  std::wostringstream out;
  out.imbue(std::locale::classic());
  out << std::setfill(L'0') << std::setw(5) << time;
  return out.str();
}

// Whether a sample whose index follows the last one stamped by one, its time
// and the last one both computed as index / rate + snTime + sampleOffset,
// is always told one period on: its count of lost samples 0, no repeat and
// no step back. The two times' roundings (three each) move their
// difference from 1 / rate by at most about 6 * 2^-53 * (2^32 / rate +
// |snTime| + |sampleOffset|); times the rate that stays below 2^-9 while
// (|snTime| + |sampleOffset|) * rate is at most 2^41, so the periods
// (difference * rate / 1 + 0.5) come out within 1.5 +- 0.002: in [1, 2). The rate's bounds keep
// index / rate and 1 / rate normal and finite; not a number fails every comparison. Other moduli
// count periods of another length: always the whole way.
bool steadySteps(double rate, double snTime, double sampleOffset, double modulo) {
  return modulo == 1.0 && rate >= 0x1p-20 && rate <= 0x1p40 &&
         (std::fabs(snTime) + std::fabs(sampleOffset)) * rate <= 0x1p41;
}

// Stamps the samples from `at` on with their times, validity and counts of
// lost samples, up to the first one a line is logged for: a loss (its count
// set), a repeated time or a small step back. Returns its position, or the
// end; that sample's time is not yet kept as the last. Placed: the samples'
// indexes count periods of the rate. Inlined where it is called directly
// (the receive road's stampMessage: bench_sample_decoding BM_DecodeTimeScale);
// sampleStampOf's pointers name copies.
template <bool kPlaced, bool kStore>
VM_ALWAYS_INLINE size_t stampSamples(std::span<Sample> samples, size_t at, TimingStampRun& run) {
  const double rate = run.rate;
  const double snTime = run.snTime;
  const double sampleOffset = run.sampleOffset;
  const double modulo = run.modulo;
  const bool valid = run.valid;
  bool haveLast = run.haveLast;
  double last = run.last;
  // The index that continues the samples stamped here by one period, when
  // the step to it is told without its arithmetic; kNoStep, which no index
  // matches, when it is not.
  constexpr uint64_t kNoStep = ~uint64_t{0};
  uint64_t next = kNoStep;
  const bool steady = kPlaced && kStore && steadySteps(rate, snTime, sampleOffset, modulo);
  for (; at != samples.size(); ++at) {
    Sample& sample = samples[at];
    const double withinMessage = kPlaced ? static_cast<double>(sample.index) / rate : 0.0;
    const double time = withinMessage + snTime + sampleOffset;
    sample.timestamp = time;
    sample.timeValid = valid;
    if constexpr (kPlaced && kStore) {
      if (sample.index == next) {
        // One period after the last time (steadySteps): a count of 0,
        // neither a repeat nor a step back.
        sample.lostSamples = 0;
        last = time;
        next = uint64_t{sample.index} + 1;
        continue;
      }
      next = steady ? uint64_t{sample.index} + 1 : kNoStep;
    }
    if (haveLast) {
      const double diff = time - last;
      // Whole periods since the last sample, rounded: one (the next sample,
      // told without a conversion) sets the count to 0, more to the samples
      // between, none (a repeat, a step back, a gap of less than half a
      // period, not a number) leaves it as it is.
      const double periods = diff * rate / modulo + 0.5;
      if (periods >= 1.0) {
        sample.lostSamples =
            periods < 2.0 ? 0 : static_cast<uint32_t>(utils::saturatingCast<int32_t>(periods) - 1);
      }
      if (sample.lostSamples != 0 || (diff > -1 && diff <= 0)) [[unlikely]] {
        break;
      }
    }
    if constexpr (kStore) {
      last = time;
      haveLast = true;
    }
  }
  run.haveLast = haveLast;
  run.last = last;
  return at;
}

using SampleStamp = size_t (*)(std::span<Sample>, size_t, TimingStampRun&);

// A record without a rate (a gateway's) places every sample of a message
// at the message's time.
SampleStamp sampleStampOf(const TimingStampRun& run, bool store) {
  if (run.rate != 0.0) return store ? &stampSamples<true, true> : &stampSamples<true, false>;
  return store ? &stampSamples<false, true> : &stampSamples<false, false>;
}

bool instanceMatches(uint32_t mask, int32_t instance) {
  if (instance == -1) {
    return true;
  }
  return instance > 0 && instance <= 32 && (mask >> (instance - 1)) & 1u;
}

}  // namespace

// ---- static helpers ----

namespace {

// snToTime's arithmetic, inlined into the receive road's messageTiming as
// well (bench_sample_decoding BM_DecodeTimeScale): one body, so both give the
// same bits.
VM_ALWAYS_INLINE double snTimeOf(uint32_t sn, const TimingInfo& info, uint32_t& spm) {
  if (!usableForSn(info)) {
    return 0.0;
  }
  if (!info.slotted) {
    return static_cast<double>(sn - sn % info.nSlots) / info.slotFrequency -
           static_cast<double>(spm) / info.rate;
  }
  if (info.alignToSampleGrid) {
    return TransformSample::snToTimeOnSampleGrid(sn, info, spm);
  }
  const double slot = kTicks / info.slotFrequency;
  const double period = kTicks / info.rate;
  const uint32_t slots = sn - info.nSlots - 2;  // wraps in 32 bits
  const double d = static_cast<double>(slots) * slot - info.timeOffset + kSlotStartTicks;
  const double f = (d / period - std::floor(d / period)) * period;
  const double c = static_cast<double>(info.nSlots) * slot - (period - f);
  spm = c < 0 ? 0 : utils::saturatingCast<uint32_t>(c / period + 1);
  return (d - f) / kTicks;
}

}  // namespace

double TransformSample::snToTime(uint32_t sn, const TimingInfo& info, uint32_t& spm) {
  return snTimeOf(sn, info, spm);
}

double TransformSample::snToTimeOnSampleGrid(uint32_t sn, const TimingInfo& info, uint32_t& spm) {
  if (!usableForSn(info)) {
    return 0.0;
  }
  const double s = (kTicks / info.slotFrequency) / kTicks;
  const double p = 1.0 / info.rate;
  const uint32_t frame = info.nSlots;
  const uint32_t k = (sn % frame - 2) + (sn / frame - 2) * frame;  // 32-bit arithmetic
  const double d = static_cast<double>(k) * s + info.timeOffset + static_cast<double>(frame) * s;
  double f = (d / p - std::floor(d / p + kGridEpsilon)) * p;
  double g = 0.0;
  if (std::fabs(f) < kGridEpsilon) {
    g = (d - p) / p;
    f = p;
  } else {
    g = d / p;
  }
  const double c = static_cast<double>(frame) * s - f;
  if (c < 0) {
    spm = 0;
    return 0.0;
  }
  const uint32_t h = utils::saturatingCast<uint32_t>(std::floor((c + kGridEpsilon) / p));
  spm = h + 1;
  if (spm == 0) {
    return 0.0;
  }
  const int64_t whole = utils::saturatingCast<int64_t>(std::floor(g + kGridEpsilon));
  const auto steps = static_cast<uint32_t>(static_cast<uint64_t>(whole) - h);  // modulo 2^32
  return static_cast<double>(steps) / info.rate;
}

int64_t TransformSample::snToSampleIndex(uint32_t sn, const TimingInfo& info) {
  uint32_t spm = 0;
  return utils::saturatingCast<int64_t>(std::round(snToTime(sn, info, spm) * info.rate));
}

uint32_t TransformSample::sampleIndexToSn(int64_t index, uint8_t phase, const TimingInfo& info) {
  if (!usableForSn(info)) {
    return 0;
  }
  const double t = static_cast<double>(index) / info.rate;
  const uint32_t f = utils::saturatingCast<uint32_t>(
      (t * kTicks + info.timeOffset - kSlotStartTicks) / (kTicks / info.slotFrequency) +
      (static_cast<double>(info.nSlots) + 2.0));
  const uint32_t first = phase + f - f % info.nSlots;
  // Step frame by frame to the first sequence number whose frame holds the
  // sample's time, at most 100 frames on.
  uint32_t candidate = first;
  int counter = 100;
  while (counter >= 0) {
    uint32_t spm = 0;
    const double h = snToTime(candidate, info, spm);
    const int64_t l = utils::saturatingCast<int64_t>(std::round((t - h) * info.rate));
    if (l == 0 && spm != 0) {
      break;
    }
    candidate += info.nSlots;
    --counter;
    if (l < 0) {
      break;
    }
  }
  return counter > 0 ? candidate : first;
}

// ---- the node's timing ----

bool TransformSample::frameCounterOf(uint32_t node) const {
  const auto it = frameCounter.find(node);
  return it != frameCounter.end() && it->second;
}

TimingInfo TransformSample::getTimingInfo(uint32_t node) {
  // The valid timing this thread's state holds is the cached one.
  if (const NodeDecodingState* kept = currentDecodingState(node); kept && kept->timing) {
    return *kept->timing;
  }
  TimingInfo info;
  {
    std::lock_guard<std::mutex> guard(storeLock);
    const auto it = timingInfo.find(node);
    if (it != timingInfo.end() && it->second.valid) {
      return it->second;
    }
    info = timingInfoLocked(node);
  }
  // Decoding states hold a valid timing only: an invalid one is derived
  // again for every message anyway.
  if (info.valid) decodingStoresChanged();
  return info;
}

TimingInfo TransformSample::timingInfoLocked(uint32_t node) {
  // Missing records leave the defaults: a radio of version 1 with 40 slots at
  // 2000 Hz, a global rate of 200 Hz with frames of 4 messages.
  GlobalSamplingConfig global;
  RadioConfig radio;
  bool haveGlobal = false;
  bool haveRadio = false;
  uint32_t modulo = 1;
  {
    const auto stored = configs.find(node);
    if (stored != configs.end() && stored->second) {
      const VelmoraConfig& config = *stored->second;
      modulo = config.GetLowestModulo();
      // The custom channels (the context's leaf lock) inside storeLock.
      const uint32_t custom = lowestCustomModulo(serialNrLocked(node));
      if (custom != 0 && custom < modulo) {
        modulo = custom;
      }
      if (config.HasConfig(ConfigType::RadioConfig)) {
        radio = config.GetRadioConfig();
        haveRadio = true;
      }
      if (config.HasConfig(ConfigType::GlobalSamplingConfig)) {
        global = config.GetGlobalSamplingConfig();
        haveGlobal = true;
      }
    }
    if (!haveRadio) {
      // A routed node's slots are the gateway's: the last gateway with a
      // radio record in node order.
      for (const auto& [other, config] : configs) {
        if (!config || !config->HasConfig(ConfigType::RadioConfig)) {
          continue;
        }
        const DeviceInfo device = deviceInfoLocked(other);
        if (device.hardwareID != ServiceHardwareTypeID::Unknown && device.IsGateway()) {
          radio = config->GetRadioConfig();
          haveRadio = true;
        }
      }
    }
  }

  const bool routedNode = routedLocked(node);
  double slotFrequency = radio.slotFrequency;
  uint32_t slots = radio.nSlots;
  const double rate =
      static_cast<double>(global.freq) / static_cast<double>(global.zeroPackets ? 1 : modulo);
  if (global.triggerSource == 1 && !(radio.radioConfigVersion != 0 &&
                                     global.CheckTransmitType(TransmitType::Radio) && routedNode)) {
    // Stand-alone sampling: a frame is a message of frameSize samples.
    slots = global.frameSize;
    slotFrequency = rate;
    haveRadio = haveGlobal;
  }

  bool frameKnown = false;
  uint32_t phase = 0;
  if (haveGlobal && (haveRadio || global.triggerSource != 0)) {
    if (frameCounterOf(node) || global.triggerSource != 0) {
      frameKnown = true;
      phase = radio.radioConfigVersion == 1 ? 1 : 0;
    } else {
      const NodeReceiveSlot* slot = findSlotLocked(node);
      if (slot != nullptr && slot->lastSn != 0 && slots != 0) {
        frameKnown = true;
        phase = slot->lastSn % slots;
      }
    }
  }

  const DeviceInfo device = deviceInfoLocked(node);
  const auto hardware = static_cast<uint32_t>(device.hardwareID);
  TimingInfo info;
  info.nSlots = slots;
  info.slotFrequency = slotFrequency;
  info.lowestModulo = modulo;
  info.alignToSampleGrid = hardware == kDaqHardware;
  if (hardware != 0 && device.IsGateway()) {
    info.rate = 0.0;
    info.frameSize = 0;
    info.slotted = haveRadio;
    info.valid = haveRadio;
    info.zeroPackets = false;
  } else {
    info.rate = rate;
    info.frameSize = global.frameSize;
    info.slotted = global.triggerSource == 0 && radio.radioConfigVersion == 1;
    info.valid = haveRadio && haveGlobal && frameKnown && hardware != 0;
    info.zeroPackets = haveGlobal && modulo > 1 && global.zeroPackets;
  }
  info.addFrameToSn = frameKnown && phase <= 1 && global.CheckTransmitType(TransmitType::Serial) &&
                      global.triggerSource == 0 && !routedNode;
  applyTimingOffsets(node, info);
  timingInfo.insert_or_assign(node, info);
  return info;
}

void TransformSample::applyTimingOffsets(uint32_t node, TimingInfo& info) {
  info.timeOffset = 0.0;
  info.sampleOffset = 0.0;
  if (!info.valid) {
    return;
  }
  const DeviceInfo device = deviceInfoLocked(node);
  const auto hardware = static_cast<uint32_t>(device.hardwareID);
  const bool tarsyn = device.IsTarsynMini() || device.IsTarsynV();
  if (hardware == kDaqHardware) {
    // A record with no rate (a global rate of 0) has no filter delay.
    info.sampleOffset = info.rate != 0.0 ? -(kDaqFilterDelaySamples / info.rate) : 0.0;
    info.timeOffset = tarsyn ? kTarsynTimeOffset : 0.0;
  } else if (tarsyn) {
    info.sampleOffset = kTarsynSampleOffset;
    if (hardware != 0) {
      info.timeOffset = kTarsynTimeOffset;
    }
  } else if (hardware != 0) {
    info.timeOffset = hardware == kKrynHardware ? kKrynTimeOffset : 0.0;
  } else {
    // No identity: the model is told by its sensors.
    const auto stored = configs.find(node);
    if (stored == configs.end() || !stored->second) {
      return;
    }
    const VelmoraConfig& config = *stored->second;
    const auto triples = [&](int32_t a, int32_t b) {
      return config.HasConfig(ConfigType::TripleAxisConfig, a) &&
             config.HasConfig(ConfigType::TripleAxisConfig, b);
    };
    if (triples(0, 1) || triples(5, 6) || triples(8, 9)) {
      info.timeOffset = kTarsynTimeOffset;
    } else if (config.HasConfig(ConfigType::KrynBoardConfig)) {
      info.timeOffset = kKrynTimeOffset;
    }
  }
}

TimingSettings TransformSample::getTimingSettings(uint32_t node, uint32_t samplesInMessage,
                                                  uint32_t sn) {
  return getTimingSettings(node, samplesInMessage, sn, TimingInfo{});
}

TimingSettings TransformSample::getTimingSettings(uint32_t node, uint32_t samplesInMessage,
                                                  uint32_t sn, const TimingInfo& timing) {
  // The flag read (an unknown node recorded as false; a cached state has
  // recorded it) and the sequence number recorded in one hold of the lock.
  const NodeDecodingState* kept = currentDecodingState(node);
  bool counted = false;
  {
    std::lock_guard<std::mutex> guard(storeLock);
    counted = kept != nullptr ? kept->frameCounter : frameCounter[node];
    if (samplesInMessage != 0) (kept != nullptr ? *kept->slot : slotLocked(node)).lastSn = sn;
  }
  return timingSettings(node, samplesInMessage, sn, timing, counted, nullptr, false);
}

TimingSettings TransformSample::getTimingSettings(const NodeDecodingState& state,
                                                  uint32_t samplesInMessage, uint32_t sn,
                                                  const TimingInfo& timing) {
  return timingSettings(state.node, samplesInMessage, sn, timing, state.frameCounter,
                        &state.sourceName, true);
}

TimingSettings TransformSample::timingSettings(uint32_t node, uint32_t samplesInMessage,
                                               uint32_t sn, const TimingInfo& timing, bool counted,
                                               const std::wstring* name, bool record) {
  if (record && samplesInMessage != 0) {
    std::lock_guard<std::mutex> guard(storeLock);
    slotLocked(node).lastSn = sn;
  }
  uint32_t spm = samplesInMessage;
  // A valid timing stays cached until something drops it, so the caller's
  // copy is the cache's; an invalid one may change with the sequence number
  // just recorded, so it is derived again. Built in place: the settings are
  // the timing and the message's two values.
  TimingSettings settings{timing.valid ? timing : getTimingInfo(node), 0.0, 0};
  const TimingInfo& info = settings;
  double time = 0.0;
  if (counted) {
    time = info.rate != 0.0 ? static_cast<double>(sn) / info.rate : 0.0;
  } else {
    if (info.addFrameToSn) {
      sn += info.nSlots;
    }
    time = snToTime(sn, info, spm);
    if (spm != samplesInMessage && !firstTimingSettings && info.valid) {
      VM_LOG(-1, (name != nullptr ? *name : getName())
                     << L" nodeID " << node << ": sn=" << sn << ", nodeSPM=" << spm
                     << ", samplesInMessage=" << samplesInMessage);
    }
  }
  // Read before it is exchanged: only a source's first message finds it set,
  // and the others need not write the shared line.
  if (firstTimingSettings.load(std::memory_order_relaxed) && firstTimingSettings.exchange(false)) {
    // The first message of a source may be the tail of a frame: its samples
    // are the last ones of the frame.
    if (spm != info.frameSize && counted) {
      if (info.frameSize != 0 && std::fmod(info.rate, info.frameSize) > 0 && info.slotted) {
        const auto phase = static_cast<uint8_t>(info.nSlots != 0 ? sn % info.nSlots : 0);
        uint32_t frameSpm = 0;
        snToTime(sampleIndexToSn(sn, phase, info), info, frameSpm);
        spm = frameSpm;
      } else {
        spm = info.frameSize;
      }
    }
    if (spm > samplesInMessage && info.rate != 0.0) {
      time += static_cast<double>(spm - samplesInMessage) / info.rate;
    }
  }
  settings.snTime = time;
  settings.nodeSPM = spm;
  return settings;
}

void TransformSample::setTimeAndLost(uint32_t node, Sample& sample, const TimingSettings& settings,
                                     bool store) {
  setTimeAndLost(node, std::span<Sample>(&sample, 1), settings, store);
}

void TransformSample::setTimeAndLost(uint32_t node, std::span<Sample> samples,
                                     const TimingSettings& settings, bool store) {
  // One lock for the message, and one look-up without a cached state.
  const NodeDecodingState* kept = currentDecodingState(node);
  std::lock_guard<std::mutex> guard(storeLock);
  NodeReceiveSlot& slot = kept != nullptr ? *kept->slot : slotLocked(node);
  stampTimeAndLost(node, samples, settings, store, slot.lastTimestamp);
}

TimingSettings TransformSample::messageTiming(const NodeDecodingState& state,
                                              uint32_t samplesInMessage, uint32_t sn,
                                              const TimingInfo& timing) {
  if (!timing.valid) {
    // Derived anew from the sequence number recorded first.
    return getTimingSettings(state, samplesInMessage, sn, timing);
  }
  // A valid timing does not depend on the last sequence number: it is
  // recorded with the message's times. The source's first message, and a
  // message of other length than the timing expects, take the whole way
  // (where they are logged); any other gets the same settings here, the
  // flag once clear staying clear.
  if (!firstTimingSettings.load(std::memory_order_relaxed)) [[likely]] {
    uint32_t spm = samplesInMessage;
    double time = 0.0;
    if (state.frameCounter) {
      time = timing.rate != 0.0 ? static_cast<double>(sn) / timing.rate : 0.0;
    } else {
      time = snTimeOf(timing.addFrameToSn ? sn + timing.nSlots : sn, timing, spm);
    }
    if (spm == samplesInMessage) [[likely]] {
      return TimingSettings{timing, time, spm};
    }
  }
  return timingSettings(state.node, samplesInMessage, sn, timing, state.frameCounter,
                        &state.sourceName, false);
}

void TransformSample::stampMessage(uint32_t node, uint32_t sn, std::span<Sample> samples,
                                   const TimingSettings& settings) {
  std::lock_guard<std::mutex> guard(storeLock);
  NodeReceiveSlot& slot = slotLocked(node);
  if (!samples.empty()) slot.lastSn = sn;
  stampTimeAndLost(node, samples, settings, true, slot.lastTimestamp);
}

void TransformSample::stampMessage(const NodeDecodingState& state, uint32_t sn,
                                   std::span<Sample> samples, const TimingSettings& settings) {
  // The slot the state names is this transformer's for the node: no search.
  // The stamping of stampTimeAndLost(..., true), without a call between.
  if (samples.empty()) return;
  std::lock_guard<std::mutex> guard(storeLock);
  NodeReceiveSlot& slot = *state.slot;
  slot.lastSn = sn;
  TimingStampRun run(settings, slot.lastTimestamp);
  // Called directly, not through sampleStampOf's pointer: the stamping of a
  // placed record's samples goes into this function's own loop.
  const size_t at = run.rate != 0.0 ? stampSamples<true, true>(samples, 0, run)
                                    : stampSamples<false, true>(samples, 0, run);
  if (at != samples.size()) [[unlikely]] {
    stampTimeAndLost(state.node, samples, at, run, true);
  }
  slot.lastTimestamp = run.last;
}

void TransformSample::stampTimeAndLost(uint32_t node, std::span<Sample> samples,
                                       const TimingSettings& settings, bool store,
                                       std::optional<double>& last) {
  TimingStampRun run(settings, last);
  if (const size_t at = sampleStampOf(run, store)(samples, 0, run); at != samples.size())
      [[unlikely]] {
    stampTimeAndLost(node, samples, at, run, store);
  }
  if (store && !samples.empty()) last = run.last;
}

void TransformSample::stampTimeAndLost(uint32_t node, std::span<Sample> samples, size_t at,
                                       TimingStampRun& run, bool store) {
  const SampleStamp stamp = sampleStampOf(run, store);
  for (; at != samples.size(); at = stamp(samples, at + 1, run)) {
    const Sample& sample = samples[at];
    const double time = sample.timestamp;
    const double diff = time - run.last;
    if (sample.lostSamples != 0) {
      VM_LOG(1, "lost samples: nodeID=" << node << ", lostSamples=" << sample.lostSamples
                                        << ", timestamp=" << paddedTime(time)
                                        << ", sn=" << sample.seqNr);
    } else if (diff == 0) {
      VM_LOG(0, "duplicate: nodeID=" << node << ", timestamp=" << paddedTime(time)
                                     << ", lastTimestamp=" << paddedTime(run.last)
                                     << ", sn=" << sample.seqNr << ", index=" << sample.index);
    } else {
      VM_LOG(0, "(small) rollback: nodeID=" << node << ", timestamp=" << paddedTime(time)
                                            << ", lastTimestamp=" << paddedTime(run.last) << ", sn="
                                            << sample.seqNr << ", index=" << sample.index);
    }
    if (store) {
      run.last = time;
      run.haveLast = true;
    }
  }
}

void TransformSample::setTime(uint32_t node, Sample& sample, uint32_t counter, float offset) {
  const TimingInfo info = getTimingInfo(node);
  const double slots =
      info.slotFrequency != 0.0 ? static_cast<double>(counter) / info.slotFrequency : 0.0;
  const double time = slots + static_cast<double>(offset);
  std::lock_guard<std::mutex> guard(storeLock);
  std::optional<double>& kept = slotLocked(node).lastTimestamp;
  // A node without a last time counts as having had 0.
  const bool duplicate = kept.value_or(0.0) == time && counter != 0;
  sample.SetTimestamp(time, info.valid && !duplicate);
  kept = time;
}

std::vector<uint32_t> TransformSample::getSnInRange(uint32_t node, uint32_t first, uint32_t last) {
  const TimingInfo info = getTimingInfo(node);
  std::vector<uint32_t> range;
  if (usableForSn(info)) {
    // Counted in 64 bits, so a range near the top of the sequence numbers
    // ends instead of wrapping around.
    for (uint64_t sn = uint64_t{first} + info.nSlots; sn < last; sn += info.nSlots) {
      uint32_t spm = 0;
      snToTime(static_cast<uint32_t>(sn), info, spm);
      if (spm > 0) {
        range.push_back(static_cast<uint32_t>(sn));
      }
    }
  }
  if (range.empty()) {
    VM_LOG(0, "Empty sn range!");
  }
  return range;
}

uint32_t TransformSample::getLastSn(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  const NodeReceiveSlot* slot = findSlotLocked(node);
  return slot == nullptr ? 0 : slot->lastSn;
}

double TransformSample::getLatestTimestamp() const {
  std::lock_guard<std::mutex> guard(storeLock);
  double latest = 0.0;
  for (const auto& [node, slot] : receiveSlots) {
    if (slot.lastTimestamp) latest = std::max(latest, *slot.lastTimestamp);
  }
  return latest;
}

void TransformSample::setLastSample(uint32_t node, const Sample& sample) {
  std::lock_guard<std::mutex> guard(storeLock);
  lastSample.insert_or_assign(node, sample);
}

void TransformSample::enableInterpolation() {
  interpolation.store(true, std::memory_order_release);
  decodingStoresChanged();
}

bool TransformSample::isInterpolationEnabled() const {
  return interpolation.load(std::memory_order_acquire);
}

void TransformSample::omitEulerAngles() {
  eulerAngles.store(false, std::memory_order_release);
  decodingStoresChanged();
}

bool TransformSample::derivesEulerAngles() const {
  return eulerAngles.load(std::memory_order_acquire);
}

bool TransformSample::interpolate(uint32_t node, Sample& out, const Sample& next) {
  if (!isInterpolationEnabled()) {
    return false;
  }
  // A copy: the node's timing is derived under the same lock, taken again
  // below. Only the node's receiving thread sets its last sample.
  Sample previous;
  {
    std::lock_guard<std::mutex> guard(storeLock);
    const auto last = lastSample.find(node);
    if (last == lastSample.end()) {
      return false;
    }
    previous = last->second;
  }
  const std::vector<uint32_t> range = getSnInRange(node, previous.seqNr, next.seqNr);
  const uint32_t sn = range.empty() ? previous.seqNr : range.back();
  const uint32_t index = range.empty() ? previous.index + 1 : 0;
  out = Sample::Midpoint(previous, next, sn, index);
  return true;
}

// ---- sampling frequency of a sensor ----

double TransformSample::getSamplingFrequency(uint32_t node, ConfigType type, uint32_t id,
                                             int32_t instance) {
  std::lock_guard<std::mutex> guard(storeLock);
  const auto stored = configs.find(node);
  if (stored == configs.end() || !stored->second) {
    VM_LOG(0, "getSamplingFrequency config=nullptr for nodeID=" << node << ", type="
                                                                << static_cast<uint32_t>(type));
    return -1.0;
  }
  const VelmoraConfig& config = *stored->second;
  double base = config.HasConfig(ConfigType::GlobalSamplingConfig)
                    ? static_cast<double>(config.GetGlobalSamplingConfig().freq)
                    : -1.0;
  // A sensor ID beyond 255 names no descriptor.
  const int32_t sensor = id <= 255 ? static_cast<int32_t>(id) : 256;
  std::optional<uint32_t> divider;
  switch (type) {
    case ConfigType::RadioConfig:
      if (config.HasConfig(type)) {
        const RadioConfig& radio = config.GetRadioConfig();
        base = radio.slotFrequency;
        divider = radio.nSlots;
      }
      break;
    case ConfigType::TripleAxisConfig:
    case ConfigType::SingleAxisConfig:
    case ConfigType::QuadAxisConfig:
    case ConfigType::DualAxisConfig:
      if (config.HasConfig(type, sensor)) {
        divider = 1;
        for (const auto& axis : config.GetGenericSensorConfig(type).axisConfigs) {
          if (!axis || axis->GetDescriptorType() != AxisConfigDescriptorType::Configuration ||
              axis->GetSensorID() != id || !instanceMatches(axis->GetInstanceMask(), instance)) {
            continue;
          }
          if (const auto* sampler = dynamic_cast<const SamplerConfig*>(axis.get())) {
            divider = sampler->mod;  // the last match wins
          }
        }
      }
      break;
    case ConfigType::ADC2Config:
      if (config.HasConfig(type)) {
        const ADC2Config& adc = config.GetADC2Config();
        if (id < adc.groups.size()) {
          divider = adc.groups[id].mod;
        }
      }
      break;
    case ConfigType::OtherAxisConfig:
      if (config.HasConfig(type, sensor)) {
        const auto* sampler = dynamic_cast<const SamplerConfig*>(
            config.GetOtherAxisConfig(id).specificSensorSettings.get());
        if (sampler != nullptr) {
          divider = sampler->mod;
        }
      }
      break;
    default:
      if (config.HasConfig(type)) {
        const auto* sampling = dynamic_cast<const SamplingConfig*>(config.GetConfig(type).get());
        divider = sampling != nullptr ? sampling->mod : 1;
      }
      break;
  }
  const double result = divider && *divider != 0 ? base / *divider : base;
  VM_LOG(2,
         "getSamplingFrequency(" << node << "," << static_cast<uint32_t>(type) << ")=" << result);
  return result;
}

}  // namespace velmora
