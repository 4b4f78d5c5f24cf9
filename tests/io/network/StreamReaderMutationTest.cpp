// Mutated console input: truncations and random changes of valid command
// lines never throw out of the console, and whatever the lines say, a
// serial connection is opened only for a port the discovery lists and a
// forwarding link is started only on loopback. The
// library behind the commands is a recording stand-in, so no line opens,
// starts or stops anything real.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/LoggingCommands.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "dll/SocketSettings.h"
#include "io/Context.h"
#include "io/network/ConsoleLibrary.h"
#include "io/network/ForwardingReach.h"
#include "io/network/LineBuffer.h"
#include "io/network/StreamReader.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/Mutation.h"

namespace velmora {
namespace stream_reader_mutation_test {

const std::wstring kListed = L"/dev/ttyUSB7";

class RecordingLibrary : public ConsoleLibrary {
public:
  bool ConnectionUpdate(const ConnectionSettings& settings) override {
    opened.push_back(settings.Link<SerialSettings>().device);
    return false;
  }
  bool ConnectionRemove(const std::wstring&) override { return false; }
  void ConnectionAddListener(std::shared_ptr<StreamListener>, const std::wstring&) override {}
  bool SendConfiguration(const std::wstring&, const VelmoraConfig&, uint32_t) override {
    ++sent;
    return false;
  }
  bool SendCommand(const std::wstring&, const VelmoraCommands&, uint32_t) override {
    ++sent;
    return false;
  }
  std::map<std::wstring, std::wstring> GetSerialPortList() override { return {{kListed, L""}}; }
  void StartForwarding(const SocketSettings& settings, const StreamFilter&) override {
    ++forwarding;
    started.push_back(settings);
  }
  void StopForwarding(const std::wstring&, uint32_t) override { ++forwarding; }

  std::vector<std::wstring> opened;
  std::vector<SocketSettings> started;
  size_t sent = 0;
  size_t forwarding = 0;
};

TEST(StreamReaderMutationTest, MutatedLinesNeverThrowAndOpenOnlyListedPorts) {
  test::IoThreadsGuard threads;
  test::LogCapture quiet(-3);
  const auto library = std::make_shared<RecordingLibrary>();
  // The console's library is a seam of the context: the test's own context
  // brings the recording one.
  std::vector<Context::Seam> seams = Context::LibrarySeams();
  seams.push_back(
      {[library] { ConsoleLibrary::Install(library); }, [] { ConsoleLibrary::Install(nullptr); }});
  Context::End(true, std::make_unique<Context>(std::move(seams)));

  const std::string config = utils::wstr2str(VelmoraConfig().ToString());
  const std::string command =
      utils::wstr2str(VelmoraCommands(std::make_shared<LoggingGetFirstRequest>()).ToString());
  const std::string text =
      "use COM5 --nodeID=12\nuse -s\r\nclose COM5\nhelp use\nhelp cmd\n"
      "open /dev/ttyUSB7 --baudrate=115200 --fileSettings=\"--logfile=x.vmlog\"\n"
      "open --device=/etc/passwd\nstart samples ADC\nstop state\nget AccelConfig\n"
      "default AccelConfig x\nset RadioConfig " +
      config + "\ncmd x " + command + "\ntcp-start --port=4000 --forwardSamples=3\n" +
      "tcp-start --port=4002 --bind=::1\ntcp-start --hostname=localhost --port=4001\n" +
      "tcp-stop 4000 host\ndebug -3\n";
  const std::vector<uint8_t> valid(text.begin(), text.end());

  size_t lines = 0;
  const auto stats = test::MutateAndParse(valid, [&](const uint8_t* data, size_t size) {
    const auto console =
        std::make_shared<StreamReader>(std::weak_ptr<SocketConnection>(), nullptr, std::wstring());
    LineBuffer buffer;
    buffer.Feed(
        data, size,
        [&](const std::wstring& line) {
          ++lines;
          EXPECT_NO_THROW(console->ParseLine(line)) << utils::wstr2str(line);
          debug::SetLevel(-3);  // "debug" may change it
        },
        [] {});
  });
  Context::End(true);  // the library's own context again

  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_GT(lines, stats.runs);
  // The valid text itself opened the listed port, sent, and started and
  // stopped a link; no mutation opened anything else.
  EXPECT_FALSE(library->opened.empty());
  for (const auto& device : library->opened) EXPECT_EQ(device, kListed);
  EXPECT_GT(library->sent, 0u);
  EXPECT_GT(library->forwarding, 0u);
  // A console of no link the host opened up starts links on loopback only,
  // and none that could reach further itself.
  EXPECT_GE(library->started.size(), 3u);
  for (const auto& settings : library->started) {
    EXPECT_TRUE(settings.hostname.empty() ? ForwardingReach::IsLoopbackListener(settings)
                                          : ForwardingReach::IsLoopbackHost(settings.hostname))
        << utils::wstr2str(settings.ToString());
    EXPECT_FALSE(settings.consoleRemote);
    EXPECT_LE(settings.port, ForwardingReach::kMaxPort);
  }
}

}  // namespace stream_reader_mutation_test
}  // namespace velmora
