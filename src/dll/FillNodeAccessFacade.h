#pragma once
// The fill jobs' access to the connections, made of the facade's own
// functions and the connection registry; installed when the library loads.

#include <memory>

#include "data/FillNodeAccess.h"

namespace velmora {

std::shared_ptr<FillNodeAccess> MakeFacadeFillAccess();

}  // namespace velmora
