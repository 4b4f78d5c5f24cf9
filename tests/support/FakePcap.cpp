/*
 * Answers for libpcap in memory: Symbol hands out the static functions of FakePcapEntryPoints
 * under their libpcap names, and these act on the one registered FakePcap or on the Capture behind
 * a handle. Opening creates a Capture owned by both the fake and the handle, so a test can still
 * inspect it after the close. Tests change state under a mutex and signal a condition variable;
 * the capture loop wakes on it to deliver, break or end, and the Wait methods wake on it to see
 * progress.
 */
#include "support/FakePcap.h"

#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>

namespace velmora::test {

namespace {

constexpr auto kGuard = std::chrono::seconds(10);  // failure guard, not a wait

std::mutex currentMutex;
FakePcap* current = nullptr;

// The lock covers just the read of the pointer, so the fake has to outlive any entry point call
// that uses the returned reference.
FakePcap& currentFake() {
  std::lock_guard<std::mutex> lock(currentMutex);
  if (current == nullptr) throw std::logic_error("no FakePcap");
  return *current;
}

// The block behind a pcap_t*: freed by pcap_close.
struct Handle {
  // Shared, so that a running loop can keep the Capture alive after the handle block is gone.
  std::shared_ptr<FakePcap::Capture> capture;
  char error[PCAP_ERRBUF_SIZE] = {};
};

Handle& handleOf(pcap_t* p) { return *reinterpret_cast<Handle*>(p); }

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
// With libpcap's 256-byte buffer, a text of 300 characters is cut to 255.
void copyError(char* buffer, const std::string& text) {
  std::strncpy(buffer, text.c_str(), PCAP_ERRBUF_SIZE - 1);
  buffer[PCAP_ERRBUF_SIZE - 1] = '\0';
}

// Its value is unused; Symbol compares the address to recognise the library.
int libraryToken;  // the address Open returns

}  // namespace

struct FakePcapEntryPoints {
  static pcap_t* open_live(const char* device, int snapLength, int promiscuous, int timeoutMs,
                           char* error) {
    FakePcap& fake = currentFake();
    std::lock_guard<std::mutex> lock(fake.mutex_);
    // A failing open returns before a Capture is made, so it never shows up in Captures or counts
    // for WaitCaptures.
    if (!fake.openError_.empty()) {
      copyError(error, fake.openError_);
      return nullptr;
    }
    auto capture = std::make_shared<FakePcap::Capture>();
    capture->device_ = device;
    capture->snapLength_ = snapLength;
    capture->promiscuous_ = promiscuous;
    capture->timeoutMs_ = timeoutMs;
    fake.captures_.push_back(capture);
    fake.changed_.notify_all();
    auto* handle = new Handle;
    handle->capture = capture;
    return reinterpret_cast<pcap_t*>(handle);
  }

  static void close(pcap_t* p) {
    auto* handle = &handleOf(p);
    {
      FakePcap::Capture& c = *handle->capture;
      std::lock_guard<std::mutex> lock(c.mutex_);
      // The counters are raised for the whole of a loop or send, including the time their callback
      // or hook runs without the lock, so a close from there is noticed too.
      if (c.loopsRunning_ > 0 || c.sendsRunning_ > 0) c.closedWhileInUse_ = true;
      c.closed_ = true;
      c.changed_.notify_all();
    }
    // Deleted after the lock's scope has ended, since this may drop the last owner of the Capture
    // and with it the mutex.
    delete handle;
  }

