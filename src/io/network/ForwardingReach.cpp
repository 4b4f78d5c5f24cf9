/*
 * Decides whether a link that a console asks for stays on this machine, and throws when it does
 * not. CheckConsoleStart applies the listener test to an empty host name and the host test to any
 * other; both rest on one address test that parses literals and looks up no names. Nothing is kept
 * between calls.
 */
#include "io/network/ForwardingReach.h"

#include <boost/asio/ip/address.hpp>
#include <cwctype>
#include <stdexcept>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/SocketSettings.h"

namespace velmora {

namespace {

const char* const kHostAllows =
    " (the host program allows more with consoleRemote in the settings of this console's link)";

std::string quoted(const std::wstring& text) { return "\"" + utils::wstr2str(text) + "\""; }

}  // namespace

void ForwardingReach::CheckPort(uint32_t port) {
  if (port <= kMaxPort) return;
  const std::string message = "port=" + std::to_string(port) + " is no TCP port (1 to 65535)";
  VM_LOG(0, "SocketConnection: " << message);
  throw std::invalid_argument(message);
}

bool ForwardingReach::IsLoopbackAddress(const std::wstring& literal) {
  boost::system::error_code error;
  auto address = boost::asio::ip::make_address(utils::wstr2str(literal), error);
  if (error) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  }
  return address.is_loopback();
}

bool ForwardingReach::IsLoopbackHost(const std::wstring& host) {
  std::wstring lower;
  for (wchar_t c : host) lower += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return lower == L"localhost" || lower == L"localhost." || IsLoopbackAddress(host);
}

bool ForwardingReach::IsLoopbackListener(const SocketSettings& settings) {
  // An empty bind is accepted before parsing, because an empty string is no address and would fail
  // the test.
  return settings.hostname.empty() && (settings.bind.empty() || IsLoopbackAddress(settings.bind));
}

void ForwardingReach::CheckConsoleStart(const SocketSettings& host, const SocketSettings& wanted) {
  // Has to come first: the host's own flag lifts every limit below, while without it a request
  // carrying the flag is refused even for a loopback target.
  if (host.consoleRemote) return;
  if (wanted.consoleRemote) {
    throw std::runtime_error(
        "tcp-start refused: only the host program may let consoles reach beyond this machine "
        "(consoleRemote)");
  }
  if (wanted.hostname.empty()) {
    if (!IsLoopbackListener(wanted)) {
      throw std::runtime_error(
          "tcp-start refused: a console may listen on loopback addresses "
          "only, not bind=" +
          quoted(wanted.bind) + kHostAllows);
    }
  } else if (!IsLoopbackHost(wanted.hostname)) {
    throw std::runtime_error(
        "tcp-start refused: a console may connect to loopback addresses "
        "only, not hostname=" +
        quoted(wanted.hostname) + kHostAllows);
  }
}

}  // namespace velmora
