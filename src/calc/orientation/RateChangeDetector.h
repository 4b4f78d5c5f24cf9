#pragma once
// Detects that a node's sampling rate has settled at a new value. Filters that
// integrate with a nominal sample time (or scale their noise by the rate) must
// follow a rate that goes down as well as up, but must not restart on timing
// jitter (199, 200, 201 Hz) or on a single short or long step.

#include <cstdint>

namespace velmora {

class RateChangeDetector {
public:
  // Consecutive inputs that must agree on a new rate before it is adopted.
  static constexpr uint32_t kSettleCount = 10;

  // Rounded rate of a time step: round(1/dt), 0 for dt <= 0 (capped at the
  // largest unsigned 32-bit value for absurdly small steps).
  static uint32_t RoundedRate(double dt);

  // Two rates agree when they differ by at most 1 Hz or 2 % of the first.
  static bool Agree(uint32_t reference, uint32_t rate);

  // Feeds one input's time step. True when the active rate changed: on the
  // first step with a rate > 0 after construction or Restart, and when
  // kSettleCount consecutive steps agree with each other but not with the
  // active rate (the rate adopted is that of the last of them). Steps with
  // rate 0 (dt <= 0 or above 2 s) never count and break a run.
  bool Changed(double dt);

  // True while steps disagreeing with the active rate are being counted.
  // When it is false after a step, the same dt again changes nothing.
  bool Pending() const { return count != 0; }

  // The rate the filter is set up for; 0 before the first step with a rate.
  uint32_t ActiveRate() const { return active; }

  // Forget the active rate: the next step with a rate counts as a change.
  void Restart();

private:
  uint32_t active = 0;
  uint32_t candidate = 0;
  uint32_t count = 0;
};

}  // namespace velmora
