// The facade functions that need no live node: the sample buffers by exact
// name, the text helpers, the port lists over a device tree of the test's own
// and a stand-in Bluetooth LE stack, the device information of the kinds of
// source reached through DeviceInfoSources, and the answers for unknown
// names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/DataBuffer.h"
#include "data/Utils.h"
#include "dll/DeviceInfoSources.h"
#include "dll/LogColumnsSource.h"
#include "dll/Velmora.h"
#include "io/BLEWrapper.h"
#include "io/Context.h"
#include "io/logger/LogWriter.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/FakeBLEBackend.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace facade_test {

namespace fs = std::filesystem;

// ---- sample buffers ----

class FacadeData : public ::testing::Test {
protected:
  void TearDown() override { DataBuffer::Remove(L""); }

  // `count` samples into the buffer of (name, node), sequence numbers 0, 1,
  // ..., each having lost `lost` before it.
  static void Fill(const std::wstring& name, uint32_t node, uint32_t count, uint32_t lost = 0) {
    for (uint32_t i = 0; i < count; ++i) {
      Sample s;
      s.SetSeqNrSlotIndex(i, 0, 0);
      s.lostSamples = lost;
      DataBuffer::Receive(name, node, s);
    }
  }
  static std::vector<uint32_t> SeqNrs(const std::vector<Sample>& samples) {
    std::vector<uint32_t> out;
    for (const Sample& s : samples) out.push_back(s.seqNr);
    return out;
  }
  static std::vector<uint32_t> Range(uint32_t from, uint32_t to) {
    std::vector<uint32_t> out;
    for (uint32_t i = from; i < to; ++i) out.push_back(i);
    return out;
  }
};

TEST_F(FacadeData, TakesTheNewestOrTheOldestSamplesOfFifty) {
  struct Case {
    uint32_t count;
    bool newest;
    std::vector<uint32_t> taken;
    std::vector<uint32_t> left;
  };
  const Case cases[] = {
      {10, true, Range(40, 50), {}},             // the older ones are discarded
      {10, false, Range(0, 10), Range(10, 50)},  // the rest stay in order
      {30, false, Range(0, 30), Range(30, 50)},
      {50, false, Range(0, 50), {}},  // no more than asked for: all of them
      {60, true, Range(0, 50), {}},
      {0, false, {}, Range(0, 50)},
      {0, true, {}, {}},  // nothing taken, yet the buffer is emptied
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << (c.newest ? " newest" : " oldest"));
    DataBuffer::Remove(L"");
    Fill(L"COM3", 2, 50);
    EXPECT_EQ(SeqNrs(DataGetSamples(L"COM3", 2, c.count, c.newest)), c.taken);
    EXPECT_EQ(SeqNrs(DataGetSamples(L"COM3", 2, 1000, false)), c.left);
  }
}

TEST_F(FacadeData, BuffersAreFoundByTheExactNameAndNode) {
  Fill(L"log:/tmp/run.vmlog", 2, 5);
  for (const auto& [name, node] : std::vector<std::pair<std::wstring, uint32_t>>{
           {L"/tmp/run.vmlog", 2}, {L"LOG:/tmp/run.vmlog", 2}, {L"log:/tmp/run.vmlog", 3}}) {
    SCOPED_TRACE(utils::wstr2str(name));
    EXPECT_TRUE(DataGetSamples(name, node, 10, false).empty());
    uint32_t lost = 77, received = 88;
    DataGetStats(name, node, lost, received);
    EXPECT_EQ(lost, 77u) << "untouched";
    EXPECT_EQ(received, 88u) << "untouched";
    DataClearStats(name, node);
  }
  EXPECT_EQ(DataGetSamples(L"log:/tmp/run.vmlog", 2, 10, false).size(), 5u);
}

