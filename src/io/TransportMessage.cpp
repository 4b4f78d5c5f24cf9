#include "io/TransportMessage.h"

#include <utility>

#include "data/Utils.h"

namespace velmora {

std::wstring FrameInfo::ToString(const Clock& clock) const {
  return L"FrameInfo state=" + std::to_wstring(state) + L", timestamp=" +
         utils::timeToString(clock.WallSeconds(timestamp), L"%F %T", true) + L", retries=" +
         std::to_wstring(retries) + L", maxRetries=" + std::to_wstring(maxRetries);
}

MessageInfo::MessageInfo(std::shared_ptr<HeaderMap> h, std::vector<uint8_t> p)
    : headers(std::move(h)), payload(std::move(p)) {}

uint32_t MessageInfo::FramesInWindow(uint32_t w, uint32_t fCount) {
  return w == (fCount >> 2) ? (fCount & 3) : static_cast<uint32_t>(WindowInfo::kFrames);
}

uint32_t MessageInfo::WindowsNeeded(uint32_t fCount) {
  return (fCount >> 2) + ((fCount & 3) != 0 ? 1 : 0);
}

}  // namespace velmora
