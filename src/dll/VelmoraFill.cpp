// The facade's lost-sample fill functions: each forwards to the fill
// registry.

#include "data/BinaryFiller.h"
#include "dll/Velmora.h"

namespace velmora {

bool FillLossStart(const std::wstring& fileName, const std::wstring& port) {
  return BinaryFiller::Start(fileName, port);
}

void FillLossStop(const std::wstring& fileName) { BinaryFiller::Stop(fileName); }

bool FillLossIsActive(const std::wstring& fileName) { return BinaryFiller::IsActive(fileName); }

void FillLossUpdateSettings(uint32_t requestRetries, bool backup, uint32_t slots,
                            uint32_t maxFlashDiff) {
  BinaryFiller::SetRequestRetries(requestRetries);
  BinaryFiller::SetBackup(backup);
  BinaryFiller::SetSlots(slots);
  BinaryFiller::SetMaxFlashDiff(maxFlashDiff);
}

}  // namespace velmora
