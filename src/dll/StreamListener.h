#pragma once
// The callback interface of every consumer of device traffic. Every callback
// has an empty default, so a consumer overrides only what it needs. Callbacks
// arrive on library threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class VelmoraConfig;
struct VelmoraCommands;
struct Sample;
struct ServiceResponse;

// Kinds of long operation that report through ProgressUpdate.
enum class ProgressUpdateType : int32_t {
  FlashDownload = 0,
  FillLossAnalysis = 1,
  FillLossRequests = 2,
  FillLossMerge = 3,
  Conversion = 4,
  Replay = 5,
  Merge = 6,
  FlashUpload = 7,
};

// How a status update of an open port begins when the port's log file
// stopped on a failed write (a full disk): the recording has ended, and the
// text goes on with what failed.
inline constexpr wchar_t kLogFileStoppedStatus[] = L"Logging to file stopped: ";

struct StreamListener : public std::enable_shared_from_this<StreamListener> {
  StreamListener() = default;
  // A copy never shares ownership with its source (enable_shared_from_this).
  StreamListener(const StreamListener&) = default;
  StreamListener& operator=(const StreamListener&) = default;

  virtual void StatusUpdate(const std::wstring& port, bool open, const std::wstring& message) const;
  virtual void Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const;
  virtual void Received(const std::wstring& port, uint32_t node,
                        std::shared_ptr<std::vector<VelmoraConfig>> configs,
                        std::shared_ptr<std::vector<VelmoraCommands>> commands,
                        std::shared_ptr<std::vector<Sample>> samples) const;
  virtual void SendConfig(const std::wstring& port, uint32_t node,
                          std::shared_ptr<VelmoraConfig> config) const;
  virtual void SendCommand(const std::wstring& port, uint32_t node,
                           std::shared_ptr<VelmoraCommands> commands) const;
  virtual void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type,
                              int value, const std::wstring& text) const;
  virtual void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                                       std::shared_ptr<ServiceResponse> response) const;
  virtual ~StreamListener();
};

}  // namespace velmora
