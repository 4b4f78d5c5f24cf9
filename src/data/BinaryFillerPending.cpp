// Until the fill job's core joins this branch: the parts of the job that the
// requests, offset check, merge and reporter call, in their plainest form.
// Removed when the core is merged.

#include <shared_mutex>

#include "data/BinaryFiller.h"
#include "data/FillNodeAccess.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
// Timed, so that VisitJobs can give up after its wait instead of blocking on a writer.
std::shared_timed_mutex pendingRegistryMutex;
std::vector<std::shared_ptr<BinaryFiller>> pendingRegistry;

// Answers as if nothing were connected: progress is dropped, commands return false and the
// transformer is null, so callers must test that pointer.
class NeutralAccess : public FillNodeAccess {
public:
  void ProgressUpdate(const std::wstring&, uint32_t, ProgressUpdateType, int,
                      const std::wstring&) override {}
  std::map<std::wstring, std::wstring> GetSerialPortList() override { return {}; }
  bool ConnectionFind(const std::wstring&) override { return false; }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t) override { return {}; }
  std::shared_ptr<TransformSample> GetTransformer(const std::wstring&) override { return {}; }
  bool SendCommand(const std::wstring&, const VelmoraCommands&, uint32_t) override {
    return false;
  }
};
std::mutex accessMutex;
std::shared_ptr<FillNodeAccess> access;
}  // namespace

void FillNodeAccess::Set(std::shared_ptr<FillNodeAccess> a) {
  std::lock_guard<std::mutex> lock(accessMutex);
  access = std::move(a);
}
std::shared_ptr<FillNodeAccess> FillNodeAccess::Get() {
  std::lock_guard<std::mutex> lock(accessMutex);
  // The neutral object is made anew per call and not stored, so callers get a non-null pointer and
  // a later Set still takes effect.
  if (!access) return std::make_shared<NeutralAccess>();
  return access;
}

BinaryFiller::BinaryFiller(const std::wstring& fileName_, const std::wstring& port_)
    : fileName(fileName_), port(port_) {}
BinaryFiller::~BinaryFiller() = default;

void BinaryFiller::StopLogging(uint32_t node) { VM_LOG(0, "not available " << node); }
void BinaryFiller::DisableTransmit(uint32_t node) { VM_LOG(0, "not available " << node); }
void BinaryFiller::DetermineRemoteFile(uint32_t node) { VM_LOG(0, "not available " << node); }

// False means only that the lock was not obtained within `wait`; a visitor that returns true ends
// the walk early, and the result is still true. The visitor runs under the shared lock, so it must
// not take this mutex exclusively.
bool BinaryFiller::VisitJobs(std::chrono::milliseconds wait,
                             const std::function<bool(BinaryFiller&)>& visit) {
  std::shared_lock<std::shared_timed_mutex> lock(pendingRegistryMutex, wait);
  if (!lock.owns_lock()) return false;
  for (const auto& job : pendingRegistry) {
    if (visit(*job)) break;
  }
  return true;
}

PieceProgress::PieceProgress(uint32_t firstSn, std::vector<uint32_t> nodes_)
    : first(firstSn), nodes(std::move(nodes_)) {}
bool PieceProgress::Contains(uint32_t sn) const { return sn >= first && sn <= last; }
// Null means the node has no entry, unlike an empty set. The pointer refers into `remaining`, so
// EraseRemaining changes what it shows.
const std::set<uint32_t>* PieceProgress::RemainingOf(uint32_t node) const {
  const auto it = remaining.find(node);
  return it == remaining.end() ? nullptr : &it->second;
}
void PieceProgress::EraseRemaining(uint32_t node, uint32_t sn) { remaining[node].erase(sn); }
// With a count of 3 and 1 remaining, 100 - 100 / 3 gives 67, as the division rounds down. A zero
// count gives 100 and avoids dividing by zero. The remaining set must not outgrow the count, or
// the unsigned subtraction wraps.
bool PieceProgress::UpdatePercent(uint32_t node) {
  const uint32_t c = count[node];
  const int p = c == 0 ? 100 : static_cast<int>(100 - remaining[node].size() * 100 / c);
  // Must be computed before the store below; a node's first call counts as a change, so
  // ReportProgress reports it once even at 0.
  const bool changed = percent.find(node) == percent.end() || percent[node] != p;
  percent[node] = p;
  return changed;
}

}  // namespace velmora
