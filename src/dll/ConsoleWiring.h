#pragma once
// The console's library as a context seam: the facade, which the console
// (below it) cannot reach, answers the console's commands.

#include "io/Context.h"

namespace velmora {

Context::Seam FacadeConsoleSeam();

}  // namespace velmora
