#include "support/LiveNodeModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <string>

#include "data/ByteCodec.h"
#include "data/DeviceInfo.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/SampleMessages.h"

namespace velmora::test {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kRadioSlotFrequency = 2000;
constexpr uint32_t kMaxSlots = 255;  // the radio record's slot count is one byte
constexpr uint32_t kMaxRate = 8000;  // the motion sensors' highest rate
constexpr uint32_t kMaxSamplesPerMessage = 64;
constexpr double kUptime = 10.0;  // seconds the node ran before its stream starts
constexpr uint32_t kCompassMaxRate = 100;
constexpr uint32_t kGnssRate = 5;
constexpr uint8_t kGnssReceiverType = 2;  // the type of receiver that takes up to 10 Hz

// Channels of the motion node's messages.
constexpr uint32_t kAccelChannel = 0;
constexpr uint32_t kGyroChannel = 1;
constexpr uint32_t kCompassChannel = 2;
constexpr uint32_t kStatusChannel = 3;
constexpr uint32_t kGnssChannel = 4;

// Ranges as configured, and the counts per unit they give (the library's
// sensor tables: 4 g over 16 bits, 2000 °/s over 16 bits, the compass's
// fixed factor, the data-acquisition input's factor over 24 bits).
constexpr uint16_t kAccelRange = 4;
constexpr uint16_t kGyroRange = 2000;
constexpr double kAccelFactor = kAccelRange * 2 * 9.80665 / 65536;
constexpr double kGyroFactor = kGyroRange * 2.0 / 65536;
constexpr double kCompassFactor = 0.0014990234375;
constexpr double kInputFactor = 2.562999817001813e-06;

// Status entries of the measurement-id layout: ids and their factors.
constexpr uint8_t kBatteryVoltageId = 0;
constexpr uint8_t kStateOfChargeId = 1;
constexpr uint8_t kInsideTemperatureId = 2;
constexpr double kVoltageFactor = 0.005;
constexpr double kChargeFactor = 0.025;
constexpr double kTemperatureFactor = 0.0635;
// The legacy status answer's factors (battery, temperature).
constexpr double kLegacyBatteryFactor = 0.02;
constexpr double kLegacyTemperatureFactor = 0.5;

// Bytes a sample takes per channel: the triples, the GNSS record of the
// parts sent (see gnssRecord), a status entry; a sample message adds its
// length byte and a mask byte (every channel is below 6).
constexpr size_t kTripleBytes = 6;
constexpr size_t kGnssBytes = 27;
constexpr size_t kStatusBytes = 2;
constexpr size_t kInputBytes = 3;
constexpr size_t kMessageHead = 2;

// The smallest divider of `rate` that brings it to `limit` or below: the
// sensor's own rate is then a whole fraction of the node's.
uint32_t dividerTo(uint32_t rate, uint32_t limit) {
  for (uint32_t d = 1; d <= rate; ++d) {
    if (rate % d == 0 && rate / d <= limit) return d;
  }
  return rate;
}

int16_t count16(double value, double factor) {
  return static_cast<int16_t>(std::clamp(std::lround(value / factor), -32768L, 32767L));
}

void word24(Bytes& out, double value, double factor) {
  const long v = std::clamp(std::lround(value / factor), -8388608L, 8388607L);
  const auto u = static_cast<uint32_t>(v);
  out.push_back(static_cast<uint8_t>(u >> 16));
  out.push_back(static_cast<uint8_t>(u >> 8));
  out.push_back(static_cast<uint8_t>(u));
}

void triple(Bytes& out, const SimulatedMotion::Vec3& v, double factor) {
  for (double c : v) {
    const auto u = static_cast<uint16_t>(count16(c, factor));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u));
  }
}

