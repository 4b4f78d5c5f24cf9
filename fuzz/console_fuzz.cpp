// What a peer of a TCP forwarding link types into its text command console:
// bytes cut into lines, each run as a command. The library functions behind
// the commands are stood in for, so nothing outside the console is opened,
// started or stopped.
//
// Properties:
// - no line throws out of the console, whatever it holds;
// - a serial connection is only ever opened for a port the discovery lists;
// - a forwarding link is only ever started on loopback (the console has no
//   link whose settings allow more).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/DebugLog.h"
#include "dll/SocketSettings.h"
#include "io/Context.h"
#include "io/network/ConsoleLibrary.h"
#include "io/network/ForwardingReach.h"
#include "io/network/LineBuffer.h"
#include "io/network/StreamReader.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

const std::wstring kListed = L"/dev/ttyUSB7";

class StandIn : public ConsoleLibrary {
public:
  bool ConnectionUpdate(const ConnectionSettings& settings) override {
    Check(settings.Link<SerialSettings>().device == kListed, "only a listed port is opened",
          Printable(settings.Link<SerialSettings>().device));
    return false;
  }
  bool ConnectionRemove(const std::wstring&) override { return false; }
  void ConnectionAddListener(std::shared_ptr<StreamListener>, const std::wstring&) override {}
  bool SendConfiguration(const std::wstring&, const VelmoraConfig&, uint32_t) override {
    return false;
  }
  bool SendCommand(const std::wstring&, const VelmoraCommands&, uint32_t) override { return false; }
  std::map<std::wstring, std::wstring> GetSerialPortList() override { return {{kListed, L""}}; }
  void StartForwarding(const SocketSettings& settings, const StreamFilter&) override {
    const bool loopback = settings.hostname.empty()
                              ? ForwardingReach::IsLoopbackListener(settings)
                              : ForwardingReach::IsLoopbackHost(settings.hostname);
    Check(loopback && !settings.consoleRemote, "a console starts links on loopback only",
          Printable(settings.ToString()));
  }
  void StopForwarding(const std::wstring&, uint32_t) override {}
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

SeedList Seeds() {
  const std::string config = utils::wstr2str(VelmoraConfig().ToString());
  return {
      Text("use COM5 --nodeID=12\nuse -s\r\nclose COM5\nhelp\nhelp use\nhelp cmd\n"),
      Text("open /dev/ttyUSB7 --baudrate=115200 --fileSettings=\"--logfile=x.vmlog\"\nopen "
           "--device=/etc/passwd\n"),
      Text("start samples ADC\nstop state\nget AccelConfig\ndefault AccelConfig x\nset "
           "RadioConfig " +
           config + "\ncmd x --group=abc\n"),
      Text("tcp-start --port=4000 --forwardSamples=3\ntcp-stop 4000 host\ndebug 0\n"),
      Text("tcp-start --port=4002 --bind=::1\ntcp-start --hostname=localhost --port=4001\n"),
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The console's library is a seam of the context: this target's context
  // brings the stand-in.
  std::vector<Context::Seam> seams = Context::LibrarySeams();
  seams.push_back({[] { ConsoleLibrary::Install(std::make_shared<StandIn>()); },
                   [] { ConsoleLibrary::Install(nullptr); }});
  Context::End(true, std::make_unique<Context>(std::move(seams)));
  return Setup(argc, argv, Seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t level = debug::GetLevel();
  const auto console =
      std::make_shared<StreamReader>(std::weak_ptr<SocketConnection>(), nullptr, std::wstring());
  LineBuffer lines;
  lines.Feed(
      data, size,
      [&](const std::wstring& line) {
        try {
          console->ParseLine(line);
        } catch (const std::exception& e) {
          Fail("a line threw out of the console", e.what());
        }
        debug::SetLevel(level);  // "debug" may change it
      },
      [] {});
  return 0;
}
