#pragma once
// A FillNodeAccess for tests: it records every progress report and every
// command, and answers the port list, connections, identities and
// transformers the test gives it; commands reach a node only through the
// test's send hook (or AnswerInto). The access of the fill jobs made while
// its scope (a test context) lives.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/FillNodeAccess.h"
#include "data/VelmoraCommands.h"
#include "support/ContextScope.h"

namespace velmora {
class BinaryFiller;
}

namespace velmora::test {

class FillTestAccess : public FillNodeAccess {
public:
  struct Report {
    std::wstring port;
    uint32_t node = 0;
    int type = 0;
    int value = 0;
    std::wstring text;
    bool operator==(const Report&) const = default;
  };
  struct Sent {
    std::wstring port;
    uint32_t node = 0;
    VelmoraCommands commands;
  };

  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) override;
  std::map<std::wstring, std::wstring> GetSerialPortList() override;
  bool ConnectionFind(const std::wstring& port) override;
  DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) override;
  std::shared_ptr<TransformSample> GetTransformer(const std::wstring& port) override;
  bool SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                   uint32_t node) override;
  // Only recorded: the test's send hook answers in place of a connection.
  void AddListener(const std::wstring& port,
                   const std::shared_ptr<StreamListener>& listener) override;

  // What the test sets (before the job starts, or under its own care).
  void SetPorts(std::map<std::wstring, std::wstring> ports);
  void SetConnected(std::set<std::wstring> ports);
  void SetDeviceInfo(const std::wstring& port, uint32_t node, const DeviceInfo& info);
  void SetTransformer(const std::wstring& port, std::shared_ptr<TransformSample> transformer);
  // Runs on the asking thread at every GetDeviceInfo, before the answer.
  void OnGetDeviceInfo(std::function<void(const std::wstring&, uint32_t)> hook);
  // Runs on the sending thread at every SendCommand, after it is recorded.
  void OnSend(std::function<void(const Sent&)> hook);
  // Runs on the reporting thread at every ProgressUpdate, after it is
  // recorded.
  void OnReport(std::function<void(const Report&)> hook);

  // A node's answers to one command, as the decoder hands them on.
  using Answerer = std::function<std::vector<VelmoraCommands>(const VelmoraCommands&)>;
  // Sets the send hook to answer each command with what `answer` gives,
  // handed to `job` as its node's logging answers on the sending thread, so
  // they are queued before the job starts waiting. An empty `answer` leaves
  // the commands unanswered, as a silent node does.
  void AnswerInto(BinaryFiller& job, Answerer answer);

  std::vector<Report> Reports() const;
  // The texts of the reports of one type (all types for -1), in order.
  std::vector<std::wstring> Texts(int type = -1) const;
  // The texts of one node's reports, in order.
  std::vector<std::wstring> NodeTexts(uint32_t node) const;
  std::vector<Sent> SentCommands() const;
  // The ports a listener was added to, in order (with repeats).
  std::vector<std::wstring> Subscriptions() const;
  // Forgets the reports, commands and subscriptions so far (between the
  // cases of a table).
  void Clear();
  // Waits until a report with this text came (true) or the time passed.
  bool WaitForText(const std::wstring& text,
                   std::chrono::milliseconds timeout = std::chrono::minutes(1)) const;
  // Waits until `n` reports with this text came (true) or the time passed.
  bool WaitForCount(const std::wstring& text, size_t n,
                    std::chrono::milliseconds timeout = std::chrono::minutes(1)) const;
  // Waits for the job's last report ("Finished." or "Aborted.").
  bool WaitForEnd() const;

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Report> reports_;
  std::vector<Sent> sent_;
  std::vector<std::wstring> subscriptions_;
  std::map<std::wstring, std::wstring> ports_;
  std::set<std::wstring> connected_;
  std::map<std::pair<std::wstring, uint32_t>, DeviceInfo> infos_;
  std::map<std::wstring, std::shared_ptr<TransformSample>> transformers_;
  std::function<void(const std::wstring&, uint32_t)> onGetDeviceInfo_;
  std::function<void(const Sent&)> onSend_;
  std::function<void(const Report&)> onReport_;
};

// A context whose fill access is `access` (empty: the neutral one) for the
// scope's life; then the one of the scopes made before it again.
class FillAccessScope : public ContextScope {
public:
  explicit FillAccessScope(std::shared_ptr<FillNodeAccess> access)
      : ContextScope(
            {[access] { FillNodeAccess::Set(access); }, [] { FillNodeAccess::Set(nullptr); }}) {}
};

}  // namespace velmora::test
