/*
 * Plays the surroundings of a BinaryFiller job: it serves preset ports, connections, device infos
 * and transformers, and keeps the reports, sent commands and subscriptions for the test. Reports
 * and commands pass through keepThenRun, which stores the item, wakes the waiting test and then
 * runs the hook. AnswerInto builds on the send hook to feed replies back into the job. One mutex
 * guards all this state, and no hook runs while it is held.
 */
#include "support/FillTestAccess.h"

#include <algorithm>
#include <utility>

#include "data/BinaryFiller.h"

namespace velmora::test {

namespace {

// Keeps `item` and wakes the waiters under the lock, then runs the hook set
// at that moment outside it: a hook may act on the job, which reports or
// sends again.
template <class T>
void keepThenRun(std::mutex& mutex, std::condition_variable& changed, std::vector<T>& kept,
                 const std::function<void(const T&)>& hookSlot, const T& item) {
  std::function<void(const T&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex);
    kept.push_back(item);
    // hookSlot refers to the member itself, so it is read under the lock. Running a copy lets a
    // hook replace or clear itself while it runs.
    hook = hookSlot;
    changed.notify_all();
  }
  if (hook) hook(item);
}

}  // namespace

void FillTestAccess::ProgressUpdate(const std::wstring& port, uint32_t node,
                                    ProgressUpdateType type, int value, const std::wstring& text) {
  keepThenRun(mutex_, changed_, reports_, onReport_,
              Report{port, node, static_cast<int>(type), value, text});
}

std::map<std::wstring, std::wstring> FillTestAccess::GetSerialPortList() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ports_;
}

bool FillTestAccess::ConnectionFind(const std::wstring& port) {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_.count(port) != 0;
}

DeviceInfo FillTestAccess::GetDeviceInfo(const std::wstring& port, uint32_t node) {
  std::function<void(const std::wstring&, uint32_t)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook = onGetDeviceInfo_;
  }
  // Runs before the lookup, so a hook that calls SetDeviceInfo changes what this same call
  // returns. A pair without an entry gives a default DeviceInfo.
  if (hook) hook(port, node);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = infos_.find({port, node});
  return it == infos_.end() ? DeviceInfo() : it->second;
}

std::shared_ptr<TransformSample> FillTestAccess::GetTransformer(const std::wstring& port) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = transformers_.find(port);
  return it == transformers_.end() ? nullptr : it->second;
}

bool FillTestAccess::SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                                 uint32_t node) {
  // The hook has finished when this returns, so with AnswerInto the job gets its replies before
  // its own send call is over.
  keepThenRun(mutex_, changed_, sent_, onSend_, Sent{port, node, commands});
  return true;
}

void FillTestAccess::AddListener(const std::wstring& port, const std::shared_ptr<StreamListener>&) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the port is kept, not the listener; adding twice for one port lists it twice.
  subscriptions_.push_back(port);
}

void FillTestAccess::SetPorts(std::map<std::wstring, std::wstring> ports) {
  std::lock_guard<std::mutex> lock(mutex_);
  ports_ = std::move(ports);
}
void FillTestAccess::SetConnected(std::set<std::wstring> ports) {
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = std::move(ports);
}
void FillTestAccess::SetDeviceInfo(const std::wstring& port, uint32_t node,
                                   const DeviceInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  infos_.insert_or_assign({port, node}, info);
}
void FillTestAccess::SetTransformer(const std::wstring& port,
                                    std::shared_ptr<TransformSample> transformer) {
  std::lock_guard<std::mutex> lock(mutex_);
  transformers_[port] = std::move(transformer);
}
void FillTestAccess::OnGetDeviceInfo(std::function<void(const std::wstring&, uint32_t)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  onGetDeviceInfo_ = std::move(hook);
}
void FillTestAccess::OnSend(std::function<void(const Sent&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  onSend_ = std::move(hook);
}

void FillTestAccess::OnReport(std::function<void(const Report&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  onReport_ = std::move(hook);
}

// Takes the single send hook, replacing one set by OnSend; an empty answer clears it. The job is
// captured by reference, so it must outlive the hook or the hook must be cleared first. Replies go
// in on the sending thread in the order the answerer lists them, and an empty list means no reply.
void FillTestAccess::AnswerInto(BinaryFiller& job, Answerer answer) {
  if (!answer) {
    OnSend(nullptr);
    return;
  }
  OnSend([&job, answer = std::move(answer)](const Sent& sent) {
    for (const VelmoraCommands& a : answer(sent.commands)) {
      job.AcceptLoggingResponse(sent.port, sent.node, a);
    }
  });
}

std::vector<FillTestAccess::Report> FillTestAccess::Reports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

std::vector<std::wstring> FillTestAccess::Texts(int type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> out;
  for (const auto& r : reports_) {
    // Type -1 selects the reports of every type.
    if (type == -1 || r.type == type) out.push_back(r.text);
  }
  return out;
}

std::vector<std::wstring> FillTestAccess::NodeTexts(uint32_t node) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> out;
  for (const auto& r : reports_) {
    if (r.node == node) out.push_back(r.text);
  }
  return out;
}

std::vector<FillTestAccess::Sent> FillTestAccess::SentCommands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<std::wstring> FillTestAccess::Subscriptions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return subscriptions_;
}

void FillTestAccess::Clear() {
  // Drops the records but leaves presets and hooks in place. Without a Clear between two jobs,
  // WaitForEnd would see the first job's end and return at once.
  std::lock_guard<std::mutex> lock(mutex_);
  reports_.clear();
  sent_.clear();
  subscriptions_.clear();
}

bool FillTestAccess::WaitForText(const std::wstring& text,
                                 std::chrono::milliseconds timeout) const {
  return WaitForCount(text, 1, timeout);
}

bool FillTestAccess::WaitForCount(const std::wstring& text, size_t n,
                                  std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Counts exact matches among all reports kept since the last Clear, including those from before
  // the call. With n = 2 and one match already kept, one more report ends the wait.
  return changed_.wait_for(lock, timeout, [&] {
    return static_cast<size_t>(std::count_if(reports_.begin(), reports_.end(),
                                             [&](const Report& r) { return r.text == text; })) >= n;
  });
}

bool FillTestAccess::WaitForEnd() const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Both the type and the exact text must match. The port and node are not looked at, so with
  // several nodes reporting, the first end report satisfies the wait; use WaitForCount to wait for
  // more.
  return changed_.wait_for(lock, std::chrono::minutes(1), [&] {
    return std::any_of(reports_.begin(), reports_.end(), [](const Report& r) {
      return r.type == 3 && (r.text == L"Finished." || r.text == L"Aborted.");
    });
  });
}

}  // namespace velmora::test
