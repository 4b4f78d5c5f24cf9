// A node connection's hand-over to the "Listen" thread: the messages of a
// read and the connection's other listener work reach the listeners in the
// order they were queued, a lone message goes at once, messages that come
// during a run keep their place among other sources' work, and the pooled
// messages are reused only once no listener holds them; also with messages, status reports and
// listener changes coming from several threads at once.

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "io/AsyncThread.h"
#include "io/DecodedMessage.h"
#include "io/ExternalConnHandler.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/SerialHeader.h"
#include "io/logger/VmlogWriter.h"
#include "support/ConnectionInput.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace listen_hand_over_test {

using Bytes = std::vector<uint8_t>;
using test::RecordingListener;
using Kind = RecordingListener::Kind;

constexpr uint32_t kNode = 5;
constexpr uint32_t kFirstSn = 81;
constexpr uint32_t kStep = 40;

Bytes payloadOf(uint32_t sn) {
  return test::sampleMessage(test::motionChannels(),
                             {test::motionSample(static_cast<int>(sn % 1000), 3850)});
}

Bytes frameOf(uint32_t sn) {
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false);
  (*headers)[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
  (*headers)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return SerialHeader::Create(headers, payloadOf(sn), 0, 4);
}

// The frames of messages first, first + 1, ... (sequence numbers kStep
// apart) as one read.
Bytes readOf(uint32_t first, uint32_t count) {
  Bytes bytes;
  for (uint32_t i = 0; i < count; ++i) {
    const Bytes f = frameOf(kFirstSn + (first + i) * kStep);
    bytes.insert(bytes.end(), f.begin(), f.end());
  }
  return bytes;
}

// What listeners saw, as one line per call: "decoded <sn>", "record <sn>"
// (when the record is the native log's record of that message, else
// "record ?"), "status <text>"; one journal for several listeners.
class Journal {
public:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class JournalListener : public StreamListener {
public:
  JournalListener(std::shared_ptr<Journal> j, std::string p) : journal(std::move(j)), prefix(p) {}
  void StatusUpdate(const std::wstring&, bool, const std::wstring& message) const override {
    journal->Add(prefix + "status " + std::string(message.begin(), message.end()));
  }
  // A message's record comes right after its decoded vectors: it is checked
  // against the native log's record of that message.
  void Received(const std::wstring&, const std::vector<uint8_t>& record) const override {
    const bool same =
        record == VmlogWriter::CreateMessageRecord(kNode, lastSn, false, payloadOf(lastSn));
    journal->Add(prefix + "record " + (same ? std::to_string(lastSn) : std::string("?")));
  }
  void Received(const std::wstring&, uint32_t, std::shared_ptr<std::vector<VelmoraConfig>>,
                std::shared_ptr<std::vector<VelmoraCommands>>,
                std::shared_ptr<std::vector<Sample>> samples) const override {
    lastSn = samples->empty() ? 0 : samples->front().seqNr;
    journal->Add(prefix + "decoded " + std::to_string(lastSn));
  }

protected:
  void note(const std::string& line) const { journal->Add(prefix + line); }

private:
  std::shared_ptr<Journal> journal;
  std::string prefix;
  mutable uint32_t lastSn = 0;  // "Listen" only
};

std::vector<std::string> messageLines(uint32_t first, uint32_t count, const std::string& p = "") {
  std::vector<std::string> lines;
  for (uint32_t i = first; i < first + count; ++i) {
    const std::string sn = std::to_string(kFirstSn + i * kStep);
    lines.push_back(p + "decoded " + sn);
    lines.push_back(p + "record " + sn);
  }
  return lines;
}

// A connection of an external pipe whose first connect never comes, its
// node's samples decodable.
std::shared_ptr<QDPConnection> makeConnection(const std::wstring& name) {
  auto c = test::MakeInputLink(name, std::make_shared<test::DroppingWriter>());
  c->getTransformer()->setVersion(kNode, test::versionReply(ServiceHardwareTypeID::TarsynMini));
  c->getTransformer()->addConfig(kNode, test::motionNodeConfig(200));
  return c;
}

// Holds "Listen" from the call it is waited in until released; released
// when it goes, so a failed assertion never leaves "Listen" held.
class ListenHold {
public:
  ~ListenHold() { Release(); }
  // On "Listen".
  void Wait() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      entered_ = true;
    }
    changed_.notify_all();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return released_; });
  }
  // False when "Listen" did not get there in time (a watchdog).
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return entered_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