// A GNSS record with the parts GPSConfiguration sends by default: flags,
// UTC date and time, position, altitude above sea level, speed and course,
// satellites in the fix and the dilution of precision.
void gnssRecord(Bytes& out, const SimulatedMotion::State& s, double utc) {
  using namespace std::chrono;
  const sys_time<milliseconds> at{milliseconds(std::llround(utc * 1000))};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{at - day};
  // Milliseconds of the minute.
  const auto millis =
      static_cast<uint32_t>(time.seconds().count() * 1000 + time.subseconds().count());
  ByteWriter w(out, "LiveNodeModel");
  w.U8(0x03);  // navigation and velocity valid
  w.U32((static_cast<uint32_t>(static_cast<int>(date.year())) << 16) |
        (static_cast<uint32_t>(static_cast<unsigned>(date.month())) << 8) |
        static_cast<unsigned>(date.day()));
  w.U32((static_cast<uint32_t>(time.hours().count()) << 24) |
        (static_cast<uint32_t>(time.minutes().count()) << 16) | millis);
  w.S32(static_cast<int32_t>(std::lround(s.latitude * 1e7)));
  w.S32(static_cast<int32_t>(std::lround(s.longitude * 1e7)));
  w.S32(static_cast<int32_t>(std::lround(SimulatedMotion::kAltitude * 100)));
  w.U16(static_cast<uint16_t>(std::lround(s.speed * 100)));
  w.U16(static_cast<uint16_t>(std::lround(s.course * 100)));
  w.U8(9);  // satellites
  w.U8(4);  // HDOP 0.8, in fifths
}

// One entry of the measurement-id layout: the id in the top four bits, a
// 12-bit field.
Bytes statusEntry(uint8_t id, double value, double factor) {
  const auto field = static_cast<uint16_t>(std::lround(value / factor) & 0x0FFF);
  return {static_cast<uint8_t>((id << 4) | (field >> 8)), static_cast<uint8_t>(field)};
}

// The node's state apart from its motion, at `seconds` of its life.
double batteryVolts(double seconds) { return 4.02 - seconds / 60000.0; }
double chargePercent(double seconds) { return 87.0 - seconds / 600.0; }
double insideCelsius(double seconds) {
  return 24.5 + 0.5 * std::sin(2 * std::numbers::pi * seconds / 600.0);
}

// Whether the library cuts a payload of sub-messages of these lengths as
// they were written. Its length byte holds a length's low 8 bits, and a
// sample message that starts with more than 255 bytes left is taken for a
// long one, running to the last whole 256 bytes before the end plus its
// length byte (when that fits): so a long message must be the last but for
// a few bytes, and a short one that starts with more than 255 bytes left
// must be longer than the bytes left beyond a multiple of 256.
bool cutAsWritten(const std::vector<size_t>& lengths) {
  size_t left = 0;
  for (size_t n : lengths) left += n;
  for (size_t n : lengths) {
    const size_t low = n & 0xFF;
    const size_t whole = left & ~size_t{0xFF};
    const size_t read = low == 0 ? left : left > 0xFF && whole + low <= left ? whole + low : low;
    if (read != n) return false;
    left -= n;
  }
  return true;
}

SimulatedNodeSpec::Answers statusAnswers() {
  const auto born = std::chrono::steady_clock::now();
  return [born](const VelmoraCommands& request) -> std::optional<VelmoraCommands> {
    if (request.GetGroup() != VelmoraCommandGroups::Service || request.GetIsResponse())
      return std::nullopt;
    const double age =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - born).count();
    const uint32_t type = request.GetType();
    if (type == ServiceStatus) {
      // Battery, temperature, external input (none).
      const uint8_t legacy[3] = {
          static_cast<uint8_t>(std::lround(batteryVolts(age) / kLegacyBatteryFactor)),
          static_cast<uint8_t>(std::lround(insideCelsius(age) / kLegacyTemperatureFactor)), 0};
      return VelmoraCommands(std::make_shared<ServiceStatusResponse>(legacy, 3, ServiceStatus));
    }
    if (type == ServiceStatusMeasurementID) {
      Bytes entries;
      for (const Bytes& e :
           {statusEntry(kBatteryVoltageId, batteryVolts(age), kVoltageFactor),
            statusEntry(kStateOfChargeId, chargePercent(age), kChargeFactor),
            statusEntry(kInsideTemperatureId, insideCelsius(age), kTemperatureFactor)})
        entries.insert(entries.end(), e.begin(), e.end());
      return VelmoraCommands(std::make_shared<ServiceStatusResponse>(
          entries.data(), static_cast<uint32_t>(entries.size()), ServiceStatusMeasurementID));
    }
    return std::nullopt;
  };
}

}  // namespace

