// The system's keep-awake layer where logind cannot be reached: one
// diagnostics line per refused request, nothing held, releasing harmless.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/LogCapture.h"
#include "wx/connection/KeepAwake.h"

namespace velmora::keep_awake_test {

TEST(KeepAwake, WithoutASystemBusItWritesOneLineAndHoldsNothing) {
  // A bus address nobody listens at stands in for a computer without logind.
  const char* previous = getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string saved = previous ? previous : "";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus", 1);
  test::LogCapture log;
  {
    LogindKeepAwake layer;
    layer.Take();
    EXPECT_FALSE(layer.IsHeld());
    layer.Release();
    layer.Take();
  }
  size_t refused = 0;
  for (const auto& message : log.Messages())
    refused += message.find("KeepAwake: the computer may sleep") != std::string::npos;
  EXPECT_EQ(refused, 2u);
  if (previous) {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
  } else {
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
}

}  // namespace velmora::keep_awake_test
