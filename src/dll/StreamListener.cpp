/*
 * Gives each listener callback an empty body, so that a consumer can leave out those it does not
 * need.
 */
#include "dll/StreamListener.h"

namespace velmora {

void StreamListener::StatusUpdate(const std::wstring&, bool, const std::wstring&) const {}
// A class that overrides just one Received overload hides the other for calls made through its own
// type; calls through StreamListener still reach both.
void StreamListener::Received(const std::wstring&, const std::vector<uint8_t>&) const {}
void StreamListener::Received(const std::wstring&, uint32_t,
                              std::shared_ptr<std::vector<VelmoraConfig>>,
                              std::shared_ptr<std::vector<VelmoraCommands>>,
                              std::shared_ptr<std::vector<Sample>>) const {}
void StreamListener::SendConfig(const std::wstring&, uint32_t,
                                std::shared_ptr<VelmoraConfig>) const {}
void StreamListener::SendCommand(const std::wstring&, uint32_t,
                                 std::shared_ptr<VelmoraCommands>) const {}
void StreamListener::ProgressUpdate(const std::wstring&, uint32_t, ProgressUpdateType, int,
                                    const std::wstring&) const {}
void StreamListener::ReceivedServiceResponse(const std::wstring&, uint32_t,
                                             std::shared_ptr<ServiceResponse>) const {}
// Virtual in the base, so deleting a consumer through a StreamListener pointer also runs the
// consumer's own destructor.
StreamListener::~StreamListener() = default;

}  // namespace velmora
