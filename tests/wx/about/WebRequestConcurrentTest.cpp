// The update check's HTTPS request against a server on the loopback address
// that serves certificates of a test authority: the request's worker thread,
// the server's thread and the test's thread, which plays the GUI thread and
// runs the events the request posts.

#include "wx/about/WebRequest.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackHttpsServer.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace velmora::web_request_concurrent_test {

using State = WebRequest::State;

// The GUI thread's event queue: the request's worker posts, the test runs.
class EventQueue {
public:
  void Post(std::function<void()> call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    ready_.notify_one();
  }
  // Runs posted calls in order until `done` holds after one of them.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) RunOne(true);
  }
  // Runs what is queued now, waiting for nothing.
  void RunQueued() {
    while (RunOne(false)) {
    }
  }

private:
  bool RunOne(bool wait) {
    std::function<void()> call;
    {
      std::unique_lock lock(mutex_);
      if (wait) ready_.wait(lock, [this] { return !calls_.empty(); });
      if (calls_.empty()) return false;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
};

bool Finished(State state) { return state != State::Idle && state != State::Active; }

std::string Path(const std::string& prefix, const std::string& path) {
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
}

class WebRequestConcurrent : public ::testing::Test {
protected:
  WebRequestConcurrent()
      : authority_(dir_.Path(), "velmora-test-ca"),
        stranger_(dir_.Path(), "stranger-ca"),
        server_(authority_.Issue("loopback", "IP:127.0.0.1,DNS:localhost"), Route) {}

  // What the server answers: "/status/N", "/size/N" (N bytes with their
  // length), "/stream/N" (N bytes up to the end of the connection),
  // "/hop/N" (N redirects before "/status/200"), "/to-http", "/stall".
  static test::HttpsReply Route(const std::string& path) {
    if (const std::string n = Path("/status/", path); !n.empty())
      return test::HttpResponse(std::stoi(n), {}, "status " + n);
    if (const std::string n = Path("/size/", path); !n.empty())
      return test::HttpResponse(200, {}, std::string(std::stoul(n), 'a'));
    if (const std::string n = Path("/stream/", path); !n.empty())
      return test::HttpResponse(200, {}, std::string(std::stoul(n), 'b'), false);
    if (const std::string n = Path("/hop/", path); !n.empty()) {
      const int left = std::stoi(n);
      const std::string next = left == 0 ? "/status/200" : "/hop/" + std::to_string(left - 1);
      return test::HttpResponse(302, {"Location: " + next}, "");
    }
    if (path == "/to-http") return test::HttpResponse(302, {"Location: http://127.0.0.1/"}, "");
    if (path == "/document")
      return test::HttpResponse(
          200, {"Content-Type: application/json"},
          "{\"software\":[{\"name\":\"VelmoraStudio\",\"version\":\"3.8.0\"}]}");
    if (path == "/stall") return {"", true};
    return test::HttpResponse(404, {}, "");
  }

  std::unique_ptr<WebRequest> Make(const std::string& url, std::string caFile) {
    return std::make_unique<WebRequest>(
        url, [this](std::function<void()> call) { queue_.Post(std::move(call)); },
        [this](const WebRequest::Event& event) { events_.push_back(event); }, std::move(caFile));
  }
  std::unique_ptr<WebRequest> Make(const std::string& url) {
    return Make(url, authority_.CertificateFile().string());
  }

  // Runs one request to its end; the events it delivered.
  std::vector<WebRequest::Event> Fetch(const std::string& url) {
    events_.clear();
    auto request = Make(url);
    request->Start();
    queue_.RunUntil([&] { return !events_.empty() && Finished(events_.back().state); });
    EXPECT_EQ(request->GetState(), events_.back().state);
    return events_;
  }

  test::Watchdog watchdog_{"WebRequestConcurrent"};
  test::TempDir dir_;
  test::TestAuthority authority_;
  test::TestAuthority stranger_;
  test::LoopbackHttpsServer server_;
  EventQueue queue_;
  std::vector<WebRequest::Event> events_;
};

TEST_F(WebRequestConcurrent, EndStates) {
  const std::string mib = std::to_string(WebRequest::kMostBodyBytes);
  const std::string mibAndOne = std::to_string(WebRequest::kMostBodyBytes + 1);
  const struct {
    std::string path;
    State state;
    long status;
    size_t bodySize;
  } cases[] = {
      {"/status/200", State::Completed, 200, 10},
      {"/status/204", State::Completed, 204, 0},
      {"/status/404", State::Failed, 404, 10},
      {"/status/500", State::Failed, 500, 10},
      {"/status/401", State::Unauthorized, 401, 0},
      {"/status/407", State::Unauthorized, 407, 0},
      // At most five redirects, each to https.
      {"/hop/4", State::Completed, 200, 10},
      {"/hop/5", State::Failed, 302, 0},
      {"/to-http", State::Failed, 302, 0},
      // A body of 1 MiB, announced or not, and one byte more.
      {"/size/" + mib, State::Completed, 200, WebRequest::kMostBodyBytes},
      {"/stream/" + mib, State::Completed, 200, WebRequest::kMostBodyBytes},
      {"/size/" + mibAndOne, State::Failed, 200, 0},
      {"/stream/" + mibAndOne, State::Failed, 200, 0},
  };
  for (const auto& c : cases) {
    const auto events = Fetch(server_.Address(c.path));
    ASSERT_EQ(events.size(), 2u) << c.path;
    EXPECT_EQ(events[0].state, State::Active) << c.path;
    EXPECT_EQ(events[1].state, c.state) << c.path << ": " << events[1].error;
    EXPECT_EQ(events[1].status, c.status) << c.path;
    EXPECT_EQ(events[1].body.size(), c.bodySize) << c.path;
    if (c.state == State::Failed) {
      EXPECT_FALSE(events[1].error.empty()) << c.path;
    }
  }
  const auto document = Fetch(server_.Address("/document"));
  EXPECT_EQ(document.back().body,
            "{\"software\":[{\"name\":\"VelmoraStudio\",\"version\":\"3.8.0\"}]}");
  // The redirect to http was never followed.
  for (const std::string& path : server_.Paths()) EXPECT_NE(path, "/") << path;
}

TEST_F(WebRequestConcurrent, RefusedPeersAndAddresses) {
  const size_t requestsBefore = server_.Paths().size();
  // A certificate of an authority the client does not trust.
  {
    events_.clear();
    auto request = Make(server_.Address("/status/200"), stranger_.CertificateFile().string());
    request->Start();
    queue_.RunUntil([&] { return !events_.empty() && Finished(events_.back().state); });
    EXPECT_EQ(events_.back().state, State::Failed);
    EXPECT_NE(events_.back().error.find("certificate"), std::string::npos) << events_.back().error;
  }
  // A trusted certificate for another host name.
  {
    test::LoopbackHttpsServer elsewhere(authority_.Issue("elsewhere", "DNS:elsewhere.test"), Route);
    const auto events = Fetch(elsewhere.Address("/status/200"));
    EXPECT_EQ(events.back().state, State::Failed);
    EXPECT_TRUE(elsewhere.Paths().empty());
  }
  // Plain http is never spoken.
  {
    const auto events = Fetch("http://127.0.0.1:" + std::to_string(server_.Port()) + "/status/200");
    EXPECT_EQ(events.back().state, State::Failed);
    EXPECT_FALSE(events.back().error.empty());
  }
  EXPECT_EQ(server_.Paths().size(), requestsBefore);
}

TEST_F(WebRequestConcurrent, StalledReplyCancelled) {
  events_.clear();
  auto request = Make(server_.Address("/stall"));
  request->Start();
  ASSERT_TRUE(server_.WaitForStalls(1));
  request->Cancel();
  queue_.RunUntil([&] { return !events_.empty() && Finished(events_.back().state); });
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].state, State::Active);
  EXPECT_EQ(events_[1].state, State::Cancelled);
  EXPECT_EQ(request->GetState(), State::Cancelled);
  EXPECT_TRUE(server_.WaitForStallsClosed(1));
  // Cancelling what has ended changes nothing.
  request->Cancel();
  queue_.RunQueued();
  EXPECT_EQ(events_.size(), 2u);
}