class ListenHandOverTest : public ::testing::Test {
protected:
  ListenHandOverTest() {
    link = makeConnection(L"hand-over");
    reader = link->LinkAs<ExternalConnHandler>()->GetReader();
    link->AddListener(listener);
  }
  ~ListenHandOverTest() override {
    if (link) link->Close(false, false);
  }

  // Adds a listener that holds "Listen" inside the first decoded message's
  // pass until `hold` is released.
  void holdInFirstDecodedPass(ListenHold& hold) {
    auto holding = std::make_shared<RecordingListener>();
    auto first = std::make_shared<std::atomic<bool>>(true);
    holding->OnEvent([&hold, first](const RecordingListener::Event& e) {
      if (e.kind == Kind::Decoded && first->exchange(false)) hold.Wait();
    });
    link->AddListener(holding);
  }

  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture log{0};
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<JournalListener> listener = std::make_shared<JournalListener>(journal, "");
  std::shared_ptr<QDPConnection> link;
  std::shared_ptr<ExternalConnReader> reader;
};

// Shutdown with a run still waiting on a stopped "Listen": dropping the run
// drops the work queued for it, which holds the connection too, so the
// connection goes with the loops instead of outliving them in a cycle; and
// none of that work runs.
TEST_F(ListenHandOverTest, WorkQueuedForARunThatNeverRunsGoesWithTheLoopsAtShutdown) {
  ListenHold hold;
  boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Listen), [&hold] { hold.Wait(); });
  ASSERT_TRUE(hold.WaitEntered());
  reader->Read(readOf(0, 1));             // posts a run, behind the hold
  link->PostStatusUpdate(true, L"late");  // queued for that run
  AsyncThread::StopIOContext(AsyncThread::Listen);
  hold.Release();
  const std::weak_ptr<QDPConnection> weak = link;
  link->Close(false, false);
  link.reset();
  reader.reset();
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(journal->Lines().empty());
}

// Reads of one and of several frames, and status reports queued between
// them on the same thread: every listener call in the order queued.
TEST_F(ListenHandOverTest, ReadsAndOtherWorkReachTheListenersInTheOrderQueued) {
  reader->Read(readOf(0, 1));
  link->PostStatusUpdate(true, L"first");
  reader->Read(readOf(1, 3));
  link->PostStatusUpdate(false, L"second");
  reader->Read(readOf(4, 1));
  test::DrainIoThread(AsyncThread::Listen);

  std::vector<std::string> expected = messageLines(0, 1);
  expected.push_back("status first");
  for (const auto& l : messageLines(1, 3)) expected.push_back(l);
  expected.push_back("status second");
  for (const auto& l : messageLines(4, 1)) expected.push_back(l);
  EXPECT_EQ(journal->Lines(), expected);
}

