// The TCP socket dialog as the main window reaches it: the operations the window calls,
// through the dialog registry's getter. The dialog's window implements them;
// the main window raises it as the top-level window it is.
//
// The option group "Socket options" belongs to the dialog: the start-up adds
// it to the command line's options, and hands the parsed command line to
// Initialize, which starts forwarding when a port was given.
#pragma once

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include <memory>

namespace velmora {
struct StreamListener;
}

class SocketDialog {
public:
  virtual ~SocketDialog() = default;
  // "Socket options", with every option's default (window-free).
  static boost::program_options::options_description GetSocketOptions();
  virtual void Initialize(const boost::program_options::variables_map& options) = 0;
  // The running forwarding link, empty when none runs.
  virtual std::shared_ptr<velmora::StreamListener> GetStreamListener() const = 0;
};
