#pragma once
// How a fill job's threads run their bodies: named, sleeping on their own
// wakeup (what BinaryFiller::SleepFor uses on that thread), and with an
// exception of the body logged instead of ending the process.

#include <functional>
#include <string>

#include "data/Clock.h"

namespace velmora::fill {

void RunThreadBody(const std::wstring& name, ClockWakeup& wake, const std::function<void()>& body);

}  // namespace velmora::fill
