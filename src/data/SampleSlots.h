#pragma once
// The samples a vector holds from its last record, lent to the decoder of the
// next record to set anew in place.
//
// A log is parsed record after record into one vector of samples. Destroying
// a record's samples and building the next record's (half a kilobyte each,
// with a vector, three maps, a shared pointer and a status map inside) costs
// more than resetting them, so the vector's owner lends them instead of
// clearing the vector: while a Lend lives, the vector's elements are stale.
// The first Refill of that vector on the thread takes them (Take): it hands
// them out again, each reset to a default sample (Sample::Reset) before the
// decoder fills it, appends new samples behind them, and removes the stale
// ones it did not hand out when it ends. A lend no decoder took is settled
// (its stale elements removed) by Settle or when the Lend ends, whatever
// path the parse took, so that nobody but the decoder ever sees a stale
// element; a vector lent is therefore, to everyone else, empty.
//
// Per thread, nothing shared: a Lend is seen only by the Refills of its own
// thread, and lends nest like the scopes that hold them.

#include <cstddef>
#include <vector>

#include "data/AlwaysInline.h"
#include "data/SensorInfo.h"

namespace velmora {

class SampleSlots {
public:
  class Lend {
  public:
    // From here the elements `samples` holds are stale.
    explicit Lend(std::vector<Sample>& samples);
    Lend(const Lend&) = delete;
    Lend& operator=(const Lend&) = delete;
    ~Lend();

    // Removes the stale elements unless a Refill took them. Idempotent.
    void Settle();

  private:
    friend class SampleSlots;
    std::vector<Sample>* samples_;
    size_t stale_;
    Lend* previous_;
  };

  // The stale elements of the lend of `samples` on this thread, taken (the
  // lend then has nothing left to settle); 0 when the vector is not lent or
  // was changed since it was lent.
  static size_t Take(std::vector<Sample>& samples);

  // Gives a decoder the places of the samples it decodes, in order: the
  // first `stale` elements of the vector, reset, then new ones appended.
  // When it ends, the stale elements it did not give out are removed.
  class Refill {
  public:
    // Appends only.
    explicit Refill(std::vector<Sample>& samples) : samples_(samples) {}
    // `stale`: what Take returned for `samples`.
    Refill(std::vector<Sample>& samples, size_t stale) : samples_(samples), stale_(stale) {}
    Refill(const Refill&) = delete;
    Refill& operator=(const Refill&) = delete;
    ~Refill() {
      if (next_ < stale_) Trim();
    }

    // A default sample at the next place. Always inline: it runs for every
    // decoded sample (bench_sample_decoding BM_DecodeTimeScale).
    VM_ALWAYS_INLINE Sample& Next() {
      if (next_ < stale_) {
        Sample& kept = samples_[next_++];
        kept.Reset();
        return kept;
      }
      ++next_;
      return samples_.emplace_back();
    }

  private:
    void Trim();

    std::vector<Sample>& samples_;
    size_t next_ = 0;
    size_t stale_ = 0;
  };

private:
  static Lend*& current();
};

}  // namespace velmora
