/*
 * Turns each time step into a whole-number rate and holds it against the active rate, then against
 * a candidate that takes over only after an unbroken run.
 */
#include "calc/orientation/RateChangeDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

uint32_t RateChangeDetector::RoundedRate(double dt) {
  // Negated so that a NaN step also gives 0.
  if (!(dt > 0)) return 0;
  const double r = std::round(1.0 / dt);
  if (r >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(r);
}

bool RateChangeDetector::Agree(uint32_t reference, uint32_t rate) {
  const uint32_t diff = reference > rate ? reference - rate : rate - reference;
  // Integer division: around 200 Hz a difference of 4 still agrees, below 100 Hz only 1.
  return diff <= std::max<uint32_t>(1, reference / 50);
}

bool RateChangeDetector::Changed(double dt) {
  const uint32_t rate = RoundedRate(dt);
  if (rate == 0) {
    count = 0;
    return false;
  }
  if (active == 0) {
    active = rate;
    count = 0;
    return true;
  }
  if (Agree(active, rate)) {
    count = 0;
    return false;
  }
  // Compared with the run's first rate, so a slow drift eventually restarts the count.
  if (count > 0 && Agree(candidate, rate)) {
    ++count;
  } else {
    candidate = rate;
    count = 1;
  }
  if (count >= kSettleCount) {
    active = rate;
    count = 0;
    return true;
  }
  return false;
}

void RateChangeDetector::Restart() {
  active = 0;
  candidate = 0;
  count = 0;
}

}  // namespace velmora
