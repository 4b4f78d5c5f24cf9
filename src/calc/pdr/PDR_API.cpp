#include "calc/pdr/PDR_API.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDRHandler.h"
#include "calc/pdr/PDRstreamListener.h"
#include "calc/pdr/Step.h"
#include "data/QuaternionMath.h"
#include "data/RecordText.h"
#include "data/TextBuilder.h"
#include "dll/ChannelSelection.h"
#include "io/Context.h"

namespace velmora::pdr {

namespace {

const text::RecordText<PDRSettings>& fields() {
  using R = PDRSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed PDRSettings options");
    f.Add<bool>("enableLogging", &R::enableLogging, false, "");
    f.Add<bool>("usePressureAltitude", &R::usePressureAltitude, true, "");
    f.Add<bool>("zeroInitialAltitude", &R::zeroInitialAltitude, true, "");
    f.Add<double>("posX", &R::posX, 0, "");
    f.Add<double>("posY", &R::posY, 0, "");
    f.Add<double>("posZ", &R::posZ, 0, "");
    f.Add<double>("heading", &R::heading, 0, "");
    f.Add<double>("threshLow", &R::threshLow, 70, "");
    f.Add<double>("threshHigh", &R::threshHigh, 150, "");
    f.Add<double>("timeStance", &R::timeStance, 0.075, "");
    f.Add<double>("timeLead", &R::timeLead, 0.2, "");
    f.Add<double>("timeStill", &R::timeStill, 5, "");
    f.Add<double>("maxLost", &R::maxLost, 0.025, "");
    f.Add<double>("gravityBuffer", &R::gravityBuffer, 0.5, "");
    f.Add<double>("pressureBuffer", &R::pressureBuffer, 0.1, "");
    f.Add<double>("magnitudeBuffer", &R::magnitudeBuffer, 0.1, "");
    f.Add<double>("compassBuffer", &R::compassBuffer, 0.125, "");
    f.Add<uint32_t>("preserveInterval", &R::preserveInterval, 0, "");
    return f;
  }();
  return f;
}

// The switch: a lone flag, read by IsEnabled, which every delivered message
// of every source asks.
std::atomic<bool> enabled{false};

// The facade's seam: set only as a context becomes current or ends (or by a
// test between its calls), when no other call of the library is in flight,
// so it needs no lock; Enable reads it after reaching the current context,
// which was made current after its seams were installed. Function-local: the
// first context installs it while the library loads.
internal::ListenerRegistration& registrationSlot() {
  static internal::ListenerRegistration registration;
  return registration;
}

}  // namespace

// The settings, a part of the context under its leaf lock: held only to
// copy or replace a record.
struct SettingsStore {
  explicit SettingsStore(std::mutex& leaf) : leafLock(leaf) {}

  static SettingsStore& Get() { return Context::Current().DeadReckoning(); }

  std::mutex& leafLock;
  PDRSettings global;
  std::map<std::pair<std::wstring, uint32_t>, PDRSettings> perNode;
};

PDRSettings::PDRSettings(const std::wstring& text) {
  auto parsed = text::ParseRecord(text, fields().Description(), "PDRSettings exception: ", -1);
  fields().Read(parsed, *this);
}

const boost::program_options::options_description& PDRSettings::GetOptionDescription() {
  return fields().Description();
}

const std::wstring PDRSettings::ToString() const {
  text::TextBuilder b(L"PDRSettings");
  fields().Write(b, *this);
  return b.Str();
}

bool IsEnabled() { return enabled.load(); }

PDRSettings GetSettings(const std::wstring& source, const uint32_t& nodeId) {
  SettingsStore& s = SettingsStore::Get();
  std::lock_guard lock(s.leafLock);
  auto it = s.perNode.find({source, nodeId});
  if (it == s.perNode.end()) {
    it = s.perNode.find({source, 0});
  }
  return it != s.perNode.end() ? it->second : s.global;
}

void SetSettings(const PDRSettings& settings, const std::wstring& source, const uint32_t& nodeId) {
  SettingsStore& s = SettingsStore::Get();
  std::lock_guard lock(s.leafLock);
  if (source.empty()) {
    s.global = settings;
  } else {
    s.perNode[{source, nodeId}] = settings;
  }
}

PDRListener::~PDRListener() = default;

void PDRListener::StepDetected(const std::wstring&, uint32_t,
                               const std::shared_ptr<PDRStep>&) const {}

void Enable(bool on) {
  // The current context first: its seams are in place by then.
  Context::Current();
  const internal::ListenerRegistration registration = registrationSlot();
  enabled = on;
  // Registration waits for the sources' listener locks, whose holders deliver
  // samples into the handlers: no dead-reckoning lock is held here.
  if (registration) {
    registration(PDRstreamListener::Instance(), on);
  }
  if (!on) {
    PDRHandler::RemoveAll();
  }
}

void Reset(const std::wstring& source, uint32_t node) {
  std::lock_guard lock(PDRHandler::HandlersMutex());
  PDRHandler::ResetLocked(source, node);
  OrientationRemove(source);
}

void AddListener(const std::shared_ptr<PDRListener>& listener) {
  PDRHandler::AddListener(listener);
}

void RemoveListener(const std::shared_ptr<PDRListener>& listener) {
  PDRHandler::RemoveListener(listener);
}

bool DataGetValue(const PDRStep& step, const ChannelSpec& spec, double& value) {
  value = std::numeric_limits<double>::quiet_NaN();
  if (spec.valueType != ValueType::PDR || spec.valueFunction != ValueFunction::None ||
      spec.groupFunction != GroupFunction::None) {
    return false;
  }
  switch (spec.index) {
    case 0: value = step.location.x; return true;
    case 1: value = step.location.y; return true;
    case 2: value = step.location.z; return true;
    case 3: value = utils::quat2euler(utils::iqtobq(step.quaternion))[2]; return true;
    case 4: value = step.displacement.x; return true;
    case 5: value = step.displacement.y; return true;
    case 6: value = step.displacement.z; return true;
    case 7: value = step.error.x; return true;
    case 8: value = step.error.y; return true;
    case 9: value = step.error.z; return true;
    case 10: value = step.duration; return true;
    case 11: value = step.avgPressure; return true;
    default: return false;
  }
}

namespace internal {

void setListenerRegistration(ListenerRegistration registration) {
  registrationSlot() = std::move(registration);
}

}  // namespace internal

}  // namespace velmora::pdr

namespace velmora {

Context::Part<pdr::SettingsStore> MakeDeadReckoningStore(std::mutex& leaf) {
  return {new pdr::SettingsStore(leaf), [](pdr::SettingsStore* store) { delete store; }};
}

}  // namespace velmora
