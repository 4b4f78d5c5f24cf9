/*
 * Works out what a three-axis sensor can do and snaps a requested range to one it offers. The
 * constructor selects a step table by sensor ID, snapToStep picks the entry, and the shared tail
 * stores range and factor. An unknown ID returns before that tail.
 */
#include "data/config/TripleSensorInfo.h"

#include <cstddef>

#include "dll/DebugLog.h"

namespace velmora {

namespace {
// Standard gravity in m/s², so accelerometer factors give m/s² per count although the ranges are
// in g.
constexpr double kG = 9.80665;

struct RangeStep {
  uint16_t range;
  double factor;
};

// Steps from the highest range down; the first whose threshold the request
// exceeds is taken, the last step is the floor.
template <size_t N>
RangeStep snapToStep(uint16_t s, const RangeStep (&steps)[N], const uint16_t (&above)[N - 1]) {
  // above[i] equals the range of steps[i + 1], so requests round up: with 16, 8, 4, 2 a request of
  // 8 gives 8, 9 gives 16 and 1 gives 2. Requests beyond the top range get the top range.
  for (size_t i = 0; i + 1 < N; ++i) {
    if (s > above[i]) return steps[i];
  }
  return steps[N - 1];
}
}  // namespace

TripleSensorInfo::TripleSensorInfo(uint8_t id, uint16_t s) {
  RangeStep step{s, 1.0};
  switch (id) {
    case 0:
    case 5:
    case 8: {
      // Twice the range is spread over 65536 counts; for 2 g that is 4 * 9.80665 / 65536, about
      // 0.0006.
      static const RangeStep steps[] = {{16, 16 * 2 * kG / 65536},
                                        {8, 8 * 2 * kG / 65536},
                                        {4, 4 * 2 * kG / 65536},
                                        {2, 2 * 2 * kG / 65536}};
      static const uint16_t above[] = {8, 4, 2};
      step = snapToStep(s, steps, above);
      maxRate = 8000;
      break;
    }
    case 1: {
      static const RangeStep steps[] = {{2000, 2000 * 2.0 / 65536},
                                        {1000, 1000 * 2.0 / 65536},
                                        {500, 500 * 2.0 / 65536},
                                        {250, 250 * 2.0 / 65536}};
      static const uint16_t above[] = {1000, 500, 250};
      step = snapToStep(s, steps, above);
      maxRate = 8000;
      break;
    }
    case 2:
      step = {49, 0.0014990234375};
      maxRate = 100;
      break;
    case 3: {
      static const RangeStep steps[] = {
          {400, 400 * 2 * kG / 65536}, {200, 200 * 2 * kG / 65536}, {100, 100 * 2 * kG / 65536}};
      static const uint16_t above[] = {200, 100};
      step = snapToStep(s, steps, above);
      maxRate = 1000;
      break;
    }
    case 6: {
      // The factors halve at each step, so the last three belong to 62.5, 31.25 and 15.625; the
      // integer range field holds only the whole part.
      static const RangeStep steps[] = {{2000, 0.06103515625},     {1000, 0.030517578125},
                                        {500, 0.0152587890625},    {250, 0.00762939453125},
                                        {125, 0.003814697265625},  {62, 0.0019073486328125},
                                        {31, 0.00095367431640625}, {15, 0.000476837158203125}};
      static const uint16_t above[] = {1000, 500, 250, 125, 62, 31, 15};
      step = snapToStep(s, steps, above);
      maxRate = 8000;
      break;
    }
    case 7: {
      static const RangeStep steps[] = {
          {16, 1.0 / 1711}, {12, 1.0 / 2281}, {8, 1.0 / 3421}, {4, 1.0 / 6842}};
      static const uint16_t above[] = {12, 8, 4};
      step = snapToStep(s, steps, above);
      maxRate = 100;
      break;
    }
    case 9: {
      // Each factor is range * 0.000035, so full range is reached at about 28571 counts, inside
      // the signed 16-bit limit.
      static const RangeStep steps[] = {{4000, 0.14},  {2000, 0.07},   {1000, 0.035},
                                        {500, 0.0175}, {250, 0.00875}, {125, 0.004375}};
      static const uint16_t above[] = {2000, 1000, 500, 250, 125};
      step = snapToStep(s, steps, above);
      maxRate = 8000;
      break;
    }
    default:
      VM_LOG(1, "unknown sensorID= " << static_cast<uint32_t>(id));
      range = s;
      return;
  }
  resolution = 16;
  factor = step.factor;
  // Checked after the snap, since snapToStep turns a request of 0 into the lowest range.
  range = s == 0 ? 0 : step.range;
}

}  // namespace velmora
