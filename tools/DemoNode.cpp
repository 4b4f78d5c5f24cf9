// Nodes to look at without hardware: a simulated gateway behind a
// pseudo-terminal whose slave a stable link points at, with nodes that
// stream as real ones do (tests/support/LiveNodeModel.h): by default a
// motion node (turning slowly, walking a circle for its GNSS fix) and a
// data-acquisition node with two sine waves, each at 200 samples per second
// in messages of 4. The GUI opens the link as a serial port (a character
// device passes its serial-device check). While no program has the link
// open, the nodes send nothing and the demo sleeps.
//
// Usage: velmora_demo_node [--nodes N] [--rate HZ] [LINK_PATH]
//   --nodes N  N nodes (1 to 64, default 2): motion nodes, each with its own
//              phase of the motion; the last of two or more is the
//              data-acquisition node
//   --rate HZ  samples per second of every node (1 to 8000, default 200)
// Prints the link path on its first line, then streams until SIGINT or
// SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/LiveNodeModel.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/SimulatedGateway.h"

namespace {

constexpr uint32_t kDefaultNodes = 2;
constexpr uint32_t kMaxNodes = 64;
constexpr uint32_t kDefaultRate = 200;
constexpr uint32_t kMaxRate = 8000;
constexpr uint32_t kSamplesPerMessage = 4;

struct Options {
  uint32_t nodes = kDefaultNodes;
  uint32_t rate = kDefaultRate;
  std::filesystem::path link;
};

std::optional<uint32_t> numberIn(std::string_view text, uint32_t low, uint32_t high) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::filesystem::path defaultLink() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path folder =
      runtime && *runtime ? runtime : std::filesystem::temp_directory_path();
  return folder / ("velmora-demo-node-" + std::to_string(getuid()));
}

// The options, or nothing (with the reason on standard error).
std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--nodes" || arg == "--rate") {
      const bool nodes = arg == "--nodes";
      const auto value =
          i + 1 < argc ? numberIn(argv[i + 1], 1, nodes ? kMaxNodes : kMaxRate) : std::nullopt;
      if (!value) {
        std::cerr << arg << " takes a whole number from 1 to " << (nodes ? kMaxNodes : kMaxRate)
                  << "\n";
        return std::nullopt;
      }
      (nodes ? options.nodes : options.rate) = *value;
      ++i;
    } else if (!arg.empty() && arg[0] != '-' && options.link.empty()) {
      options.link = arg;
    } else {
      std::cerr << "unknown argument " << arg << "\n";
      return std::nullopt;
    }
  }
  if (options.link.empty()) options.link = defaultLink();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: velmora_demo_node [--nodes N] [--rate HZ] [LINK_PATH]\n";
    return 2;
  }
  // The signals that end the demo are taken by sigwait below, so every thread
  // started from here on has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::error_code ignored;
  std::filesystem::remove(options->link, ignored);

  using velmora::test::LiveNodeModel;
  const auto utcNow = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::vector<LiveNodeModel> nodes =
      LiveNodeModel::DemoSet(options->nodes, options->rate, kSamplesPerMessage, utcNow);

  velmora::test::PseudoTerminal pty(options->link);
  velmora::test::SimulatedGateway gateway;
  for (const LiveNodeModel& node : nodes) gateway.AddNode(node.Spec());
  velmora::test::PtyGatewayBridge bridge(pty, gateway);
  bridge.PauseWhileClosed();
  gateway.Attach(
      std::shared_ptr<velmora::ExternalConnReader>(&bridge, [](velmora::ExternalConnReader*) {}));
  bridge.Start();
  for (const LiveNodeModel& node : nodes) {
    gateway.StreamMessages(node.GetOptions().id, std::chrono::duration<double>(node.FramePeriod()),
                           node.Source());
  }
  std::cout << options->link.string() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  gateway.Stop();
  bridge.Stop();
  std::filesystem::remove(options->link, ignored);
  return 0;
}
