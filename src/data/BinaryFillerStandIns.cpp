// Stand-ins for the request, offset, merge and progress steps of a fill job
// until they are built: each logs that it is not available and does
// nothing, so a job runs its whole sequence without reading anything back.

#include "data/BinaryFiller.h"
#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"

namespace velmora {

void BinaryFiller::RequestData(const std::wstring&, uint32_t) { VM_LOG(0, "not available"); }
void BinaryFiller::OnLoggingResponse(const std::wstring&, uint32_t, const VelmoraCommands&) {
  VM_LOG(0, "not available");
}
bool BinaryFiller::OpenRemoteFile(uint32_t) {
  VM_LOG(0, "not available");
  return false;
}
bool BinaryFiller::BeginRequestRange(const RangeTarget&) {
  VM_LOG(0, "not available");
  return false;
}
bool BinaryFiller::EndRequestRange(const RangeTarget&) {
  VM_LOG(0, "not available");
  return false;
}
bool BinaryFiller::CheckOpenResponse(uint32_t, uint8_t&) {
  VM_LOG(0, "not available");
  return false;
}
bool BinaryFiller::CheckCloseResponse(uint32_t, uint8_t&) {
  VM_LOG(0, "not available");
  return false;
}
void BinaryFiller::SendReadRange(uint32_t, uint32_t, const RangeTarget&) {
  VM_LOG(0, "not available");
}
int32_t BinaryFiller::CheckReadResponse(uint32_t, std::vector<RecoveredPacket>&) {
  VM_LOG(0, "not available");
  return 0;
}
void BinaryFiller::MarkUnavailable(uint32_t, uint32_t, uint32_t) { VM_LOG(0, "not available"); }
bool BinaryFiller::VerifyOffset(uint32_t) {
  VM_LOG(0, "not available");
  return false;
}
uint32_t BinaryFiller::RequestFirstFrame(uint32_t) {
  VM_LOG(0, "not available");
  return 0;
}
bool BinaryFiller::RequestFrames(uint32_t, uint32_t, uint32_t, RecoveredPacket&) {
  VM_LOG(0, "not available");
  return false;
}
void BinaryFiller::MergeData(bool) { VM_LOG(0, "not available"); }
void BinaryFiller::ReportProgress(bool) { VM_LOG(0, "not available"); }

}  // namespace velmora
