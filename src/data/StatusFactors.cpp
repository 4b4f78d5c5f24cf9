/*
 * Returns a fixed scaling table chosen by status version, built afresh on each call.
 */
#include "data/StatusFactors.h"

namespace velmora {

std::vector<double> StatusFactors(uint8_t statusVersion) {
  switch (statusVersion) {
    case 0: return {0.02, 0.5, 0.1};
    case 1: return {0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005};
    default: return {};
  }
}

}  // namespace velmora
