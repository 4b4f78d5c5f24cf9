// A node to look at without hardware: a simulated gateway with one
// accelerometer node streaming at 100 samples per second, behind a
// pseudo-terminal whose slave a stable link points at. The GUI opens the link
// as a serial port (a character device passes its serial-device check).
//
// Usage: velmora_demo_node [LINK_PATH]
// Prints the link path on its first line, then streams until SIGINT or
// SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/SimulatedGateway.h"

namespace {

constexpr uint32_t kDemoNode = 5;
constexpr double kDemoSamplesPerSecond = 100.0;
constexpr uint32_t kDemoSamplesPerMessage = 4;

std::filesystem::path DemoLinkPath(int argc, char** argv) {
  if (argc > 1) return argv[1];
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path folder =
      runtime && *runtime ? runtime : std::filesystem::temp_directory_path();
  return folder / ("velmora-demo-node-" + std::to_string(getuid()));
}

}  // namespace

int main(int argc, char** argv) {
  // The signals that end the demo are taken by sigwait below, so every thread
  // started from here on has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const std::filesystem::path link = DemoLinkPath(argc, argv);
  std::error_code ignored;
  std::filesystem::remove(link, ignored);

  velmora::test::PseudoTerminal pty(link);
  velmora::test::SimulatedGateway gateway;
  velmora::test::SimulatedNodeSpec node(kDemoNode);
  node.config.AddConfig(std::make_shared<velmora::RadioConfig>());
  node.config.AddConfig(std::make_shared<velmora::GlobalSamplingConfig>());
  node.config.AddConfig(std::make_shared<velmora::AccelConfig>());
  gateway.AddNode(node);
  velmora::test::PtyGatewayBridge bridge(pty, gateway);
  gateway.Attach(
      std::shared_ptr<velmora::ExternalConnReader>(&bridge, [](velmora::ExternalConnReader*) {}));
  bridge.Start();
  gateway.StreamSamples(kDemoNode, kDemoSamplesPerSecond, kDemoSamplesPerMessage,
                        std::numeric_limits<uint32_t>::max());
  std::cout << link.string() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  gateway.Stop();
  bridge.Stop();
  std::filesystem::remove(link, ignored);
  return 0;
}
