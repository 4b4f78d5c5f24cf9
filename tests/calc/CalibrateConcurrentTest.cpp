// The calibration registry and the identities it keeps are reached from any
// thread (the library's GetDeviceInfo) while the caller's thread creates,
// reads and removes calibrations.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "calc/Calibrate.h"
#include "calc/CalibrationLogSource.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "support/LogCapture.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace calibrate_concurrent_test {

// Every node has an accelerometer record (so its identity is kept) and ten
// samples.
class NodesLog : public CalibrationLogSource {
public:
  bool IsReplayed(const std::wstring&) const override { return false; }
  bool Open(const std::wstring&) override {
    done_ = false;
    return true;
  }
  std::map<uint32_t, std::vector<Sample>> GetSamples(const std::wstring&, uint32_t) override {
    std::map<uint32_t, std::vector<Sample>> out;
    if (done_) return out;
    done_ = true;
    for (uint32_t node = 1; node <= 4; ++node) {
      for (int i = 0; i < 10; ++i) {
        Sample s;
        s.hasAccelerometer = true;
        s.accelerometer = Vector3{double(i), 1, 2};
        out[node].push_back(s);
      }
    }
    return out;
  }
  void Close(const std::wstring&) override {}
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t) const override {
    VelmoraConfig set;
    set.AddConfig(std::make_shared<AccelConfig>());
    return set;
  }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t node) const override {
    return DeviceInfo(node, DeviceConnection::Serial,
                      test::versionReply(ServiceHardwareTypeID::Tarsyn3D),
                      test::serialReply(500 + node));
  }

private:
  bool done_ = false;
};

TEST(CalibrateConcurrent, IdentitiesAreReadWhileCalibrationsComeAndGo) {
  test::LogCapture quiet(-3);
  const auto old = Calibrate::SetLogSource(std::make_shared<NodesLog>());
  const std::wstring file = L"shared.vmlog";
  std::atomic<bool> done{false};
  std::atomic<size_t> known{0};
  std::latch started(2);
  std::thread reader([&] {
    started.arrive_and_wait();
    while (!done) {
      if (const auto c = Calibrate::Find(file)) {
        const uint64_t serial = c->GetDeviceInfo(3).serialNr;
        // Either not read yet or the node's own identity, never anything else.
        EXPECT_TRUE(serial == 0 || serial == 503) << serial;
        if (serial == 503) {
          ++known;
          known.notify_all();
        }
      }
    }
  });
  started.arrive_and_wait();
  for (int cycle = 0; cycle < 300; ++cycle) {
    const auto c = Calibrate::Update(
        CalibrationSettings(file, 100, false, false, false, 2, 0.1, 50, 9.80665, 0.4905, 360));
    EXPECT_EQ(c->ReadLogfile().size(), 4u);
    if (cycle % 3 == 2) {
      EXPECT_TRUE(Calibrate::Remove(file));
    } else if (cycle % 3 == 1) {
      Calibrate::RemoveAll();
    }
  }
  // One more calibration stays until the reader has seen an identity.
  Calibrate::Update(
      CalibrationSettings(file, 100, false, false, false, 2, 0.1, 50, 9.80665, 0.4905, 360))
      ->ReadLogfile();
  known.wait(0);
  done = true;
  reader.join();
  Calibrate::RemoveAll();
  Calibrate::SetLogSource(old);
}

}  // namespace calibrate_concurrent_test
}  // namespace velmora
