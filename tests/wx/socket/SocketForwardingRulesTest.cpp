// The socket dialog's rules: the forwarding a command line asks for, what
// Start makes of the inputs, and how the inputs and the button stand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/SocketDialog.h"
#include "wx/shell/StartupOptions.h"
#include "wx/socket/SocketForwardingRules.h"

namespace velmora::socket_forwarding_rules_test {

// Keeps just the options and drops the error texts, so an argument list with a malformed value
// would show up here as an empty map.
boost::program_options::variables_map Parse(const std::vector<std::wstring>& arguments) {
  return ParseStartupCommandLine(arguments, 0).options;
}

// What a command line asks for; by default a text server on no port that
// forwards configurations, commands and state.
struct Asked {
  // False when ForwardingFromOptions returns no start. The defaults here let a row name only what
  // its arguments change.
  bool starts = true;
  // Tells a port out of range from no port at all; both leave start unset.
  bool invalid = false;
  std::wstring host{};
  uint32_t port = 0;
  MessageType type = MessageType::Text;
  uint32_t reconnect = 0;
  std::wstring bind{};
  SamplingType samples = SamplingType::None;
  bool config = true;
  bool command = true;
  bool state = true;
  bool progress = false;
};

// Numbers past the end of a list are clamped, not refused: message type 7 becomes Binary, samples
// 9 becomes MotionADC and -3 becomes None. A port is not clamped: 70000 exceeds 65535, so nothing
// starts, since its low 16 bits, 70000 - 65536, would name port 4464.
TEST(SocketForwardingRules, TheCommandLineChoosesEverything) {
  const struct {
    const char* what;
    std::vector<std::wstring> arguments;
    Asked expected;
  } cases[] = {
      {"port alone: a text server of configurations, commands and state",
       {L"-p", L"5000"},
       {.port = 5000}},
      {"a binary client that reconnects",
       {L"-s", L"gw.local", L"--port", L"6000", L"--reconnectDelay", L"5", L"--messageType", L"1"},
       {.host = L"gw.local", .port = 6000, .type = MessageType::Binary, .reconnect = 5}},
      {"every filter flag given",
       {L"-p", L"7", L"--forwardSamples", L"3", L"--forwardConfig", L"0", L"--forwardCommand",
        L"false", L"--forwardState", L"0", L"--forwardProgress", L"1"},
       {.port = 7,
        .samples = SamplingType::ADC,
        .config = false,
        .command = false,
        .state = false,
        .progress = true}},
      {"a server listens further only where bind says",
       {L"-p", L"5000", L"--bind", L"::"},
       {.port = 5000, .bind = L"::"}},
      {"a client has no listening address",
       {L"-s", L"h", L"-p", L"5000", L"--bind", L"::"},
       {.host = L"h", .port = 5000}},
      {"numbers beyond the lists",
       {L"-p", L"5000", L"--messageType", L"7", L"--forwardSamples", L"9"},
       {.port = 5000, .type = MessageType::Binary, .samples = SamplingType::MotionADC}},
      {"negative samples forward none",
       {L"-p", L"5000", L"--forwardSamples", L"-3"},
       {.port = 5000}},
      {"the highest port", {L"-p", L"65535"}, {.port = 65535}},
      {"no port: nothing", {L"-s", L"host"}, {.starts = false, .host = L"host"}},
      {"nothing at all", {}, {.starts = false}},
      {"a port the network would cut to 4464",
       {L"-p", L"70000"},
       {.starts = false, .invalid = true, .port = 70000}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    const Asked& c = row.expected;
    const CommandLineForwarding asked = ForwardingFromOptions(Parse(row.arguments));
    // Host, port and invalidPort are filled in even when nothing starts, as for -p 70000, so they
    // are checked before the row may end.
    EXPECT_EQ(asked.host, c.host);
    EXPECT_EQ(asked.port, c.port);
    EXPECT_EQ(asked.invalidPort, c.invalid);
    ASSERT_EQ(asked.start.has_value(), c.starts);
    // Rows that must not start have no settings or filter to compare.
    if (!asked.start) continue;
    const SocketSettings& settings = asked.start->settings;
    EXPECT_EQ(settings.hostname, c.host);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_EQ(settings.messageType, c.type);
    EXPECT_EQ(settings.reconnectDelay, c.reconnect);
    // The bind address is carried over for a server; when a host makes it a client, the given ::
    // is dropped.
    EXPECT_EQ(settings.bind, c.bind);
    EXPECT_FALSE(settings.consoleRemote);
    const StreamFilter& filter = asked.start->filter;
    EXPECT_EQ(filter.forwardSamples, c.samples);
    EXPECT_EQ(filter.forwardConfig, c.config);
    EXPECT_EQ(filter.forwardCommand, c.command);
    EXPECT_EQ(filter.forwardState, c.state);
    EXPECT_EQ(filter.forwardProgress, c.progress);
  }
}

// The dialog's inputs are text. The leading number counts, after blanks and a plus sign, and what
// follows it is ignored: 12ab starts on 12 and +80 on 80. A number outside 1 to 65535 starts
// nothing; 70000 is refused, not cut to fit.
TEST(SocketForwardingRules, StartForwardsAllSamplesAsTextOnPortsOneTo65535) {
  const struct {
    bool server;
    const char* host;
    const char* port;
    bool starts;
    uint32_t started;
  } cases[] = {
      {true, "", "5000", true, 5000},
      {true, "ignored", "5000", true, 5000},  // a server has no host
      {false, "127.0.0.1", "6000", true, 6000},
      {true, "", "12ab", true, 12},
      {true, "", " +80", true, 80},
      {true, "", "65535", true, 65535},
      {true, "", "0", false, 0},
      {true, "", "", false, 0},
      {true, "", "-5", false, 0},
      {true, "", "70000", false, 0},
      {true, "", "99999999999", false, 0},
      {false, "", "6000", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + c.port + (c.server ? " server" : " client"));
    const auto start = ForwardingFromInputs(c.server, c.host, c.port);
    ASSERT_EQ(start.has_value(), c.starts);
    if (!start) continue;
    EXPECT_EQ(start->settings.port, c.started);
    // Widens the host one char at a time, which is right for the ASCII hosts of this table. A
    // server's host input is dropped.
    EXPECT_EQ(start->settings.hostname,
              c.server ? L"" : std::wstring(c.host, c.host + std::strlen(c.host)));
    EXPECT_EQ(start->settings.messageType, MessageType::Text);
    EXPECT_EQ(start->settings.reconnectDelay, 0u);
    // The dialog never listens beyond this computer.
    EXPECT_EQ(start->settings.bind, L"");
    // The opposite of the command line's defaults, which forward configurations, commands and
    // state but no samples.
    EXPECT_EQ(start->filter.forwardSamples, SamplingType::All);
    EXPECT_FALSE(start->filter.forwardConfig);
    EXPECT_FALSE(start->filter.forwardCommand);
    EXPECT_FALSE(start->filter.forwardState);
    EXPECT_FALSE(start->filter.forwardProgress);
  }
}

// While running, the inputs are locked and the button is Stop whatever the inputs hold. Otherwise
// Start needs a port text, and a client needs a host as well. A port of 0 still enables the
// button, though ForwardingFromInputs then returns nothing for it.
TEST(SocketForwardingRules, InputsLockWhileRunningAndStartWaitsForAPortAndHost) {
  const struct {
    bool running;
    bool server;
    const char* host;
    const char* port;
    bool inputs;
    bool button;
    const char* label;
  } cases[] = {
      {false, true, "", "0", true, true, "Start"},  // not empty: offered, does nothing
      {false, true, "", "", true, false, "Start"},
      {false, false, "", "5000", true, false, "Start"},
      {false, false, "host", "5000", true, true, "Start"},
      {false, false, "host", "", true, false, "Start"},
      {true, false, "", "", false, true, "Stop"},
      {true, true, "", "5000", false, true, "Stop"},
  };
  for (const auto& c : cases) {
    const SocketInputState state = SocketInputsFor(c.running, c.server, c.host, c.port);
    const std::string what = std::string(c.running ? "running " : "") +
                             (c.server ? "server " : "client ") + c.host + ":" + c.port;
    EXPECT_EQ(state.inputsEnabled, c.inputs) << what;
    EXPECT_EQ(state.buttonEnabled, c.button) << what;
    EXPECT_EQ(state.buttonLabel, c.label) << what;
  }
}

// Boost prints a default as (=value) after the option's name, so the expected texts pin both the
// names and the defaults.
TEST(SocketForwardingRules, TheOptionGroupCarriesBindWithItsDefaultsShown) {
  std::ostringstream help;
  help << SocketDialog::GetSocketOptions();
  for (const char* text :
       {"Socket options:", "-s [ --server ] arg", "-p [ --port ] arg (=0)", "--bind arg",
        "--forwardConfig arg (=1)", "--forwardProgress arg (=0)", "--reconnectDelay arg (=0)"})
    EXPECT_NE(help.str().find(text), std::string::npos) << text << "\n" << help.str();
  // The server option's line must not show a default, unlike the port's.
  EXPECT_EQ(help.str().find("--server arg (="), std::string::npos);
  const auto plain = Parse({});
  // Nothing was given on the command line, so as would throw here if bind had no default.
  EXPECT_EQ(plain["bind"].as<std::wstring>(), L"");
}

}  // namespace velmora::socket_forwarding_rules_test