LiveNodeModel::LiveNodeModel(const Options& options) : options_(options), motion_(options.phase) {
  if (options.rate == 0 || options.rate > kMaxRate) {
    throw std::invalid_argument("a node's rate is 1 to " + std::to_string(kMaxRate) + " Hz");
  }
  if (options.samplesPerMessage == 0 || options.samplesPerMessage > kMaxSamplesPerMessage) {
    throw std::invalid_argument("a node sends 1 to " + std::to_string(kMaxSamplesPerMessage) +
                                " samples a message");
  }
  // The radio's 2000 slots a second when a frame of the samples is a whole
  // number of them (as many as the slot count holds), else one slot a
  // sample.
  const uint32_t spm = options.samplesPerMessage;
  const uint32_t radioSlots = kRadioSlotFrequency * spm / options.rate;
  if ((kRadioSlotFrequency * spm) % options.rate == 0 && radioSlots >= 1 &&
      radioSlots <= kMaxSlots) {
    slotFrequency_ = kRadioSlotFrequency;
    slots_ = radioSlots;
  } else {
    slotFrequency_ = static_cast<uint16_t>(options.rate);
    slots_ = spm;
  }
  slot_ = options.id % slots_;
  firstFrame_ = static_cast<uint64_t>(std::ceil(kUptime / FramePeriod()));
  compassModulo_ = dividerTo(options.rate, kCompassMaxRate);
  gnssModulo_ = dividerTo(options.rate, kGnssRate);
  checkFramesFit();
}

std::vector<LiveNodeModel> LiveNodeModel::DemoSet(uint32_t count, uint32_t rate,
                                                  uint32_t samplesPerMessage, int64_t utcStart) {
  std::vector<LiveNodeModel> nodes;
  for (uint32_t i = 0; i < count; ++i) {
    Options o;
    o.kind = count >= 2 && i + 1 == count ? Kind::DataAcquisition : Kind::Motion;
    o.id = 5 + i;
    o.number = 101 + i;
    o.rate = rate;
    o.samplesPerMessage = samplesPerMessage;
    // Phases a few seconds apart, so no two nodes turn together.
    o.phase = 7.3 * i;
    o.utcStart = utcStart;
    o.routed = true;  // radio nodes behind the gateway, as a real set is
    nodes.emplace_back(o);
  }
  return nodes;
}

double LiveNodeModel::FramePeriod() const {
  return static_cast<double>(options_.samplesPerMessage) / options_.rate;
}

