// The library event bridge with its poster and target in the test's hands:
// what each library callback posts, in what order, and what the posted calls
// hand to the target when they run.

#include "wx/GuiListener.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/GPSsample.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "wx/GuiListenerTarget.h"

namespace velmora::gui_listener_test {

// Writes each handler call as one line of text.
class TargetRecorder : public GuiListenerTarget {
public:
  // One line per handler call, in the order of the calls. Tests compare the whole vector, so a
  // missing, extra or reordered call fails.
  std::vector<std::string> calls;

  // The flag is streamed as 0 or 1, which is the form the expected lines use.
  void ClearPortNodes(const std::wstring& port, bool keepGateway) override {
    Add("ClearPortNodes", port) << " keep=" << keepGateway;
  }
  // The blank after the state is written even for an empty message, so such a line ends in a
  // space, as in "StatusUpdate /dev/ttyACM0 open ".
  void StatusUpdate(const std::wstring& port, bool open, const std::wstring& message) override {
    Add("StatusUpdate", port) << (open ? " open " : " closed ") << Narrow(message);
  }
  void PortMessage(const std::wstring& port, const std::wstring& message) override {
    Add("PortMessage", port) << " " << Narrow(message);
  }
  void UpdateNodeList(const std::wstring& port, uint32_t node, bool removed, bool force) override {
    Add("UpdateNodeList", port) << " " << node << " removed=" << removed << " force=" << force;
  }
  // The sampling rate tells one configuration from another in the expected lines. The pointer is
  // used without a check, so the bridge has to hand over a real configuration.
  void ReceivedConfig(const std::wstring& port, uint32_t node,
                      std::shared_ptr<VelmoraConfig> config) override {
    Add("ReceivedConfig", port) << " " << node
                                << " freq=" << config->GetGlobalSamplingConfig().freq;
  }
  void ReceivedCommand(const std::wstring& port, uint32_t node,
                       std::shared_ptr<VelmoraCommands> commands) override {
    Add("ReceivedCommand", port) << " " << node << " " << Narrow(commands->ToString());
  }
  void SyncRTC(const std::wstring& port, uint32_t node, uint32_t seconds) override {
    Add("SyncRTC", port) << " " << node << " " << seconds;
  }
  // The sequence number is enough to show which sample arrived; the position data is not recorded.
  void HandleGpsSample(const std::wstring& port, uint32_t node, const Sample& sample) override {
    Add("HandleGpsSample", port) << " " << node << " seq=" << sample.seqNr;
  }
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) override {
    Add("ProgressUpdate", port) << " " << node << " type=" << static_cast<int>(type)
                                << " value=" << value << " " << Narrow(text);
  }
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse>) override {
    Add("ReceivedServiceResponse", port) << " " << node;
  }

private:
  // Turns each wide character into one char, which keeps the text intact only for ASCII. Port
  // names and messages in these tests have to stay within it.
  static std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }
  // Streams a handler's name, port and the rest of its line; the line is
  // recorded when the returned stream goes.
  struct Line {
    // Points into the recorder, so a Line must not outlive it. As a temporary in a handler, it is
    // gone at the end of the statement.
    std::vector<std::string>* calls;
    // Held by shared_ptr so that copies of a Line write into the same text and its use count tells
    // how many copies remain.
    std::shared_ptr<std::ostringstream> text = std::make_shared<std::ostringstream>();
    // Only the last Line holding the text records it. If returning from Add makes a copy, the
    // local Line goes while the count is 2 and adds nothing; the caller's copy later sees 1 and
    // adds the finished line.
    ~Line() {
      if (text.use_count() == 1) calls->push_back(text->str());
    }
    // Can be const because only the stream behind the pointer changes. Returning a reference keeps
    // the whole chain on one Line, so the text is complete before the destructor runs.
    template <class T>
    const Line& operator<<(const T& value) const {
      *text << value;
      return *this;
    }
  };
  // Writes the start shared by all lines, name and port, and leaves the rest to the caller. A
  // handler that streams nothing more would still record this much.
  Line Add(const char* name, const std::wstring& port) {
    Line line{&calls};
    line << name << " " << Narrow(port);
    return line;
  }
};

// The GUI thread's queue, run when the test says.
struct Queue {
  std::deque<std::function<void()>> calls;
  // Counts everything ever posted and is not lowered by RunAll, so a test can still tell after
  // running the queue whether a late callback posted something.
  size_t posted = 0;
  // Takes each call off the queue before running it, so a call that posts another one does not
  // disturb the entry in use. Calls added that way run in the same pass, as the loop goes on until
  // the queue is empty.
  void RunAll() {
    while (!calls.empty()) {
      auto call = std::move(calls.front());
      calls.pop_front();
      call();
    }
  }
};

// A listener wired to a queue and a recorder. The listener comes last because its poster uses the
// queue and it holds a pointer to the target; members are destroyed in reverse, so both outlive it
// here. The poster captures this, so a Bridge must stay where it was built.
struct Bridge {
  Queue queue;
  TargetRecorder target;
  std::shared_ptr<GuiListener> listener =
      std::make_shared<GuiListener>(&target, [this](std::function<void()> call) {
        ++queue.posted;
        queue.calls.push_back(std::move(call));
      });
};