// What the reading thread queues inside one read besides the read's
// messages (here a node's reprogramming answer between two data messages) keeps
// its place among them: the read's items reach the listeners in the order
// the reading thread queued them, in the read's one hand-over, whether
// "Listen" is idle or still busy with an earlier read's run.
TEST_F(ListenHandOverTest, OtherWorkQueuedInsideAReadKeepsItsPlaceAmongTheReadsMessages) {
  class ServiceJournal : public JournalListener {
  public:
    using JournalListener::JournalListener;
    void ReceivedServiceResponse(const std::wstring&, uint32_t node,
                                 std::shared_ptr<ServiceResponse>) const override {
      note("service " + std::to_string(node));
    }
  };
  link->RemoveListener(listener);
  link->AddListener(std::make_shared<ServiceJournal>(journal, ""));
  const auto mixedRead = [](uint32_t first) {
    Bytes bytes = readOf(first, 1);
    // A reprogramming answer: the receive road queues it for the listeners
    // as it reads it, with no request to match.
    HeaderMap headers;
    headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, false);
    headers[VelmoraProtocol::RRP] = std::make_shared<RemoteReprogrammingProtocolHeader>(
        RemoteReprogrammingProtocolHeader::RETURN);
    const Bytes answer = test::NodeFrame(headers, {1});
    bytes.insert(bytes.end(), answer.begin(), answer.end());
    const Bytes last = readOf(first + 1, 1);
    bytes.insert(bytes.end(), last.begin(), last.end());
    return bytes;
  };
  const auto expectedOf = [](uint32_t first) {
    std::vector<std::string> lines = messageLines(first, 1);
    lines.push_back("service " + std::to_string(kNode));
    for (const auto& l : messageLines(first + 1, 1)) lines.push_back(l);
    return lines;
  };

  // "Listen" idle.
  reader->Read(mixedRead(0));
  test::DrainIoThread(AsyncThread::Listen);
  EXPECT_EQ(journal->Lines(), expectedOf(0));

  // "Listen" busy with the run of an earlier read: the second read's items
  // join the queue behind it, still in their order.
  ListenHold hold;
  holdInFirstDecodedPass(hold);
  reader->Read(readOf(2, 1));
  ASSERT_TRUE(hold.WaitEntered());
  reader->Read(mixedRead(3));
  hold.Release();
  test::DrainIoThread(AsyncThread::Listen);
  std::vector<std::string> expected = expectedOf(0);
  for (const auto& l : messageLines(2, 1)) expected.push_back(l);
  for (const auto& l : expectedOf(3)) expected.push_back(l);
  EXPECT_EQ(journal->Lines(), expected);
}

// A message read while "Listen" is idle is handed over when its read ends:
// nothing waits for a later read or for more messages.
TEST_F(ListenHandOverTest, ALoneMessageGoesWhenItsReadEnds) {
  auto recording = std::make_shared<RecordingListener>();
  link->AddListener(recording);
  for (uint32_t i = 0; i < 3; ++i) {
    reader->Read(readOf(i, 1));
    ASSERT_TRUE(recording->WaitForCount(Kind::Bytes, i + 1)) << "message " << i;
  }
}

// Messages that come while a run of their source is in progress go in the
// source's next run, posted when the first of them came: work another
// source queued before them runs before them, and one wait for "Listen" to
// run what was queued before it finds them all delivered.
TEST_F(ListenHandOverTest, MessagesComingDuringARunKeepTheirPlaceOnListen) {
  auto other = makeConnection(L"hand-over-other");
  other->AddListener(std::make_shared<JournalListener>(journal, "other "));
  ListenHold hold;
  holdInFirstDecodedPass(hold);
  reader->Read(readOf(0, 1));
  ASSERT_TRUE(hold.WaitEntered());
  other->PostStatusUpdate(true, L"before");
  reader->Read(readOf(1, 2));
  reader->Read(readOf(3, 1));  // joins the run that is already waiting
  hold.Release();
  test::DrainIoThread(AsyncThread::Listen);

  std::vector<std::string> expected = messageLines(0, 1);
  expected.push_back("other status before");
  for (const auto& l : messageLines(1, 3)) expected.push_back(l);
  EXPECT_EQ(journal->Lines(), expected);
  other->Close(false, false);
}

// What one listener does with a message's decoded vectors before noting
// them: nothing more, throw, or leave the connection's listeners.
enum class OnDecoded { Note, Throw, Leave };

