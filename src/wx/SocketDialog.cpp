// The socket dialog's command-line options: here, free of any window, so that
// the start-up can add them before there is one.
#include "wx/SocketDialog.h"

#include <boost/program_options.hpp>

#include <string>
#include <vector>

namespace po = boost::program_options;

namespace {

// An unsigned option value that refuses a sign: the conversion of the
// option library takes "-5" and wraps it to a huge number.
class UnsignedValue : public po::typed_value<unsigned> {
public:
  // The null pointer means no variable is bound to the option, so the parsed number is read from
  // the variables map.
  UnsignedValue() : po::typed_value<unsigned>(nullptr) {}
  // The library calls this for values the user gives, not for defaults. The whole token is
  // searched for a minus sign, so "-5" and "5-" both raise invalid_option_value before any
  // conversion, while "5" goes on to the base class.
  void xparse(boost::any& store, const std::vector<std::string>& tokens) const override {
    for (const std::string& token : tokens) {
      if (token.find('-') != std::string::npos) throw po::invalid_option_value(token);
    }
    po::typed_value<unsigned>::xparse(store, tokens);
  }
};

// The option description that receives this raw pointer takes ownership of it. Chaining
// default_value yields the base type, but xparse is virtual, so the sign check still applies.
po::typed_value<unsigned>* unsignedValue() { return new UnsignedValue(); }

}  // namespace

po::options_description SocketDialog::GetSocketOptions() {
  po::options_description socket("Socket options", 80, 40);
  // The wide-string options pass a narrow text with their default, because the library cannot
  // format a wstring for the help output itself. The bool options are values, not switches:
  // turning one off takes an argument, as in --forwardConfig=false.
  socket.add_options()  //
      ("server,s", po::wvalue<std::wstring>()->default_value(L"", ""),
       "TCP server to connect to, omit for starting TCP server")  //
      ("port,p", unsignedValue()->default_value(0),
       "TCP port to connect to (when server is specified) or to listen on (without specified "
       "server), omit for not using TCP")  //
      ("bind", po::wvalue<std::wstring>()->default_value(L"", ""),
       "address the TCP server listens on (\"::\" for every interface), omit for this computer "
       "only (127.0.0.1)")  //
      ("reconnectDelay", unsignedValue()->default_value(0),
       "seconds after which to automatically reconnect client connection, don't reconnect when "
       "0")  //
      ("messageType", unsignedValue()->default_value(0),
       "type of messaging, 0:text(csv), 1:Binary")  //
      ("forwardSamples", po::value<int>()->default_value(0),
       "forward samples over TCP connection: 0:none, 1:all, 2:velmoral, 3:ADC, 4:activity, "
       "5:velmoral+ADC")  //
      ("forwardConfig", po::value<bool>()->default_value(true),
       "forward configs over TCP connection")  //
      ("forwardCommand", po::value<bool>()->default_value(true),
       "forward commands over TCP connection")  //
      ("forwardState", po::value<bool>()->default_value(true),
       "forward state over TCP connection")  //
      ("forwardProgress", po::value<bool>()->default_value(false),
       "forward progress messages over TCP connection");
  return socket;
}