SimulatedNodeSpec LiveNodeModel::Spec() const {
  SimulatedNodeSpec spec(options_.id, options_.routed);
  const bool motion = options_.kind == Kind::Motion;
  spec.hardware = motion ? ServiceHardwareTypeID::TarsynVGNSS : ServiceHardwareTypeID::ZuvoDAQ;
  spec.serialNr = DeviceInfo::ToSerialNr(spec.hardware, options_.number);
  spec.answers = statusAnswers();
  // The node reaches its gateway by radio: its frames carry the signal
  // strength (dBm x 100) that the legend's Connection column shows.
  spec.rssiField = static_cast<int16_t>(-4500 - 300 * static_cast<int>(options_.number % 8));

  VelmoraConfig& set = spec.config;
  set.AddConfig(radio(slotFrequency_, static_cast<uint8_t>(slots_)));
  auto global = globalSampling(static_cast<uint16_t>(options_.rate));
  global->frameSize = static_cast<uint8_t>(options_.samplesPerMessage);
  set.AddConfig(global);
  if (motion) {
    auto status = std::make_shared<StatusConfig>();
    status->statusVersion = 1;
    status->samplingChannel = kStatusChannel;
    status->interval = 1;
    status->enablePowerInput = false;
    status->enablePowerConsumption = false;
    set.AddConfig(status);
    auto compass = tripleAxis(2, kCompassChannel, 0);
    if (compassModulo_ > 1) {
      compass->adoptMod = true;
      compass->mod = compassModulo_;
    }
    set.AddConfig(axisBlock(ConfigType::TripleAxisConfig,
                            {tripleAxis(0, kAccelChannel, kAccelRange),
                             tripleAxis(1, kGyroChannel, kGyroRange), compass}));
    auto gnss = std::make_shared<GPSConfiguration>();
    gnss->instanceMask = 1;
    gnss->samplingChannel = kGnssChannel;
    gnss->gpsType = kGnssReceiverType;
    gnss->adoptMod = gnssModulo_ > 1;
    gnss->mod = gnssModulo_;
    auto receiver = std::make_shared<OtherAxisConfig>(GPSConfiguration::kSensorID, 1, 0);
    receiver->specificSensorSettings = gnss;
    set.AddConfig(axisBlock(ConfigType::OtherAxisConfig, {receiver}));
  } else {
    // Two inputs, instances 1 and 2 on channels 0 and 1, 24-bit words.
    set.AddConfig(
        axisBlock(ConfigType::SingleAxisConfig, {zuvoInput(0x01, 0, 24), zuvoInput(0x02, 1, 24)}));
  }
  return spec;
}

SimulatedGateway::StreamMessage LiveNodeModel::Message(uint64_t k) const {
  const uint64_t frame = firstFrame_ + k;
  SimulatedGateway::StreamMessage message;
  message.sn = static_cast<uint32_t>(frame * slots_ + slot_);  // wraps as the node's counter does
  const uint64_t first = k * options_.samplesPerMessage;
  message.payload = options_.kind == Kind::Motion ? motionPayload(first) : inputsPayload(first);
  return message;
}

std::vector<SimulatedGateway::StreamMessage> LiveNodeModel::Messages(double from, double to) const {
  std::vector<SimulatedGateway::StreamMessage> messages;
  const double period = FramePeriod();
  const auto first = static_cast<uint64_t>(std::max(0.0, std::ceil(from / period - 1e-9)));
  for (uint64_t k = first; static_cast<double>(k) * period < to - 1e-12; ++k) {
    messages.push_back(Message(k));
  }
  return messages;
}

std::vector<uint8_t> LiveNodeModel::SerialFrame(const SimulatedGateway::StreamMessage& message,
                                                uint32_t host) const {
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::AP] =
      std::make_shared<AddressingProtocolHeader>(options_.id, host, false);
  (*headers)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(message.sn);
  (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return SerialHeader::Create(headers, message.payload, 0, 4);
}

std::function<SimulatedGateway::StreamMessage(uint64_t)> LiveNodeModel::Source() const {
  return [model = *this](uint64_t k) { return model.Message(k); };
}

std::array<double, 2> LiveNodeModel::Inputs(double seconds) const {
  const double t = seconds + options_.phase;
  constexpr double kPi = std::numbers::pi;
  return {1.2 * std::sin(2 * kPi * 1.0 * t), 0.6 * std::sin(2 * kPi * 0.25 * t + kPi / 3)};
}

std::vector<LiveNodeModel::Run> LiveNodeModel::runsOf(uint64_t firstSample) const {
  std::vector<Run> runs;
  for (uint32_t i = 0; i < options_.samplesPerMessage; ++i) {
    const uint64_t j = firstSample + i;
    std::vector<uint32_t> channels;
    size_t bytes = 0;
    if (options_.kind == Kind::DataAcquisition) {
      channels = {0, 1};
      bytes = 2 * kInputBytes;
    } else {
      channels = {kAccelChannel, kGyroChannel};
      bytes = 2 * kTripleBytes;
      if (j % compassModulo_ == 0) {
        channels.push_back(kCompassChannel);
        bytes += kTripleBytes;
      }
      if (j % gnssModulo_ == 0) {
        channels.push_back(kGnssChannel);
        bytes += kGnssBytes;
      }
    }
    if (runs.empty() || runs.back().channels != channels) {
      runs.push_back(Run{std::move(channels), bytes, 0});
    }
    ++runs.back().count;
  }
  return runs;
}