// Builds one configuration per rate, in the given order. Each gets a sampling object of its own,
// so that no two entries depend on the same one.
std::shared_ptr<std::vector<VelmoraConfig>> Configs(std::vector<uint16_t> rates) {
  auto out = std::make_shared<std::vector<VelmoraConfig>>();
  for (uint16_t rate : rates) {
    VelmoraConfig config;
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = rate;
    config.AddConfig(global);
    out->push_back(config);
  }
  return out;
}

// The clock value carries the sequence number: sample 2 gets 1700000002, which lets a SyncRTC line
// be matched to its sample. For GNSS an empty GPSsample will do, as only its presence matters
// here.
Sample Timed(uint32_t seqNr, bool clock, bool gnss) {
  Sample sample;
  sample.seqNr = seqNr;
  if (clock) sample.SetRtc(1'700'000'000 + seqNr);
  if (gnss) sample.gps = std::make_shared<GPSsample>();
  return sample;
}

using Step = std::function<void(Bridge&)>;
// Steps capture their arguments by value, because they are built with the table and run later,
// against a Bridge that does not exist yet.
Step Status(const std::wstring& port, bool open) {
  return [=](Bridge& b) { b.listener->StatusUpdate(port, open, open ? L"up" : L"down"); };
}
// A further report of an open port, with the library's text.
Step Said(const std::wstring& port, const std::wstring& text) {
  return [=](Bridge& b) { b.listener->StatusUpdate(port, true, text); };
}
// Passes no commands, and by default no configurations and an empty sample list, so plain traffic
// from an open port posts just the node list update. The sample vector is made anew on each run of
// the step.
Step Traffic(const std::wstring& port, uint32_t node,
             std::shared_ptr<std::vector<VelmoraConfig>> configs = nullptr,
             std::vector<Sample> samples = {}) {
  return [=](Bridge& b) {
    b.listener->Received(port, node, configs, nullptr,
                         std::make_shared<std::vector<Sample>>(samples));
  };
}
Step Progress(const std::wstring& port) {
  return [=](Bridge& b) {
    b.listener->ProgressUpdate(port, 4, ProgressUpdateType::FlashDownload, 40, L"A.BIN:Busy.:");
  };
}
// Without a response the listener receives a null pointer, the case that must post nothing.
Step Service(const std::wstring& port, bool withResponse) {
  return [=](Bridge& b) {
    b.listener->ReceivedServiceResponse(
        port, 4, withResponse ? std::make_shared<ServiceResponseGetVersion>() : nullptr);
  };
}
Step RunQueued() {
  return [](Bridge& b) { b.queue.RunAll(); };
}
// Stands for the window closing. Afterwards queued calls reach no handler and the list of open
// ports stays as it was, even when a closed report follows.
Step Detach() {
  return [](Bridge& b) { b.listener->DetachFrame(); };
}

// Each row runs its steps on a new Bridge, then compares three results. Posted calls and recorded
// lines are counted apart, since one call can make two lines: in the clock and GNSS row, the
// status, the node list and three samples make 5 posts but 6 lines.
TEST(GuiListener, WhatEachCallbackPostsAndWhatReachesTheWindow) {
  const std::wstring p = L"/dev/ttyUSB0";
  const std::wstring q = L"/dev/ttyUSB1";
  const struct {
    const char* name;
    std::vector<Step> steps;
    size_t posted;
    // Stays empty in a row that never runs the queue, as in the one that closes and reopens a
    // port: four calls are posted and none reaches the target.
    std::vector<std::string> calls;
    // Read from the listener itself. The list changes during the callback, not when the posted
    // call runs, and keeps the order of opening.
    std::vector<std::wstring> openPorts;
  } cases[] = {
      {"a second open report is dropped",
       {Status(p, true), Said(p, L"opened"), Said(p, L""), RunQueued()},
       1,
       {"StatusUpdate /dev/ttyUSB0 open up"},
       {p}},
      {"a further report of an open port with its own text is that text alone",
       {Status(p, true), Said(p, L"Logging to file stopped: disk full"), Traffic(p, 3),
        RunQueued()},
       3,
       {"StatusUpdate /dev/ttyUSB0 open up",
        "PortMessage /dev/ttyUSB0 Logging to file stopped: disk full",
        "UpdateNodeList /dev/ttyUSB0 3 removed=0 force=0"},
       {p}},
      {"a closed report for an unknown port forgets its nodes and reports it",
       {Status(q, false), RunQueued()},
       1,
       {"ClearPortNodes /dev/ttyUSB1 keep=0", "StatusUpdate /dev/ttyUSB1 closed down"},
       {}},
      {"a port that closes and opens again goes to the end",
       {Status(p, true), Status(q, true), Status(p, false), Status(p, true)},
       4,
       {},
       {q, p}},
      {"port names compare exactly: another case is another port",
       {Status(L"/dev/ttyusb0", true), Traffic(p, 3), RunQueued()},
       1,
       {"StatusUpdate /dev/ttyusb0 open up"},
       {L"/dev/ttyusb0"}},
      {"traffic before the open report is dropped, node list included",
       {Traffic(p, 3, Configs({10})), Status(p, true), Traffic(p, 3), RunQueued()},
       2,
       {"StatusUpdate /dev/ttyUSB0 open up", "UpdateNodeList /dev/ttyUSB0 3 removed=0 force=0"},
       {p}},
      {"traffic after the closed report is dropped",
       {Status(p, true), Status(p, false), Traffic(p, 3, Configs({10})), RunQueued()},
       2,
       {"StatusUpdate /dev/ttyUSB0 open up", "ClearPortNodes /dev/ttyUSB0 keep=0",
        "StatusUpdate /dev/ttyUSB0 closed down"},
       {}},
      {"three configurations: the node list, then each in order",
       {Status(p, true), Traffic(p, 7, Configs({10, 20, 30})), RunQueued()},
       5,
       {"StatusUpdate /dev/ttyUSB0 open up", "UpdateNodeList /dev/ttyUSB0 7 removed=0 force=0",
        "ReceivedConfig /dev/ttyUSB0 7 freq=10", "ReceivedConfig /dev/ttyUSB0 7 freq=20",
        "ReceivedConfig /dev/ttyUSB0 7 freq=30"},
       {p}},
      {"a sample with clock and GNSS is one call, the clock first; plain samples stay",
       {Status(p, true),
        Traffic(p, 7, nullptr,
                {Timed(1, false, false), Timed(2, true, true), Timed(3, false, true),
                 Timed(4, true, false)}),
        RunQueued()},
       5,
       {"StatusUpdate /dev/ttyUSB0 open up", "UpdateNodeList /dev/ttyUSB0 7 removed=0 force=0",
        "SyncRTC /dev/ttyUSB0 7 1700000002", "HandleGpsSample /dev/ttyUSB0 7 seq=2",
        "HandleGpsSample /dev/ttyUSB0 7 seq=3", "SyncRTC /dev/ttyUSB0 7 1700000004"},
       {p}},
      {"progress and service responses cross for a port that is not open",
       {Progress(q), Service(q, true), RunQueued()},
       2,
       {"ProgressUpdate /dev/ttyUSB1 4 type=0 value=40 A.BIN:Busy.:",
        "ReceivedServiceResponse /dev/ttyUSB1 4"},
       {}},
      {"an empty port name or an empty response crosses nowhere",
       {Status(L"", true), Traffic(L"", 1), Progress(L""), Service(L"", true), Service(q, false),
        RunQueued()},
       0,
       {},
       {}},
      {"calls queued before the window closes do nothing; later callbacks post nothing",
       {Status(p, true), Progress(p), Detach(), RunQueued(), Status(q, true), Traffic(p, 3),
        Progress(p), Service(p, true), Status(p, false), RunQueued()},
       2,
       {},
       {p}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bridge bridge;
    for (const auto& step : c.steps) step(bridge);
    EXPECT_EQ(bridge.queue.posted, c.posted);
    EXPECT_EQ(bridge.target.calls, c.calls);
    EXPECT_EQ(bridge.listener->OpenPorts(), c.openPorts);
  }
}

// Received gets shared vectors, and the posted calls run only after these have changed. The three
// are changed in different ways: configurations overwritten, commands cleared, a sample edited in
// place.
TEST(GuiListener, PostedItemsAreCopiesOfWhatTheLibraryLent) {
  const std::wstring p = L"/dev/ttyACM0";
  Bridge bridge;
  bridge.listener->StatusUpdate(p, true, L"");
  auto configs = Configs({50});
  auto commands = std::make_shared<std::vector<VelmoraCommands>>(
      std::vector<VelmoraCommands>{VelmoraCommands(L"VelmoraCommands --group=4 --type=257")});
  auto samples = std::make_shared<std::vector<Sample>>(std::vector<Sample>{Timed(9, true, false)});
  // Taken before the vector is cleared below, as the expected line needs the command's original
  // text.
  const std::wstring commandText = (*commands)[0].ToString();
  bridge.listener->Received(p, 2, configs, commands, samples);
  // The library reuses its vectors once the callback returns.
  *configs = *Configs({60});
  commands->clear();
  // A posted call that still looked at this sample would not report 1700000009.
  samples->front().rtc = 0;
  bridge.queue.RunAll();
  // Also fixes the order within one Received call: node list, configurations, commands, samples.
  // The first open report crosses even with an empty text, unlike a repeated one.
  const std::vector<std::string> expected = {
      "StatusUpdate /dev/ttyACM0 open ",
      "UpdateNodeList /dev/ttyACM0 2 removed=0 force=0",
      "ReceivedConfig /dev/ttyACM0 2 freq=50",
      "ReceivedCommand /dev/ttyACM0 2 " + std::string(commandText.begin(), commandText.end()),
      "SyncRTC /dev/ttyACM0 2 1700000009",
  };
  EXPECT_EQ(bridge.target.calls, expected);
}

}  // namespace velmora::gui_listener_test