class DecodedActionListener : public JournalListener {
public:
  DecodedActionListener(std::shared_ptr<Journal> j, std::string p, OnDecoded a)
      : JournalListener(std::move(j), std::move(p)), action(a) {}
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override {
    JournalListener::Received(port, node, configs, commands, samples);
    if (action == OnDecoded::Throw) throw std::runtime_error("decoded refused");
    if (action == OnDecoded::Leave) {
      if (const auto c = connection.lock()) c->RemoveListener(self.lock());
    }
  }
  using JournalListener::Received;

  std::weak_ptr<QDPConnection> connection;
  std::weak_ptr<DecodedActionListener> self;

private:
  const OnDecoded action;
};

// A message reaches each listener as its decoded vectors, then its record.
// A listener throwing on the vectors still gets the record (and costs the
// others nothing); one that leaves on the vectors gets no record, nor the
// next message.
TEST_F(ListenHandOverTest, EachListenerGetsTheVectorsThenTheRecordUnlessItLeftOnTheVectors) {
  link->RemoveListener(listener);
  const struct {
    const char* prefix;
    OnDecoded action;
    std::vector<std::string> lines;  // of the first message, then the second
  } cases[] = {
      {"note ", OnDecoded::Note, {"decoded 81", "record 81", "decoded 121", "record 121"}},
      {"throw ", OnDecoded::Throw, {"decoded 81", "record 81", "decoded 121", "record 121"}},
      {"leave ", OnDecoded::Leave, {"decoded 81"}},
  };
  for (const auto& c : cases) {
    auto l = std::make_shared<DecodedActionListener>(journal, c.prefix, c.action);
    l->connection = link;
    l->self = l;
    link->AddListener(l);
  }
  reader->Read(readOf(0, 1));
  reader->Read(readOf(1, 1));
  test::DrainIoThread(AsyncThread::Listen);

  const std::vector<std::string> lines = journal->Lines();
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
      if (line.rfind(c.prefix, 0) == 0) seen.push_back(line.substr(std::string(c.prefix).size()));
    }
    EXPECT_EQ(seen, c.lines) << c.prefix;
  }
  const auto messages = log.Messages();
  EXPECT_EQ(
      std::count(messages.begin(), messages.end(), "QDPConnection:Received error=decoded refused"),
      2);
}

// A listener that keeps a message's samples keeps them as they were: the
// message's storage goes back to be reused only when nobody holds it, and
// the others' storage is reused.
TEST_F(ListenHandOverTest, AKeptMessageIsNotReused) {
  class Keeping : public StreamListener {
  public:
    void Received(const std::wstring&, uint32_t, std::shared_ptr<std::vector<VelmoraConfig>>,
                  std::shared_ptr<std::vector<VelmoraCommands>>,
                  std::shared_ptr<std::vector<Sample>> samples) const override {
      std::lock_guard<std::mutex> lock(mutex);
      if (!kept) {
        kept = samples;
        keptSn = samples->front().seqNr;
        keptX = samples->front().accelerometer.x;
      }
      storage.insert(samples.get());
      ++calls;
    }
    mutable std::mutex mutex;
    mutable std::shared_ptr<std::vector<Sample>> kept;
    mutable uint32_t keptSn = 0;
    mutable double keptX = 0;
    mutable std::set<const void*> storage;
    mutable size_t calls = 0;
  };
  auto keeping = std::make_shared<Keeping>();
  link->AddListener(keeping);
  constexpr uint32_t kMessages = 2 * DecodedMessagePool::kKept + 10;
  for (uint32_t i = 0; i < kMessages; ++i) {
    reader->Read(readOf(i, 1));
    // Now and then "Listen" catches up, so messages come back to be reused.
    if (i % 8 == 7) test::DrainIoThread(AsyncThread::Listen);
  }
  test::DrainIoThread(AsyncThread::Listen);
  std::lock_guard<std::mutex> lock(keeping->mutex);
  EXPECT_EQ(keeping->calls, kMessages);
  ASSERT_TRUE(keeping->kept);
  ASSERT_EQ(keeping->kept->size(), 1u);
  EXPECT_EQ(keeping->kept->front().seqNr, keeping->keptSn);
  EXPECT_EQ(keeping->kept->front().accelerometer.x, keeping->keptX);
  EXPECT_EQ(keeping->keptSn, kFirstSn);
  // Reused storage: far fewer distinct messages than messages.
  EXPECT_LT(keeping->storage.size(), kMessages / 4);
}