TEST_F(FacadeData, StatsCountSinceTheLastClear) {
  Fill(L"COM3", 2, 4, 3);
  uint32_t lost = 0, received = 0;
  DataGetStats(L"COM3", 2, lost, received);
  EXPECT_EQ(lost, 12u);
  EXPECT_EQ(received, 4u);
  // Taking samples out changes no counter; clearing zeroes both.
  DataGetSamples(L"COM3", 2, 10, true);
  DataGetStats(L"COM3", 2, lost, received);
  EXPECT_EQ(received, 4u);
  DataClearStats(L"COM3", 2);
  DataGetStats(L"COM3", 2, lost, received);
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(received, 0u);
  Fill(L"COM3", 2, 2, 1);
  DataGetStats(L"COM3", 2, lost, received);
  EXPECT_EQ(lost, 2u);
  EXPECT_EQ(received, 2u);
}

// ---- unknown names ----

TEST(FacadeUnknownName, GivesTheNoneAnswers) {
  test::LogCapture log(1);
  const std::wstring name = L"nowhere";
  EXPECT_TRUE(GetNodeIDs(name).empty());
  EXPECT_EQ(GetSamplingFrequency(name, 5, ConfigType::GlobalSamplingConfig, 0, -1), -1.0);
  EXPECT_FALSE(GetConfiguration(name, 5).HasConfigs());
  const DeviceInfo info = GetDeviceInfo(name, 5);
  EXPECT_EQ(info.GetAddressingID(), 0u);
  EXPECT_EQ(info.serialNr, 0u);
  ClearNodeIDs(name, {5}, false);  // nothing to clear, nothing thrown
  EXPECT_FALSE(ConnectionFind(name));
  EXPECT_TRUE(ConnectionRemove(name));

  // Sending: the registry is asked for a transformer, then the direct write
  // logs the attempt and refuses it.
  VelmoraConfig config;
  EXPECT_FALSE(SendConfiguration(name, config, 5));
  EXPECT_TRUE(log.Contains("getTransformer: unavailable port=nowhere"));
  EXPECT_TRUE(log.Contains("WriteConfig: port=nowhere, config="));
  EXPECT_TRUE(log.Contains("WriteConfig: unavailable port=nowhere"));
  log.Clear();
  EXPECT_FALSE(SendCommand(name, VelmoraCommands(), 0xFFFF));
  EXPECT_TRUE(log.Contains("getTransformer: unavailable port=nowhere"));
  EXPECT_TRUE(log.Contains("WriteCommand: port=nowhere, command="));
  EXPECT_TRUE(log.Contains("WriteCommand: unavailable port=nowhere"));
  log.Clear();
  EXPECT_FALSE(
      SendServiceRequest(name, ServiceRequest(ServiceGroup::Device, 3, ServiceVersion::V1, {}), 5));
  EXPECT_FALSE(log.Contains("getTransformer")) << "service requests are always written directly";
  EXPECT_TRUE(log.Contains("WriteServiceRequest: unavailable port=nowhere"));

  LogWriterSettings settings;
  settings.fileSettings = LogWriterFileSettings(true, L"/tmp/none.vmlog", ExistBehaviour::Overwrite,
                                                L"", LogFileType::ByName);
  EXPECT_FALSE(LoggingUpdate(name, settings));
  EXPECT_EQ(LoggingCheckFileName(name, settings), LogWriter::CheckFileName(settings, L"", L""));
}

// ---- versions and text ----

TEST(FacadeText, SplitsOptionTextAtBlanksAsTheTextConstructorsDo) {
  const std::vector<std::wstring> tokens =
      SplitCommandLine(L"--a=1  --name='two words' --q=\"x y\"");
  EXPECT_EQ(tokens, (std::vector<std::wstring>{L"--a=1", L"--name=two words", L"--q=x y"}));
}

TEST(FacadeText, SupportedFileTypesAreTheConversionsOutputTypes) {
  const std::vector<LogFileType> types = GetSupportedFileTypes();
  for (const LogFileType t : {LogFileType::VMLog, LogFileType::CSV}) {
    EXPECT_NE(std::find(types.begin(), types.end(), t), types.end());
  }
  EXPECT_EQ(std::find(types.begin(), types.end(), LogFileType::ByName), types.end());
}

// ---- port lists ----

class FacadePortLists : public ::testing::Test {
protected:
  void SetUp() override { BLEWrapper::SetBackend(ble); }
  void TearDown() override { BLEWrapper::SetBackend(nullptr); }