// The owner goes while the reply stalls: the destructor cancels and joins
// the worker without running the event queue, and none of the events still
// queued reaches the handler.
TEST_F(WebRequestConcurrent, DestroyedWhilePending) {
  events_.clear();
  auto request = Make(server_.Address("/stall"));
  request->Start();
  ASSERT_TRUE(server_.WaitForStalls(1));
  request.reset();
  EXPECT_TRUE(server_.WaitForStallsClosed(1));
  queue_.RunQueued();
  EXPECT_TRUE(events_.empty());

  // Never started: nothing to join, nothing posted.
  Make(server_.Address("/status/200")).reset();
  queue_.RunQueued();
  EXPECT_TRUE(events_.empty());
}

// The handler drops the request on its end, as the About window does.
TEST_F(WebRequestConcurrent, HandlerDropsTheRequest) {
  std::unique_ptr<WebRequest> request;
  std::optional<State> ended;
  request = std::make_unique<WebRequest>(
      server_.Address("/status/200"),
      [this](std::function<void()> call) { queue_.Post(std::move(call)); },
      [&](const WebRequest::Event& event) {
        if (!Finished(event.state)) return;
        ended = event.state;
        request.reset();
      },
      authority_.CertificateFile().string());
  request->Start();
  queue_.RunUntil([&] { return ended.has_value(); });
  EXPECT_EQ(*ended, State::Completed);
  EXPECT_EQ(request, nullptr);
}

}  // namespace velmora::web_request_concurrent_test