// The pool itself: a message comes back empty with its storage, at most
// kKept are kept, and one out when the pool's owner lets go still returns.
TEST(DecodedMessagePoolTest, MessagesComeBackEmptyWithTheirStorage) {
  auto pool = std::make_shared<DecodedMessagePool>();
  const DecodedMessage* first = nullptr;
  size_t capacity = 0;
  {
    auto m = pool->Take();
    first = m.get();
    m->node = 7;
    m->samples.resize(5);
    m->record.assign(100, 1);
    capacity = m->samples.capacity();
  }
  EXPECT_EQ(pool->Kept(), 1u);
  {
    auto m = pool->Take();
    EXPECT_EQ(m.get(), first);
    EXPECT_EQ(m->node, 0u);
    EXPECT_TRUE(m->samples.empty());
    EXPECT_TRUE(m->record.empty());
    EXPECT_EQ(m->samples.capacity(), capacity);
  }
  std::vector<std::shared_ptr<DecodedMessage>> out;
  for (size_t i = 0; i < DecodedMessagePool::kKept + 5; ++i) out.push_back(pool->Take());
  out.clear();
  EXPECT_EQ(pool->Kept(), DecodedMessagePool::kKept);
  auto survivor = pool->Take();
  std::weak_ptr<DecodedMessagePool> weak = pool;
  pool.reset();
  EXPECT_FALSE(weak.expired()) << "a message out holds its pool";
  survivor.reset();
  EXPECT_TRUE(weak.expired());
}

// The pool across threads: one thread takes and fills messages, as the
// receive road does, and hands each to one of three others, which read it
// and let go of it, as listeners on "Listen" and "Logging" do. Every
// message is taken empty, what the taker wrote is what the holders read, and
// the storage comes back to be taken again from whichever thread let go.
TEST(DecodedMessagePoolConcurrent, MessagesLetGoOnOtherThreadsComeBackToTheTaker) {
  constexpr size_t kHolders = 3;
  constexpr size_t kMessages = 20000;
  // Messages a holder has waiting at most: what is out at once stays well
  // below the pool's bound, so steady reuse needs almost no new storage.
  constexpr size_t kWaiting = 16;
  struct Holder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<DecodedMessage>> waiting;
    bool done = false;
    size_t misread = 0;
  };
  auto pool = std::make_shared<DecodedMessagePool>();
  std::vector<Holder> holders(kHolders);
  std::vector<std::thread> threads;
  for (Holder& h : holders) {
    threads.emplace_back([&h] {
      std::unique_lock<std::mutex> lock(h.mutex);
      for (;;) {
        h.changed.wait(lock, [&] { return h.done || !h.waiting.empty(); });
        if (h.waiting.empty()) return;
        std::vector<std::shared_ptr<DecodedMessage>> taken;
        taken.swap(h.waiting);
        h.changed.notify_all();
        lock.unlock();
        size_t misread = 0;
        for (auto& m : taken) {
          // The taker wrote node n with n % 5 + 1 samples and a record of n's low byte.
          if (m->samples.size() != m->node % 5 + 1 || m->record.size() != 1 ||
              m->record[0] != static_cast<uint8_t>(m->node)) {
            ++misread;
          }
          m.reset();  // let go here, on this thread
        }
        lock.lock();
        h.misread += misread;
      }
    });
  }
  size_t notEmpty = 0;
  std::set<const DecodedMessage*> storage;
  for (size_t i = 0; i < kMessages; ++i) {
    std::shared_ptr<DecodedMessage> m = pool->Take();
    if (m->node != 0 || !m->samples.empty() || !m->record.empty() || !m->configs.empty() ||
        !m->commands.empty()) {
      ++notEmpty;
    }
    storage.insert(m.get());
    m->node = static_cast<uint32_t>(i + 1);
    m->samples.resize(m->node % 5 + 1);
    m->record.assign(1, static_cast<uint8_t>(m->node));
    Holder& h = holders[i % kHolders];
    std::unique_lock<std::mutex> lock(h.mutex);
    h.changed.wait(lock, [&] { return h.waiting.size() < kWaiting; });
    h.waiting.push_back(std::move(m));
    h.changed.notify_all();
  }
  for (Holder& h : holders) {
    std::lock_guard<std::mutex> lock(h.mutex);
    h.done = true;
    h.changed.notify_all();
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(notEmpty, 0u);
  for (const Holder& h : holders) EXPECT_EQ(h.misread, 0u);
  EXPECT_LE(pool->Kept(), DecodedMessagePool::kKept);
  EXPECT_LT(storage.size(), 2 * DecodedMessagePool::kKept) << "storage let go elsewhere not reused";
  // Every message is back: the pool goes with its last owner.
  std::weak_ptr<DecodedMessagePool> weak = pool;
  pool.reset();
  EXPECT_TRUE(weak.expired());
}

