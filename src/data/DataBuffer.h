#pragma once
// Process-wide store of received samples: one bounded list per (source, node)
// with counters of received and lost samples, for consumers that poll (the
// GUI's plots, outside programs) rather than listen.
//
// All operations are static and serialised by the current context's leaf
// lock (io/Context.h), to which the buffers belong: each holds it only to
// find a buffer and copy or move samples in or out.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/SensorInfo.h"

namespace velmora {

struct DataBufferRegistry;

class DataBuffer {
public:
  static constexpr uint32_t kDefaultCapacity = 10000;

  // Stores a copy of the sample in the buffer of (source, node), creating the
  // buffer on the node's first sample. An empty source name stores nothing.
  static void Receive(const std::wstring& source, const uint32_t& nodeID, const Sample& sample);
  // The same for the samples of a message, in order: one lock and one
  // look-up for all of them.
  static void Receive(const std::wstring& source, const uint32_t& nodeID,
                      std::span<const Sample> samples);
  // Capacity of the source's buffers, present and future; 0 means the default.
  static void SetBufferSize(const std::wstring& source, const uint32_t& capacity);
  // Takes up to n samples out of the buffer: the oldest n (the rest stay), or
  // with `newest` the newest n (the older ones are discarded).
  static std::vector<Sample> GetSamples(const std::wstring& source, const uint32_t& nodeID,
                                        const uint32_t& n, const bool& newest);
  // Counters since the last clear; the out-arguments stay untouched for an
  // unknown (source, node).
  static void GetStats(const std::wstring& source, const uint32_t& nodeID, uint32_t& lost,
                       uint32_t& received);
  static void ClearStats(const std::wstring& source, const uint32_t& nodeID);
  // Removes every buffer of the source; an empty name removes all buffers.
  static void Remove(const std::wstring& source);

  DataBuffer(const std::wstring& source, uint32_t nodeID, uint32_t capacity);

  // Counts the sample and appends a copy. A list that has grown past its
  // capacity by more than a tenth is first cut back to its oldest `capacity`
  // samples, so trimming happens once per capacity/10 samples. The caller
  // serialises access (Receive holds the leaf lock).
  void AddSample(const Sample& sample);
  // The same for the samples of a message, in order.
  void AddSamples(std::span<const Sample> batch);

private:
  // Cuts the list back to its oldest `capacity` samples (it has grown past
  // `limit`), keeping the cut ones as spares.
  void Trim(uint64_t limit);

  static DataBufferRegistry& registry();

  std::vector<Sample> samples;  // oldest first
  // Samples cut by the trim, whose storage the next samples with values
  // outside the sample record (ADC, I/O, custom, IMA, many status entries)
  // take over; never more than one trim's worth (a tenth of the capacity).
  std::vector<Sample> spares;
  uint32_t lostSamples = 0;
  uint32_t receivedSamples = 0;
  uint32_t capacity;
  std::wstring source;
  // Names the buffer beside `source`; the registry's index is what finds it,
  // so nothing reads it yet.
  [[maybe_unused]] uint32_t nodeID;
};

}  // namespace velmora