bool LiveNodeModel::statusDue(uint64_t firstSample) const {
  if (options_.kind != Kind::Motion) return false;
  const uint64_t last = firstSample + options_.samplesPerMessage - 1;
  return last / options_.rate * options_.rate >= firstSample;
}

std::vector<uint8_t> LiveNodeModel::motionPayload(uint64_t firstSample) const {
  const uint32_t rate = options_.rate;
  Bytes payload;
  uint64_t j = firstSample;
  for (const Run& run : runsOf(firstSample)) {
    std::vector<Bytes> samples;
    for (uint32_t n = 0; n < run.count; ++n, ++j) {
      const double t = static_cast<double>(j) / rate;
      const SimulatedMotion::State s = motion_.At(t);
      Bytes sample;
      triple(sample, s.accelerometer, kAccelFactor);
      triple(sample, s.gyroscope, kGyroFactor);
      if (j % compassModulo_ == 0) triple(sample, s.compass, kCompassFactor);
      if (j % gnssModulo_ == 0) gnssRecord(sample, s, static_cast<double>(options_.utcStart) + t);
      samples.push_back(std::move(sample));
    }
    const Bytes message = sampleMessage(run.channels, samples);
    payload.insert(payload.end(), message.begin(), message.end());
  }
  // One status entry a second, in turn, as the status record's interval
  // says: a trailing message the library gives to the sample before it.
  if (statusDue(firstSample)) {
    const uint64_t second = (firstSample + options_.samplesPerMessage - 1) / rate;
    const double t = static_cast<double>(second);
    Bytes entry;
    switch (second % 3) {
      case 0: entry = statusEntry(kBatteryVoltageId, batteryVolts(t), kVoltageFactor); break;
      case 1: entry = statusEntry(kStateOfChargeId, chargePercent(t), kChargeFactor); break;
      default:
        entry = statusEntry(kInsideTemperatureId, insideCelsius(t), kTemperatureFactor);
        break;
    }
    const Bytes message = sampleMessage({kStatusChannel}, {entry});
    payload.insert(payload.end(), message.begin(), message.end());
  }
  return payload;
}

std::vector<uint8_t> LiveNodeModel::inputsPayload(uint64_t firstSample) const {
  std::vector<Bytes> samples;
  for (uint32_t i = 0; i < options_.samplesPerMessage; ++i) {
    const double t = static_cast<double>(firstSample + i) / options_.rate;
    Bytes sample;
    for (double volts : Inputs(t)) word24(sample, volts, kInputFactor);
    samples.push_back(std::move(sample));
  }
  return sampleMessage({0, 1}, samples);
}

void LiveNodeModel::checkFramesFit() const {
  // The channels' pattern repeats after every sensor's divider and the
  // status second have come round, in whole frames.
  const uint64_t spm = options_.samplesPerMessage;
  uint64_t cycle = std::lcm(std::lcm<uint64_t>(compassModulo_, gnssModulo_), options_.rate);
  cycle = std::lcm(cycle, spm);
  for (uint64_t first = 0; first < cycle; first += spm) {
    std::vector<size_t> lengths;
    for (const Run& run : runsOf(first)) lengths.push_back(kMessageHead + run.count * run.bytes);
    if (statusDue(first)) lengths.push_back(kMessageHead + kStatusBytes);
    if (!cutAsWritten(lengths)) {
      throw std::invalid_argument(std::to_string(spm) + " samples a message at " +
                                  std::to_string(options_.rate) +
                                  " Hz do not fit the sample messages of one data message");
    }
  }
}

}  // namespace velmora::test