  static int loop(pcap_t* p, int /*count*/, pcap_handler callback, u_char* user) {
    // This copy keeps the Capture valid until the loop returns. The handle itself is not touched
    // again, so a close during the callback does not pull the state away from under the loop. The
    // count argument is ignored: the loop ends by a break or an end result.
    std::shared_ptr<FakePcap::Capture> capture = handleOf(p).capture;
    FakePcap::Capture& c = *capture;
    std::unique_lock<std::mutex> lock(c.mutex_);
    ++c.loopsRunning_;
    ++c.loopsStarted_;
    c.maxLoops_ = std::max(c.maxLoops_, c.loopsRunning_);
    c.changed_.notify_all();
    int result = 0;
    while (true) {
      c.changed_.wait(lock,
                      [&] { return c.breakRequested_ || c.endResult_ || !c.inbound_.empty(); });
      // A break wins over an end result, and both win over waiting frames. With two frames queued
      // and a break requested, the loop returns PCAP_ERROR_BREAK and both frames stay for the next
      // loop. The request is cleared when used, so one made before a loop starts ends that loop at
      // once, and only that one.
      if (c.breakRequested_) {
        c.breakRequested_ = false;
        result = PCAP_ERROR_BREAK;
        break;
      }
      if (c.endResult_) {
        result = *c.endResult_;
        c.endResult_.reset();
        break;
      }
      std::vector<uint8_t> frame = std::move(c.inbound_.front());
      c.inbound_.pop_front();
      // The callback runs unlocked because it may break the loop or send on the same handle, which
      // takes this mutex. The frame was moved out of the queue first, so a Deliver in the meantime
      // cannot disturb its bytes.
      lock.unlock();
      pcap_pkthdr header{};
      header.caplen = static_cast<bpf_u_int32>(frame.size());
      header.len = header.caplen;
      callback(user, &header, frame.data());
      lock.lock();
      // Counted after the callback has returned, so a true result from WaitDelivered means the
      // frame's processing is over, not just begun.
      ++c.delivered_;
      c.changed_.notify_all();
    }
    --c.loopsRunning_;
    c.changed_.notify_all();
    return result;
  }

  static void breakloop(pcap_t* p) {
    FakePcap::Capture& c = *handleOf(p).capture;
    std::lock_guard<std::mutex> lock(c.mutex_);
    ++c.breakCalls_;
    c.breakRequested_ = true;
    c.changed_.notify_all();
  }

  static int sendpacket(pcap_t* p, const u_char* bytes, int size) {
    Handle& handle = handleOf(p);
    FakePcap::Capture& c = *handle.capture;
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(c.mutex_);
      ++c.sendsRunning_;
      hook = c.onSend_;
    }
    // Run unlocked so that the hook may use the Capture. The error text is read afterwards, which
    // lets the hook decide whether this same send fails; a failed send is not added to the sent
    // frames.
    if (hook) hook();
    std::lock_guard<std::mutex> lock(c.mutex_);
    --c.sendsRunning_;
    c.changed_.notify_all();
    if (!c.sendError_.empty()) {
      copyError(handle.error, c.sendError_);
      return -1;
    }
    c.sent_.emplace_back(bytes, bytes + size);
    return 0;
  }

  static char* geterr(pcap_t* p) { return handleOf(p).error; }

  static int findalldevs(pcap_if_t** list, char* error) {
    FakePcap& fake = currentFake();
    std::lock_guard<std::mutex> lock(fake.mutex_);
    ++fake.findCalls_;
    *list = nullptr;
    if (!fake.findError_.empty()) {
      copyError(error, fake.findError_);
      return PCAP_ERROR;
    }
    // tail points at the link to fill next: first the caller's list pointer, then the next field
    // of the newest entry. This keeps the order of devices_, and the zeroed next of the last entry
    // ends the list.
    pcap_if_t** tail = list;
    for (const auto& name : fake.devices_) {
      auto* entry = new pcap_if_t{};
      entry->name = new char[name.size() + 1];
      std::memcpy(entry->name, name.c_str(), name.size() + 1);
      *tail = entry;
      tail = &entry->next;
    }
    // An empty device list is a success with a null pointer and is not counted, to match
    // freealldevs, which ignores null. A list of three devices counts as one.
    if (*list != nullptr) ++fake.listsHeld_;
    return 0;
  }

  static void freealldevs(pcap_if_t* list) {
    if (list == nullptr) return;
    FakePcap& fake = currentFake();
    while (list != nullptr) {
      pcap_if_t* next = list->next;
      delete[] list->name;
      delete list;
      list = next;
    }
    std::lock_guard<std::mutex> lock(fake.mutex_);
    --fake.listsHeld_;
  }

  static const char* lib_version() { return "fake packet capture 1.0"; }
};

// ---- Capture ----

void FakePcap::Capture::Deliver(std::vector<uint8_t> frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  inbound_.push_back(std::move(frame));
  ++queued_;
  changed_.notify_all();
}

bool FakePcap::Capture::WaitDelivered() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The target is fixed at the call, so frames queued later do not prolong the wait. With 3 queued
  // and 2 delivered so far, it waits for the third. The end of a loop does not cut the wait short;
  // it then lasts until another loop takes the frames or the guard expires.
  const size_t target = queued_;
  return changed_.wait_for(lock, kGuard, [&] { return delivered_ >= target; });
}

