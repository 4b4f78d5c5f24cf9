#pragma once
// The one stream listener through which dead reckoning sees every replay and
// connection: samples (and configurations) go to the source's handler, a
// closed port removes it. Registered and removed by pdr::Enable.

#include <memory>

#include "dll/StreamListener.h"

namespace velmora::pdr {

class PDRstreamListener : public StreamListener {
public:
  static std::shared_ptr<PDRstreamListener> Instance();

  void StatusUpdate(const std::wstring& port, bool open,
                    const std::wstring& message) const override;
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  ~PDRstreamListener() override;
};

}  // namespace velmora::pdr
