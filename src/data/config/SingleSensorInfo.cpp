/*
 * Picks the rate, resolution and factor of a single-value sensor with one switch on its ID; IDs
 * without a case keep the member defaults.
 */
#include "data/config/SingleSensorInfo.h"

#include <bit>

#include "dll/DebugLog.h"

namespace velmora {

SingleSensorInfo::SingleSensorInfo(uint8_t id) {
  switch (id) {
    case 0:
      maxRate = 25;
      resolution = 24;
      factor = 1.0 / 4096;
      break;
    case 3:
      maxRate = 100;
      resolution = 24;
      factor = 1.0 / 4096;
      break;
    case 1:
    case 4:
    case 5:
      maxRate = 2000;
      resolution = 16;
      factor = 0.01;
      break;
    case 2:
      // The exact double the channel's conversion has always used.
      maxRate = 0;
      resolution = 24;
      // bit_cast takes over all 64 bits as given, with no rounding from a decimal literal.
      factor = std::bit_cast<double>(uint64_t{0x3EC580000CE6666E});
      break;
    default: VM_LOG(1, "unknown sensorID= " << static_cast<uint32_t>(id)); break;
  }
}

}  // namespace velmora