void FakePcap::Capture::EndLoop(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stays set until a loop takes it, so it can be given before the loop starts. A second call
  // before that replaces the first result.
  endResult_ = result;
  changed_.notify_all();
}

bool FakePcap::Capture::WaitLoopRunning() {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kGuard, [&] { return loopsRunning_ > 0; });
}

bool FakePcap::Capture::WaitLoopEnded() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Requiring a started loop keeps this from returning true before the capture thread has reached
  // its first loop.
  return changed_.wait_for(lock, kGuard, [&] { return loopsStarted_ > 0 && loopsRunning_ == 0; });
}

std::vector<std::vector<uint8_t>> FakePcap::Capture::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

void FakePcap::Capture::FailSends(const std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  sendError_ = error;
}

void FakePcap::Capture::SetOnSend(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  onSend_ = std::move(hook);
}

bool FakePcap::Capture::Closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

size_t FakePcap::Capture::LoopsStarted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loopsStarted_;
}

size_t FakePcap::Capture::MaxConcurrentLoops() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return maxLoops_;
}

size_t FakePcap::Capture::BreakCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return breakCalls_;
}

bool FakePcap::Capture::ClosedWhileInUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closedWhileInUse_;
}

// ---- FakePcap ----

FakePcap::FakePcap() {
  std::lock_guard<std::mutex> lock(currentMutex);
  // Throwing here leaves the existing fake registered, as the destructor does not run for an
  // object whose constructor threw.
  if (current != nullptr) throw std::logic_error("a FakePcap exists already");
  current = this;
}

FakePcap::~FakePcap() {
  std::lock_guard<std::mutex> lock(currentMutex);
  current = nullptr;
}

void* FakePcap::Open(const std::string& fileName, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Noted before the load check, so failed attempts are listed as well.
  openedFiles_.push_back(fileName);
  if (!loadable_) {
    error = fileName + ": cannot open shared object file";
    return nullptr;
  }
  return &libraryToken;
}

void* FakePcap::Symbol(void* library, const char* name) {
  if (library != &libraryToken) return nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked at each lookup, so removing a name affects later lookups; a pointer fetched earlier
    // keeps working.
    if (removed_.count(name) != 0) return nullptr;
  }
  using E = FakePcapEntryPoints;
  static const std::map<std::string, void*> table = {
      {"pcap_open_live", reinterpret_cast<void*>(&E::open_live)},
      {"pcap_close", reinterpret_cast<void*>(&E::close)},
      {"pcap_loop", reinterpret_cast<void*>(&E::loop)},
      {"pcap_breakloop", reinterpret_cast<void*>(&E::breakloop)},
      {"pcap_sendpacket", reinterpret_cast<void*>(&E::sendpacket)},
      {"pcap_geterr", reinterpret_cast<void*>(&E::geterr)},
      {"pcap_findalldevs", reinterpret_cast<void*>(&E::findalldevs)},
      {"pcap_freealldevs", reinterpret_cast<void*>(&E::freealldevs)},
      {"pcap_lib_version", reinterpret_cast<void*>(&E::lib_version)},
  };
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

void FakePcap::SetLoadable(bool loadable) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadable_ = loadable;
}

void FakePcap::RemoveEntryPoint(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  removed_.insert(name);
}

void FakePcap::RestoreEntryPoint(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  removed_.erase(name);
}

std::vector<std::string> FakePcap::OpenedFiles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openedFiles_;
}

void FakePcap::SetDevices(std::vector<std::string> names) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_ = std::move(names);
}

void FakePcap::FailFindAllDevs(const std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  findError_ = error;
}

size_t FakePcap::FindAllDevsCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return findCalls_;
}

size_t FakePcap::DeviceListsHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listsHeld_;
}

void FakePcap::FailOpenLive(const std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  openError_ = error;
}

std::vector<std::shared_ptr<FakePcap::Capture>> FakePcap::Captures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The vector is a copy but its elements are shared, so the test acts on the live captures.
  return captures_;
}

bool FakePcap::WaitCaptures(size_t count) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kGuard, [&] { return captures_.size() >= count; });
}

}  // namespace velmora::test