// Several threads at once: the link's reads on one, status reports of two
// others, listeners added and removed on a fourth, and the connection let go
// while a run is still scheduled. Every message reaches the steady listener
// once, in read order; each thread's reports come in that thread's order.
TEST(ListenHandOverConcurrent, ReadsReportsAndListenerChangesFromSeveralThreads) {
  test::IoThreadsGuard threads;
  test::ManualClock clock;
  test::LogCapture quiet{-3};
  auto journal = std::make_shared<Journal>();
  auto link = makeConnection(L"hand-over-concurrent");
  const auto reader = link->LinkAs<ExternalConnHandler>()->GetReader();
  link->AddListener(std::make_shared<JournalListener>(journal, ""));

  constexpr uint32_t kReads = 150;
  constexpr int kReports = 100;
  std::latch start{4};
  std::thread readerThread([&] {
    start.arrive_and_wait();
    for (uint32_t i = 0; i < kReads; ++i) reader->Read(readOf(2 * i, 2));
  });
  std::vector<std::thread> reporters;
  for (const char* who : {"a", "b"}) {
    reporters.emplace_back([&, who] {
      start.arrive_and_wait();
      for (int i = 0; i < kReports; ++i) {
        link->PostStatusUpdate(true, std::wstring(who, who + 1) + std::to_wstring(i));
      }
    });
  }
  std::thread changer([&] {
    start.arrive_and_wait();
    for (int i = 0; i < 100; ++i) {
      auto passing = std::make_shared<RecordingListener>();
      link->AddListener(passing);
      link->RemoveListener(passing);
    }
  });
  readerThread.join();
  for (auto& t : reporters) t.join();
  changer.join();
  // Let go with work still queued: the scheduled runs hold the connection.
  link->PostStatusUpdate(true, L"last");
  const std::weak_ptr<QDPConnection> weak = link;
  link.reset();
  test::DrainIoThread(AsyncThread::Listen);

  std::vector<std::string> messages;
  std::map<char, std::vector<int>> reports;
  for (const std::string& line : journal->Lines()) {
    if (line.rfind("status ", 0) == 0) {
      const std::string text = line.substr(7);
      if (text != "last") reports[text[0]].push_back(std::stoi(text.substr(1)));
    } else {
      messages.push_back(line);
    }
  }
  EXPECT_EQ(messages, messageLines(0, 2 * kReads));
  for (const char who : {'a', 'b'}) {
    std::vector<int> expected;
    for (int i = 0; i < kReports; ++i) expected.push_back(i);
    EXPECT_EQ(reports[who], expected) << who;
  }
  const auto lines = journal->Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "status last");
  EXPECT_TRUE(weak.expired()) << "the runs let the connection go once they had run";
}

}  // namespace listen_hand_over_test
}  // namespace velmora
