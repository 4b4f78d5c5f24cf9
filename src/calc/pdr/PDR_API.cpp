#include "calc/pdr/PDR_API.h"

#include <map>
#include <utility>

#include "data/TextForm.h"

namespace velmora::pdr {

namespace {

const text::Fields<PDRSettings>& fields() {
  using R = PDRSettings;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("Allowed PDRSettings options");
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

struct Store {
  std::mutex mutex;
  bool enabled = false;
  PDRSettings global;
  std::map<std::pair<std::wstring, uint32_t>, PDRSettings> perNode;
};

Store& store() {
  static Store s;
  return s;
}

}  // namespace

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

bool IsEnabled() {
  std::lock_guard lock(store().mutex);
  return store().enabled;
}

PDRSettings GetSettings(const std::wstring& source, const uint32_t& nodeId) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto it = s.perNode.find({source, nodeId});
  if (it == s.perNode.end()) {
    it = s.perNode.find({source, 0});
  }
  return it != s.perNode.end() ? it->second : s.global;
}

void SetSettings(const PDRSettings& settings, const std::wstring& source, const uint32_t& nodeId) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  if (source.empty()) {
    s.global = settings;
  } else {
    s.perNode[{source, nodeId}] = settings;
  }
}

namespace internal {

std::mutex& pdrMutex() { return store().mutex; }

void setEnabledFlag(bool enabled) {
  std::lock_guard lock(store().mutex);
  store().enabled = enabled;
}

}  // namespace internal

}  // namespace velmora::pdr
