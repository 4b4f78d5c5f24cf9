// The facade's source lookups racing conversions that end by themselves: a
// conversion unregisters itself when it ends, at any moment of a lookup, and
// no lookup may leave a converter registered in its place (the file's next
// conversion would find the name taken). Real conversion workers, real
// lookup threads.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "data/BinaryConverter.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/ConvertFileSettings.h"
#include "dll/LogColumnsSource.h"
#include "dll/Velmora.h"
#include "io/logger/VmlogWriter.h"
#include "support/LogCapture.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace facade_lookup_concurrent_test {

using test::RecordingListener;
using Kind = RecordingListener::Kind;

constexpr uint32_t kNode = 1;

size_t Finished(const RecordingListener::Events& events, const std::wstring& port) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
    return e.kind == Kind::Progress && e.port == port && e.text == L"Finished.";
  }));
}

class FacadeLookupConcurrent : public ::testing::Test {
protected:
  void SetUp() override { ConnectionAddListener(progress, L""); }
  void TearDown() override {
    ConnectionRemoveListener(progress, L"");
    BinaryConverter::RemoveAll();
  }

  // A native log of one node: its configuration, then sample messages.
  std::wstring NodeLog(const std::string& name) {
    VelmoraConfig config = test::SimulatedGateway::DefaultConfig();
    std::vector<uint8_t> bytes = {'V', 'M', 'L', 'O', 'G'};
    const auto add = [&bytes](const std::vector<uint8_t>& r) {
      bytes.insert(bytes.end(), r.begin(), r.end());
    };
    add(VmlogWriter::CreateConfigRecord(kNode, config, false));
    for (uint32_t sn = 1; sn <= 20; ++sn) {
      add(VmlogWriter::CreateMessageRecord(kNode, sn, false,
                                           test::SimulatedGateway::SamplePayload(sn, 4)));
    }
    const std::wstring path = dir.File(name);
    test::WriteFileBytes(path, bytes);
    return path;
  }
  ConvertFileSettings Settings(const std::string& output) {
    ConvertFileSettings s;
    s.validateFileSettings.validateHeader = true;
    s.logWriterSettings.fileSettings = LogWriterFileSettings(
        true, dir.File(output), ExistBehaviour::Overwrite, L"", LogFileType::ByName);
    return s;
  }

  test::LogCapture quiet{-3};
  test::TempDir dir;
  std::shared_ptr<RecordingListener> progress = std::make_shared<RecordingListener>();
};

TEST_F(FacadeLookupConcurrent, ConversionsThatEndLeaveNoConverterBehind) {
  const std::wstring input = NodeLog("in.vmlog");
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> lookups{0};
  const auto lookup = LogColumnsSource::GetDefault();
  ASSERT_TRUE(lookup);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        // Every node function, and the writers' lookup, by the file's name.
        GetNodeIDs(input);
        GetConfiguration(input, kNode);
        GetSamplingFrequency(input, kNode, ConfigType::GlobalSamplingConfig, 0, -1);
        GetDeviceInfo(input, kNode);
        ClearNodeIDs(input, {}, true);
        lookup->ConvertFileIsActive(input);
        lookups.fetch_add(1);
      }
    });
  }

  constexpr size_t kConversions = 30;
  for (size_t i = 0; i < kConversions; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(BinaryConverter::Find(input)) << "a converter was left registered";
    std::wstring output;
    ASSERT_TRUE(
        BinaryConverter::GetConverter(input)->StartConvertFile(input, Settings("out.csv"), output));
    ASSERT_TRUE(progress->WaitFor(
        [&](const RecordingListener::Events& events) { return Finished(events, input) == i + 1; }));
  }
  // A teardown while the lookups go on: they find nothing meanwhile and
  // never wait for it.
  std::wstring output;
  ASSERT_TRUE(
      BinaryConverter::GetConverter(input)->StartConvertFile(input, Settings("last.csv"), output));
  BinaryConverter::RemoveAll();
  EXPECT_FALSE(BinaryConverter::Find(input));

  stop.store(true);
  for (auto& thread : threads) thread.join();
  EXPECT_GT(lookups.load(), 0u);
  EXPECT_FALSE(BinaryConverter::Find(input));
  EXPECT_FALSE(BinaryConverter::FindConverter(input));
}

// A lookup by a name that no conversion has registers nothing, and one of a
// running conversion finds it without registering another.
TEST_F(FacadeLookupConcurrent, FindOnlyAccessRegistersNothing) {
  const std::wstring input = NodeLog("quiet.vmlog");
  EXPECT_FALSE(BinaryConverter::FindConverter(input));
  EXPECT_TRUE(GetNodeIDs(input).empty());
  EXPECT_EQ(GetDeviceInfo(input, kNode).GetAddressingID(), 0u);
  EXPECT_FALSE(BinaryConverter::Find(input));

  const auto converter = BinaryConverter::GetConverter(input);
  EXPECT_EQ(BinaryConverter::FindConverter(input), converter);
  BinaryConverter::RemoveAll();
  EXPECT_FALSE(BinaryConverter::FindConverter(input));
}

}  // namespace facade_lookup_concurrent_test
}  // namespace velmora
