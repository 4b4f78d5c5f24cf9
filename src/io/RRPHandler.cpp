#include "io/RRPHandler.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <mutex>
#include <utility>

#include "data/ClassicNumbers.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/Context.h"
#include "io/RRPNodeAccess.h"
#include "io/RRPstreamListener.h"
#include "io/headers/RRPHeader.h"

namespace velmora {

namespace {

using Rrp = RemoteReprogrammingProtocolHeader;
using namespace std::chrono_literals;

constexpr int32_t kVersionWait = 100;  // ticks (20 s)
constexpr int32_t kResetWait = 100;
constexpr int32_t kAnswerWait = 300;  // ticks (60 s)

}  // namespace

// The firmware-update handlers, a part of the context. The context's leaf
// lock guards the list and each handler's start bookkeeping (see
// RRPHandler.h); it is never held while a handler is built, its start
// thread made or joined, or a handler destroyed.
struct ReprogramRegistry {
  explicit ReprogramRegistry(std::mutex& leafLock) : leaf(leafLock) {}

  std::mutex& leaf;
  std::vector<std::shared_ptr<RRPHandler>> handlers;  // creation order
};

Context::Part<ReprogramRegistry> MakeReprogramRegistry(std::mutex& leaf) {
  return {new ReprogramRegistry(leaf), [](ReprogramRegistry* registry) { delete registry; }};
}

namespace {

ReprogramRegistry& reprogramRegistry() { return Context::Current().Reprogramming(); }

std::wstring SignedDecimal(int64_t v) { return text::FormatNumber(v); }

}  // namespace

// ---------------------------------------------------------------------------
// ReprogramRegistry

// What a start thread is told once its start is the pair's handler's.
struct RRPHandler::StartHandOver {
  std::shared_ptr<RRPHandler> handler;  // none: the start was not made
  std::promise<void> ran;
  // The start's own settings: a run it begins uses them (a handler found
  // still ending its last run holds that run's).
  FirmwareSettings settings;
};

namespace {

std::shared_ptr<RRPHandler> findHandler(const std::vector<std::shared_ptr<RRPHandler>>& list,
                                        const std::wstring& port, uint32_t node) {
  for (const auto& h : list) {
    if (h->Port() == port && h->Node() == node) return h;
  }
  return nullptr;
}

}  // namespace

void RRPHandler::Run(const std::wstring& port, uint32_t node, const FirmwareSettings& settings,
                     bool validate, std::shared_ptr<RRPNodeAccess> access) {
  ReprogramRegistry& r = reprogramRegistry();
  // The start thread is made before the lock is taken, and told its handler
  // once the start is entered.
  std::promise<StartHandOver> handOver;
  std::thread thread = StartThread(validate, handOver.get_future());
  StartHandOver start;
  start.settings = settings;
  std::thread previous;
  try {
    std::shared_ptr<RRPHandler> built;
    while (!start.handler) {
      {
        std::lock_guard<std::mutex> leaf(r.leaf);
        start.handler = findHandler(r.handlers, port, node);
        if (!start.handler && built) {
          r.handlers.push_back(built);
          start.handler = built;
        }
        if (start.handler) {
          // Found or entered and reserved in one step: a finished run's
          // self-removal, under this lock, sees the start pending and stays;
          // RemoveAll, under it too, takes the handler with this start.
          RRPHandler& h = *start.handler;
          h.startRan_ = start.ran.get_future().share();
          ++h.startsPending_;
          previous = std::exchange(h.startThread_, std::move(thread));
          break;
        }
      }
      // Built without the leaf lock: the handler's strand asks for the loop.
      // A handler entered meanwhile by another start is taken instead.
      built = std::make_shared<RRPHandler>(port, node, settings, access);
      built->listener_ = std::make_shared<RRPstreamListener>(built, port, node);
    }
  } catch (...) {
    handOver.set_value(StartHandOver{});
    thread.join();
    throw;
  }
  // The start before has handed its routine to the strand (or is about to;
  // it never waits for the strand): joined first, so the routines reach the
  // strand in the order the starts were entered, and a caller starting again
  // and again has at most one start thread of the handler running.
  if (previous.joinable()) previous.join();
  handOver.set_value(std::move(start));
}

std::shared_ptr<RRPHandler> RRPHandler::Find(const std::wstring& port, uint32_t node) {
  std::lock_guard<std::mutex> leaf(reprogramRegistry().leaf);
  return findHandler(reprogramRegistry().handlers, port, node);
}

size_t RRPHandler::Count() {
  std::lock_guard<std::mutex> leaf(reprogramRegistry().leaf);
  return reprogramRegistry().handlers.size();
}

void RRPHandler::RemoveAll() {
  std::vector<std::shared_ptr<RRPHandler>> gone;
  {
    std::lock_guard<std::mutex> leaf(reprogramRegistry().leaf);
    gone.swap(reprogramRegistry().handlers);
  }
  // Every start of these was entered under the leaf lock before they were
  // taken, and no later one can find them. Destroyed with no lock held (the
  // destructor unregisters the listener, which may wait for a callback). A
  // start routine still to run ends first, so none outlives the removal.
  for (const auto& handler : gone) handler->JoinStart();
  gone.clear();
}

bool RRPHandler::RemoveSelf() {
  std::shared_ptr<RRPHandler> self;
  {
    std::lock_guard<std::mutex> leaf(reprogramRegistry().leaf);
    // A start entered after this tick saw the run finished: it stays.
    if (startsPending_.load() > 0) return false;
    auto& list = reprogramRegistry().handlers;
    const auto it = std::find(list.begin(), list.end(), shared_from_this());
    if (it != list.end()) {
      self = *it;
      list.erase(it);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Lifecycle

RRPHandler::RRPHandler(std::wstring port, uint32_t node, FirmwareSettings settings,
                       std::shared_ptr<RRPNodeAccess> access)
    : port_(std::move(port)),
      node_(node),
      settings_(std::move(settings)),
      access_(std::move(access)),
      strand_(boost::asio::make_strand(AsyncThread::GetIOContext(AsyncThread::Serial))) {}

RRPHandler::~RRPHandler() {
  // Ends the ticks (also from inside the last one).
  ticks_.reset();
  // Joined here by whoever let go last; when that is the start thread itself
  // (its reference was the last), "Serial" joins it once it has returned.
  AsyncThread::JoinOnSerial(std::move(startThread_));
  if (listenerAdded_) access_->RemoveListener(listener_);
}

std::thread RRPHandler::StartThread(bool validate, std::future<StartHandOver> handOver) {
  return std::thread([validate, handOver = std::move(handOver)]() mutable {
    utils::nameThisThread(L"RRPHandler");
    StartHandOver start = handOver.get();
    if (!start.handler) return;  // the start failed before it was entered
    std::shared_ptr<RRPHandler> self = std::move(start.handler);
    // The listener is registered here, before the run sends anything: the
    // node's first answer may come back before the caller of Run could
    // register it. No lock is held (the registration may wait for the
    // listener thread).
    if (self->listener_ && !self->listenerAdded_.exchange(true)) {
      self->access_->AddListener(self->listener_);
    }
    const StrandTicks::Strand strand = self->strand_;
    boost::asio::post(strand, [self, validate, ran = std::move(start.ran),
                               settings = std::move(start.settings)]() mutable {
      self->StartRoutine(validate, std::move(settings));
      ran.set_value();
    });
    // The thread object, kept by the handler until the next start, holds
    // this function: a reference kept here would keep the handler alive for
    // ever once nobody joins the thread (the facade does not). Dropped now,
    // it may be the last one; the destructor, on this thread then, leaves
    // the join to "Serial".
    self.reset();
  });
}

void RRPHandler::JoinStart() {
  std::thread thread;
  std::shared_future<void> ran;
  {
    std::lock_guard<std::mutex> leaf(reprogramRegistry().leaf);
    if (startThread_.joinable() && startThread_.get_id() != std::this_thread::get_id()) {
      thread = std::move(startThread_);
    }
    ran = startRan_;
  }
  // Each start joined the one before it before handing its thread over.
  if (thread.joinable()) thread.join();
  // The routine waits for the "Serial" loop, which cannot wait for itself
  // (a listener of its ticks' reports calling RemoveAll).
  if (ran.valid() && !strand_.get_inner_executor().running_in_this_thread()) ran.wait();
}

void RRPHandler::StartRoutine(bool validate, FirmwareSettings settings) {
  // Each start begins the ticks afresh, on the strand, in place of the chain
  // before.
  StartTicks();
  // A validation that has given its verdict only waits a few ticks to end:
  // it ends now, so a start right after it (the dialog validates again as
  // it shows) is a run of its own and not refused "in progress", which the
  // dialog would show in place of the verdict.
  if (stopState_ == 2 && (state_ == 2 || state_ == 20)) {
    stepDelay_ = 0;
    versionRetries_ = 3;
    EndRun();
  }
  // A finished run starts afresh, with this start's settings; from here on
  // the ticks see it running.
  if (state_ == 21) {
    state_ = 0;
    cursor_ = 0;
    validationFailed_ = false;
    settings_ = std::move(settings);
  }
  --startsPending_;
  if (validate) {
    if (state_ != 0) {
      Report(RRPInfoType::RunRefused, L"Validating in progress...", false);
      return;
    }
    Report(RRPInfoType::RunStarted, L"Validating...", true);
    if (port_.empty() || port_ == kNoPort) state_ = 1;
    stopState_ = 2;
  } else {
    if (state_ != 0) {
      Report(RRPInfoType::RunRefused, L"Reprogramming already in progress!", false);
      return;
    }
    if (settings_.resetFactoryDefaults && settings_.file.empty()) {
      state_ = 2;
      stopState_ = 4;
    } else {
      Report(RRPInfoType::RunStarted, L"Validating and Reprogramming...", true);
      stopState_ = 21;
    }
  }
  Step();
}

void RRPHandler::StartTicks() {
  std::weak_ptr<RRPHandler> weak = weak_from_this();
  ticks_ = StrandTicks::Paced(strand_, 100ms, [weak] {
    const auto self = weak.lock();
    return self ? self->Tick() : 0ms;
  });
}

// ---------------------------------------------------------------------------
// Reports and waits

void RRPHandler::Report(RRPInfoType type, const std::wstring& text, bool success) {
  reports_.push_back(std::make_shared<RRPProgress>(success, type, text));
}

void RRPHandler::Wait(int32_t ticks) {
  waiting_ = true;
  timeoutTicks_ = ticks;
}

void RRPHandler::ClearWait() { waiting_ = false; }

std::map<uint32_t, ComponentRecord> RRPHandler::Components() const { return components_; }

void RRPHandler::SetVersion(std::shared_ptr<ServiceResponseGetVersion> version) {
  version_ = std::move(version);
}

const ComponentRecord* RRPHandler::Current() const {
  if (cursor_ >= settings_.components.size()) return nullptr;
  const auto it = components_.find(settings_.components[cursor_]);
  return it == components_.end() ? nullptr : &it->second;
}

ComponentRecord* RRPHandler::Current() {
  return const_cast<ComponentRecord*>(std::as_const(*this).Current());
}

bool RRPHandler::LastSelected() const { return cursor_ + 1 >= settings_.components.size(); }

// ---------------------------------------------------------------------------
// Steps

void RRPHandler::Step() {
  if (state_ == stopState_) {
    state_ = 21;
    NextComponent();
    return;
  }
  ComponentRecord* c = Current();
  switch (state_.load()) {
    case 0: RequestDeviceInfo(); break;
    case 1: RunValidation(); break;
    case 2:
      state_ = 3;  // the timer holds the run here until it is the port's turn
      break;
    case 3:
      state_ = 4;
      if (settings_.resetFactoryDefaults) {
        Wait(kResetWait);
        auto format = std::make_shared<FlashFormatRequest>();
        format->formatConfig = true;
        access_->SendCommand(port_, VelmoraCommands(format), node_);
      } else {
        stepDelay_ = 2;
      }
      break;
    case 4:
      state_ = 5;
      if (c && !c->dataName.empty()) {
        Wait(kAnswerWait);
        if (!access_->UploadStart(port_, node_, c->dataName, c->data)) {
          // The upload reports its own failure; the wait ends the component.
          VM_LOG(1, "RRPHandler::Step: addrID=" << node_ << ", upload of " << c->dataName
                                                << " did not start");
        }
      } else {
        stepDelay_ = 2;
      }
      break;
    case 5: {
      state_ = 6;
      bool laterSends = false;
      for (size_t i = cursor_ + 1; i < settings_.components.size(); ++i) {
        const auto it = components_.find(settings_.components[i]);
        if (it != components_.end() &&
            (!it->second.dataName.empty() || !it->second.loaderInfo.empty())) {
          laterSends = true;
        }
      }
      if (c && !c->dataName.empty() && c->loaderInfo.empty() && !laterSends) {
        // The data file was the last thing to send: restart the node so it
        // takes the file.
        access_->SendCommand(port_, VelmoraCommands(std::make_shared<ServiceRebootRequest>()),
                             node_);
        if (c->info.target != 0) {
          EnterState14();
        } else {
          state_ = 12;
        }
      } else if (!c || c->blocks.empty()) {
        NextComponent();
      } else {
        stepDelay_ = 2;
      }
      break;
    }
    case 6:
      access_->IgnoreNode(port_, node_);
      Wait(kAnswerWait);
      state_ = 7;
      access_->WriteRRP(port_, Rrp::LOCK_FLASH, {}, node_);
      break;
    case 7:
      Wait(kAnswerWait);
      state_ = 8;
      access_->WriteRRP(port_, Rrp::SET_TARGET, {c ? c->info.target : uint8_t{255}}, node_);
      break;
    case 8:
      state_ = 9;
      SendBlock();
      break;
    case 9: {
      Wait(kAnswerWait);
      RRPCheckValue check;
      if (c) {
        for (const auto& block : c->blocks) check.Add(block);
      }
      state_ = 10;
      const uint16_t v = check.Value();
      access_->WriteRRP(port_, Rrp::VERIFY_CRC,
                        {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}, node_);
      break;
    }
    case 10:
      Wait(kAnswerWait);
      state_ = 11;
      access_->WriteRRP(port_, Rrp::RUN_LOADER, c ? c->loaderInfo : std::vector<uint8_t>{}, node_);
      break;
    case 11:
      if (c && c->info.target != 0) {
        EnterState14();
      } else {
        state_ = 12;
      }
      break;
    case 12:
      state_ = 13;
      tenths_ = 0;
      break;
    case 13:
      state_ = 16;
      if (!savedConnection_.name.empty()) {
        access_->AddConnection(savedConnection_);
      } else {
        access_->ClearNode(port_, node_);
      }
      stepDelay_ = 2;
      break;
    case 14:
      state_ = 15;
      tenths_ = 0;
      break;
    case 16:
      state_ = 17;
      tenths_ = 0;
      break;
    case 18:
      Wait(kAnswerWait);
      state_ = 19;
      access_->WriteRRP(port_, Rrp::UNLOCK_FLASH, {}, node_);
      break;
    default:  // 15, 17, 19, 20, 21
      NextComponent();
      break;
  }
}

void RRPHandler::EnterState14() {
  // The node reports a non-main target updated; a node that never does must
  // not hold the port's other nodes waiting for ever.
  state_ = 14;
  Wait(kAnswerWait);
}

void RRPHandler::RequestDeviceInfo() {
  state_ = 1;
  Report(RRPInfoType::Validation, L"Requesting device info...", true);
  Wait(kVersionWait);
  access_->SendServiceRequest(
      port_, ServiceRequest(ServiceGroup::Device, 3, ServiceVersion::V1, {}), node_);
  access_->SendServiceRequest(
      port_, ServiceRequest(ServiceGroup::Device, 3, ServiceVersion::V0, {}), node_);
}

void RRPHandler::SendBlock() {
  Wait(kAnswerWait);
  ComponentRecord* c = Current();
  if (!c || c->blocksSent >= c->blocks.size()) return;
  auto& block = c->blocks[c->blocksSent];
  if (c->prependTarget && c->blocksSent == 0) {
    block.insert(block.begin(), c->targetHeader.begin(), c->targetHeader.end());
  }
  ++c->blocksSent;
  access_->WriteRRP(port_, Rrp::FIRMWARE_DATA, block, node_);
}

void RRPHandler::NextComponent() {
  stepDelay_ = 0;
  disconnectDelay_ = 5;
  tenths_ = 0;
  versionRetries_ = 3;
  ++cursor_;
  if (!validationFailed_ && stopState_ != 2 && cursor_ < settings_.components.size()) {
    state_ = 2;
    Step();
    return;
  }
  EndRun();
}

void RRPHandler::EndRun() {
  if (stopState_ == 21) ReportDeviceInfo();
  state_ = 21;
  stopState_ = 21;
  version_.reset();
  components_.clear();
  waiting_ = false;
  timeoutTicks_ = 0;
}

// ---------------------------------------------------------------------------
// Answers

void RRPHandler::SetStepDelay(int32_t ticks) { stepDelay_ = ticks; }

void RRPHandler::OnRRPResponse(const RRPResponse& response) {
  ClearWait();
  ComponentRecord* c = Current();
  if (!c) {
    state_ = 20;
    SetStepDelay(1);
    return;
  }
  SetStepDelay(4);
  const unsigned state = state_;
  bool success = response.success;
  if (state == 19 || (state == 8 && response.responseCode == -1)) {
    // The nodes answer these with whatever they like; the exchange goes on.
    VM_LOG(0, "addrID=" << node_ << ", Ignoring RRP error response in state=" << state);
    success = true;
  }
  if (success) {
    switch (state) {
      case 7: c->prependTarget = response.responseCode >= 0; break;
      case 9:
        Report(
            RRPInfoType::Programming,
            SignedDecimal(int64_t{c->blocksSent} * 100 / static_cast<int64_t>(c->blocks.size())) +
                L"%",
            true);
        if (c->blocksSent < c->blocks.size()) {
          // Blocks go back to back, not one per tick.
          SetStepDelay(0);
          SendBlock();
        }
        break;
      case 10: Report(RRPInfoType::Programming, L"CRC valid", true); break;
      case 11:
        Report(RRPInfoType::Programming, L"OK", true);
        if (response.responseCode == 1) {
          Report(RRPInfoType::Applying, L"Reprogramming component " + c->info.name + L"...", true);
        }
        break;
      case 14: Report(RRPInfoType::Applying, c->info.name + L" updated", true); break;
      default: break;
    }
    return;
  }
  std::wstring text = L"Error";
  if (state == 7) text += L" (Can't access flash)";
  if (state == 10) text += L" CRC invalid";
  text += L" (" + SignedDecimal(state);
  if (response.responseCode >= 0) text += L" - " + SignedDecimal(response.responseCode);
  text += L")";
  Report(RRPInfoType::Programming, text, false);
  state_ = state >= 7 && state <= 11 ? 18 : 20;
}

void RRPHandler::OnVersionResponse(const ServiceResponseGetVersion& version) {
  version_ = std::make_shared<ServiceResponseGetVersion>(version);
  if (state_ == 1) {
    ClearWait();
    SetStepDelay(3);
  } else if (state_ == 17) {
    tenths_ = 40;  // the node is back: the wait ends one second later
  }
}

void RRPHandler::OnFormatResponse(bool result) {
  if (state_ != 4) return;
  ClearWait();
  Report(RRPInfoType::ResetDefaults, stopState_ == 4 ? L"OK" : L"", result);
  SetStepDelay(3);
}

void RRPHandler::OnUploadProgress(int32_t value, const std::wstring& text) {
  timeoutTicks_ = kAnswerWait;
  if (value != -1) Report(RRPInfoType::Programming, SignedDecimal(value) + L"%", true);
  const size_t colon = text.find(L':');
  const std::wstring status = colon == std::wstring::npos ? text : text.substr(colon + 1);
  if (status.rfind(L"Error", 0) == 0 || status.rfind(L"Aborted", 0) == 0) {
    // The component then ends by its time-out.
    Report(RRPInfoType::Programming, status, false);
  } else if (status.rfind(L"Finished", 0) == 0) {
    Report(RRPInfoType::Programming, L"OK", true);
    SetStepDelay(2);
  }
}

void RRPHandler::OnDisconnected() {
  const unsigned s = state_;
  if ((s >= 3 && s <= 11) || (s >= 14 && s <= 19)) {
    Report(RRPInfoType::Aborted, L"Forcefully disconnected", false);
    state_ = 21;
  }
}

// ---------------------------------------------------------------------------
// The tick

bool RRPHandler::MustQueue() const {
  std::lock_guard<std::mutex> leaf(reprogramRegistry().leaf);
  bool othersBusy = false;
  const RRPHandler* firstWaiting = nullptr;
  for (const auto& h : reprogramRegistry().handlers) {
    if (h->port_ != port_) continue;
    const unsigned s = h->state_;
    if (h.get() != this && s >= 4 && s <= 20) othersBusy = true;
    if (s == 3 && !firstWaiting) firstWaiting = h.get();
  }
  return othersBusy || firstWaiting != this;
}

std::chrono::milliseconds RRPHandler::Tick() {
  auto self = shared_from_this();  // alive until this tick returns
  if (listener_) listener_->Drain(*this);

  std::vector<std::shared_ptr<RRPProgress>> delivered;
  delivered.swap(reports_);
  for (auto& report : delivered) access_->Deliver(port_, node_, std::move(report));

  if (state_ == 21) {
    if (!delivered.empty()) return 300ms;
    return RemoveSelf() ? 0ms : kTick;
  }
  const bool queued = state_ == 3 && MustQueue();

  std::chrono::milliseconds next = kTick;
  bool expired = false;
  if (waiting_) {
    if (timeoutTicks_ > 0) --timeoutTicks_;
    expired = timeoutTicks_ == 0;
    if (expired) waiting_ = false;
  }
  if (expired) {
    const unsigned s = state_;
    if (s == 1 && versionRetries_ > 0) {
      --versionRetries_;
      state_ = 0;
      Step();
    } else {
      std::wstring text = s == 4    ? L"Reset to defaults timeout"
                          : s < 7   ? L"Validating timeout"
                          : s <= 11 ? L"Uploading timeout"
                                    : L"Reprogramming timeout";
      Report(RRPInfoType::Aborted, text + L" (" + SignedDecimal(s) + L")", false);
      if (s == 1) validationFailed_ = true;
      state_ = 20;
      Step();
    }
    return next;
  }
  switch (state_.load()) {
    case 3:
      if (queued) {
        Report(RRPInfoType::Programming, L"Queued", true);
        next = 1000ms;
      } else {
        Step();
      }
      break;
    case 12:
      if (disconnectDelay_ > 0) {
        --disconnectDelay_;
      } else {
        if (access_->GetDeviceConnection(port_, node_) != DeviceConnection::Routed) {
          // A direct link drops while the node restarts: reopen it with the
          // same settings afterwards.
          savedConnection_ = access_->GetSettings(port_);
          access_->ConnectionRemove(port_);
        }
        Step();
      }
      break;
    case 13: {
      const ComponentRecord* c = Current();
      const uint32_t updateTime = c ? c->updateTime : 0;
      if (tenths_ == 0) Report(RRPInfoType::Applying, L"Updating...", true);
      tenths_ += 2;
      if (tenths_ % 10 == 0) {
        Report(RRPInfoType::Applying, SignedDecimal(int64_t{updateTime} - tenths_ / 10) + L"s",
               true);
      }
      if (tenths_ >= updateTime * 10) {
        Report(RRPInfoType::Applying, LastSelected() ? L"OK" : L"", true);
        Step();
      }
      break;
    }
    case 15:
      if (tenths_ % 10 == 0) {
        Report(RRPInfoType::Applying, SignedDecimal((70 - int64_t{tenths_}) / 10) + L"s", true);
      }
      tenths_ += 2;
      if (tenths_ == 70) {
        Report(RRPInfoType::Applying, LastSelected() ? L"OK" : L"", true);
        Step();
      }
      break;
    case 17:
      tenths_ += 2;
      if (tenths_ >= 50) Step();
      break;
    default:
      if (stepDelay_ > 0) {
        if (stepDelay_ == 1) Step();
        --stepDelay_;
      }
      break;
  }
  return next;
}

}  // namespace velmora
