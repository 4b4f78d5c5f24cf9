#include "data/SampleSlots.h"

#include <iterator>

namespace velmora {

SampleSlots::Lend*& SampleSlots::current() {
  // Asked twice a record. A thread_local of a shared library is otherwise
  // reached through a call (the dynamic TLS model); a plain pointer of the
  // initial-exec model is one load off the thread pointer (bench_vmlog
  // BM_VmlogRead).
  static thread_local Lend* lend __attribute__((tls_model("initial-exec"))) = nullptr;
  return lend;
}

SampleSlots::Lend::Lend(std::vector<Sample>& samples)
    : samples_(&samples), stale_(samples.size()), previous_(current()) {
  current() = this;
}

SampleSlots::Lend::~Lend() {
  Settle();
  current() = previous_;
}

void SampleSlots::Lend::Settle() {
  if (stale_ == 0) return;
  // Whatever was appended behind the stale elements stays.
  samples_->erase(samples_->begin(), samples_->begin() + static_cast<std::ptrdiff_t>(stale_));
  stale_ = 0;
}

size_t SampleSlots::Take(std::vector<Sample>& samples) {
  Lend* lend = current();
  if (lend == nullptr || lend->samples_ != &samples || lend->stale_ != samples.size()) return 0;
  const size_t stale = lend->stale_;
  lend->stale_ = 0;
  return stale;
}

void SampleSlots::Refill::Trim() {
  samples_.erase(samples_.begin() + static_cast<std::ptrdiff_t>(next_),
                 samples_.begin() + static_cast<std::ptrdiff_t>(stale_));
  stale_ = next_;
}

}  // namespace velmora