  void File(const fs::path& rel, const std::string& text) {
    const fs::path p = dir.Path() / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  // A bound RFCOMM terminal of a paired device, as the kernel and BlueZ
  // lay them out.
  void Rfcomm(const std::string& tty, const std::string& address, const std::string& name) {
    const fs::path device = fs::path("sys/devices/virtual/tty") / tty;
    File(device / "address", address + "\n");
    fs::create_directories(dir.Path() / "sys/class/tty");
    fs::create_directory_symlink(dir.Path() / device, dir.Path() / "sys/class/tty" / tty);
    std::string upper = address;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    File(fs::path("var/lib/bluetooth/00:11:22:33:44:55") / upper / "info",
         "[General]\nName=" + name + "\n");
  }

  test::TempDir dir;
  // The port lists look in the test's tree.
  test::ContextScope context{test::DiscoveryRootSeam(dir.Path())};
  std::shared_ptr<test::FakeBLEBackend> ble = std::make_shared<test::FakeBLEBackend>();
};

TEST_F(FacadePortLists, BluetoothListMergesSerialPortsAndLowEnergyDevices) {
  test::LogCapture quiet(-3);
  Rfcomm("rfcomm0", "00:1a:7d:da:71:13", "TARSYN 12");
  Rfcomm("rfcomm1", "00:1a:7d:da:71:14", "Headset");  // not a node: left out
  ble->AddSerialDevice(L"E0:D4:F5:A1:B2:C3", L"Tarsyn LE 4", L"/org/bluez/hci0/dev_E0");
  // A device listed under a key already there replaces its description.
  ble->AddSerialDevice(L"/dev/rfcomm0", L"Tarsyn LE 5", L"/org/bluez/hci0/dev_E1");
  ble->AddOtherDevice(L"E0:D4:F5:A1:B2:C5", L"Heart rate", L"/org/bluez/hci0/dev_E2");

  EXPECT_EQ(GetBluetoothPortList(), (std::map<std::wstring, std::wstring>{
                                        {L"/dev/rfcomm0", L"Tarsyn LE 5"},
                                        {L"E0:D4:F5:A1:B2:C3", L"Tarsyn LE 4"},
                                    }));
  // The Bluetooth ports are no serial ports.
  EXPECT_TRUE(GetSerialPortList().empty());
  EXPECT_EQ(GetSerialDriverVersion(), 0u);
}

TEST_F(FacadePortLists, WithoutLowEnergyTheBluetoothSerialPortsStay) {
  test::LogCapture quiet(-3);
  Rfcomm("rfcomm0", "00:1a:7d:da:71:13", "TARSYN 12");
  ble->SetLoadResult(test::FakeBLEBackend::LoadResult::LibraryMissing);
  EXPECT_EQ(GetBluetoothPortList(),
            (std::map<std::wstring, std::wstring>{{L"/dev/rfcomm0", L"TARSYN 12"}}));
}

// ---- device information of fills and calibrations ----

// A kind of source that knows one name (and nothing of its nodes but one).
class OneNameSource : public DeviceInfoSource {
public:
  OneNameSource(std::wstring name, uint32_t knownNode, uint32_t addressingID)
      : name_(std::move(name)), node_(knownNode), id_(addressingID) {}
  std::optional<DeviceInfo> FindDeviceInfo(const std::wstring& name, uint32_t node) const override {
    if (name != name_) return std::nullopt;
    if (node != node_) return DeviceInfo();
    return DeviceInfo(id_, DeviceConnection::Serial, ServiceResponseGetVersion(),
                      ServiceResponseGetSerialNr());
  }

private:
  std::wstring name_;
  uint32_t node_;
  uint32_t id_;
};

class FacadeDeviceInfo : public ::testing::Test {
protected:
  // The kinds are seams of the context: a context of the test's wires them
  // (an empty source: the kind finds nothing). They start empty here; the
  // library's own context comes back at the end.
  static void UseKinds(std::shared_ptr<const DeviceInfoSource> fill,
                       std::shared_ptr<const DeviceInfoSource> calibration) {
    using Kind = DeviceInfoSources::Kind;
    std::vector<Context::Seam> seams = Context::LibrarySeams();
    seams.push_back({[fill, calibration] {
                       DeviceInfoSources::Set(Kind::Fill, fill);
                       DeviceInfoSources::Set(Kind::Calibration, calibration);
                     },
                     [] {
                       DeviceInfoSources::Set(Kind::Fill, nullptr);
                       DeviceInfoSources::Set(Kind::Calibration, nullptr);
                     }});
    Context::End(true, std::make_unique<Context>(std::move(seams)));
  }
  void SetUp() override { UseKinds(nullptr, nullptr); }
  void TearDown() override { Context::End(true); }
};

// The library's own context wires both kinds: a fill answers for the log it
// fills while its job runs, a calibration for the log it calibrates; with no
// fill or calibration of the name, neither finds it.
TEST(FacadeDeviceInfoWiring, TheLibrarysContextWiresBothKinds) {
  for (const auto kind : {DeviceInfoSources::Kind::Fill, DeviceInfoSources::Kind::Calibration}) {
    EXPECT_TRUE(DeviceInfoSources::Get(kind));
    EXPECT_FALSE(DeviceInfoSources::Find(kind, L"/logs/none.vmlog", 5).has_value());
  }
}

TEST_F(FacadeDeviceInfo, FillsAnswerBeforeCalibrations) {
  // Until the kinds are wired, they find nothing.
  EXPECT_EQ(GetDeviceInfo(L"/logs/a.vmlog", 5).GetAddressingID(), 0u);

  UseKinds(std::make_shared<OneNameSource>(L"/logs/a.vmlog", 5, 0x105),
           std::make_shared<OneNameSource>(L"/logs/b.vmlog", 5, 0x205));
  struct Case {
    std::wstring name;
    uint32_t node;
    uint32_t addressingID;
  };
  const Case cases[] = {
      {L"/logs/a.vmlog", 5, 0x105},  // a fill
      {L"/logs/b.vmlog", 5, 0x205},  // a calibration
      {L"/logs/c.vmlog", 5, 0},      // neither: a default identity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utils::wstr2str(c.name));
    EXPECT_EQ(GetDeviceInfo(c.name, c.node).GetAddressingID(), c.addressingID);
  }

  // A fill that knows the name answers even for a node it knows nothing of:
  // the calibration of the same name is not asked.
  const auto calibration = std::make_shared<OneNameSource>(L"/logs/a.vmlog", 6, 0x206);
  UseKinds(std::make_shared<OneNameSource>(L"/logs/a.vmlog", 5, 0x105), calibration);
  EXPECT_EQ(GetDeviceInfo(L"/logs/a.vmlog", 6).GetAddressingID(), 0u);
  UseKinds(nullptr, calibration);
  EXPECT_EQ(GetDeviceInfo(L"/logs/a.vmlog", 6).GetAddressingID(), 0x206u);
  // Only GetDeviceInfo asks these kinds.
  EXPECT_TRUE(GetNodeIDs(L"/logs/a.vmlog").empty());
}

// The log writers and dead reckoning ask the same lookup as the facade.
TEST_F(FacadeDeviceInfo, TheProcessWideSourceLookupIsTheFacades) {
  UseKinds(nullptr, std::make_shared<OneNameSource>(L"/logs/b.vmlog", 5, 0x205));
  const auto lookup = LogColumnsSource::GetDefault();
  ASSERT_TRUE(lookup);
  EXPECT_EQ(lookup->GetDeviceInfo(L"/logs/b.vmlog", 5).GetAddressingID(), 0x205u);
  EXPECT_TRUE(lookup->GetNodeIDs(L"/logs/b.vmlog").empty());
  EXPECT_EQ(
      lookup->GetSamplingFrequency(L"/logs/b.vmlog", 5, ConfigType::GlobalSamplingConfig, 0, -1),
      -1.0);
  EXPECT_FALSE(lookup->ConvertFileIsActive(L"/logs/b.vmlog"));
  EXPECT_FALSE(lookup->GetLatestTimestamp(L"/logs/b.vmlog").has_value());
}

}  // namespace facade_test
}  // namespace velmora
