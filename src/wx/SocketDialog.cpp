// The socket dialog's command-line options: here, free of any window, so that
// the start-up can add them before there is one.
#include "wx/SocketDialog.h"

#include <boost/program_options.hpp>

#include <string>

namespace po = boost::program_options;

po::options_description SocketDialog::GetSocketOptions() {
  po::options_description socket("Socket options", 80, 40);
  socket.add_options()  //
      ("server,s", po::wvalue<std::wstring>()->default_value(L"", ""),
       "TCP server to connect to, omit for starting TCP server")  //
      ("port,p", po::value<unsigned>()->default_value(0),
       "TCP port to connect to (when server is specified) or to listen on (without specified "
       "server), omit for not using TCP")  //
      ("bind", po::wvalue<std::wstring>()->default_value(L"", ""),
       "address the TCP server listens on (\"::\" for every interface), omit for this computer "
       "only (127.0.0.1)")  //
      ("reconnectDelay", po::value<unsigned>()->default_value(0),
       "seconds after which to automatically reconnect client connection, don't reconnect when "
       "0")  //
      ("messageType", po::value<unsigned>()->default_value(0),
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
