#include "wx/shell/DeviceInfoCache.h"

#include <gtest/gtest.h>

namespace velmora::device_info_cache_test {

DeviceInfo Record(uint32_t hardware, uint64_t serial) {
  ServiceResponseGetSerialNr serialNr;
  serialNr.serialNr = serial;
  return DeviceInfo(0, DeviceConnection::Serial,
                    ServiceResponseGetVersion(static_cast<ServiceHardwareTypeID>(hardware),
                                              ServiceRevisionTypeID::Rev0),
                    serialNr);
}

TEST(DeviceInfoCache, WhatEachStoreDoes) {
  const std::wstring port = L"/dev/ttyUSB0";
  struct Step {
    DeviceInfo record;
    bool stored, changed, firstKnown;
    uint64_t serialAfter;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a record without version, then the first known one",
       {{Record(0, 0), true, false, false, 0}, {Record(11, 7), true, true, true, 7}}},
      {"a known record is never replaced by one without version",
       {{Record(11, 7), true, true, true, 7}, {Record(0, 9), false, false, false, 7}}},
      {"a known node with a new serial number changes, but is not first known again",
       {{Record(11, 7), true, true, true, 7}, {Record(11, 8), true, true, false, 8}}},
      {"the same record again changes nothing",
       {{Record(11, 7), true, true, true, 7}, {Record(11, 7), true, false, false, 7}}},
      {"a serial number without version replaces a record without version",
       {{Record(0, 0), true, false, false, 0}, {Record(0, 5), true, true, false, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceInfoCache cache;
    EXPECT_EQ(cache.Find(port, 3), nullptr);
    for (const auto& step : c.steps) {
      const auto stored = cache.Store(port, 3, step.record);
      EXPECT_EQ(stored.stored, step.stored);
      EXPECT_EQ(stored.changed, step.changed);
      EXPECT_EQ(stored.firstKnown, step.firstKnown);
      ASSERT_NE(cache.Find(port, 3), nullptr);
      EXPECT_EQ(cache.Find(port, 3)->serialNr, step.serialAfter);
    }
  }
}

TEST(DeviceInfoCache, PortsAndNodesAreDroppedApart) {
  DeviceInfoCache cache;
  cache.Store(L"/dev/ttyUSB0", 1, Record(11, 1));
  cache.Store(L"/dev/ttyUSB0", 2, Record(11, 2));
  cache.Store(L"/dev/ttyusb0", 1, Record(11, 3));
  cache.RemoveNode(L"/dev/ttyUSB0", 1);
  EXPECT_EQ(cache.Find(L"/dev/ttyUSB0", 1), nullptr);
  ASSERT_NE(cache.Find(L"/dev/ttyUSB0", 2), nullptr);
  cache.RemovePort(L"/dev/ttyUSB0");
  EXPECT_EQ(cache.Find(L"/dev/ttyUSB0", 2), nullptr);
  ASSERT_NE(cache.Find(L"/dev/ttyusb0", 1), nullptr) << "another case is another port";
  // A dropped node is first known again when its identity returns.
  cache.Store(L"/dev/ttyusb0", 1, Record(11, 3));
  cache.RemoveNode(L"/dev/ttyusb0", 1);
  EXPECT_TRUE(cache.Store(L"/dev/ttyusb0", 1, Record(11, 3)).firstKnown);
}

}  // namespace velmora::device_info_cache_test
