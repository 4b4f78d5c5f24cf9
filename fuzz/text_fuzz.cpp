// The text constructors of records, settings and commands: the configuration
// set and every record class, the axis descriptors, the sensor payloads and
// their items, the command container and the scheduler records, the library's
// settings records, bit fields and channels.
//
// Input: a selector byte (which class), then the text as UTF-8 (bytes that are
// not UTF-8 read one character per byte).
//
// Properties: a text either builds the object or is refused with a runtime
// error; the object's text builds an object with the same text, and where it
// has a wire form the same bytes.
// Differences the formats specify, and so left out of the comparison:
// - the first text differs from the input (defaults filled in, unknown
//   options dropped, numbers in their canonical form), so only the object's
//   own text is compared with its read-back;
// - the text differences listed in support/TextRebuild.h: where one applies,
//   the text is only checked to be stable after one more round trip;
// - numbers print with six significant digits, so a number given with more
//   reads back rounded: bytes are compared between text round trips.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "data/ConfigRecordTable.h"
#include "data/DBF.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/SchedulerCommands.h"
#include "data/config/ADC2Config.h"
#include "data/config/AbstractConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/IOCapabilityDescriptor.h"
#include "data/config/IOCommonDescriptor.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/IOModeDescriptor.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementCapability.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"
#include "dll/BLEConnSettings.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/EthernetSettings.h"
#include "dll/ExternalConnSettings.h"
#include "dll/LogColumns.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/SerialSettings.h"
#include "dll/SocketSettings.h"
#include "support/FuzzSupport.h"
#include "support/Samples.h"
#include "support/TextRebuild.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// One selectable class: run checks a fuzz text against it, and sample is called only while seeds
// are produced. The position of an entry in Entries() is its selector number.
struct Entry {
  std::function<void(const std::wstring&)> run;
  std::function<std::wstring()> sample;  // a text the class itself writes, for the seeds
};

// Bytes of a written object, or nothing when its writer refuses its values.
std::unique_ptr<Bytes> TryBytes(const std::function<void(ByteWriter&)>& write) {
  // A pointer keeps two results apart: null means the writer refused, while an empty vector is a
  // valid form of no bytes. Only runtime errors count as a refusal; any other exception passes
  // through and ends the run.
  auto out = std::make_unique<Bytes>();
  ByteWriter w(*out, "fuzz");
  try {
    write(w);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
  return out;
}

// How the round trip of one class reads, prints and writes its objects.
template <class T>
struct Faces {
  // Has to report a refused text by throwing a runtime error. It may also return null, which
  // RoundTrip accepts for the fuzz text but not for a text the object printed itself.
  std::function<std::shared_ptr<T>(const std::wstring&)> read;
  std::function<void(const T&, ByteWriter&)> write;  // empty for a class without a wire form
  std::function<bool(const T&)> rebuilds;            // empty: the text always rebuilds
};

// The object a text builds prints a text that builds the same text again
// (where TextRebuilds allows); after that round trip text and bytes are
// stable. A text the class refuses is its error.
template <class T>
void RoundTrip(const Faces<T>& f, const std::wstring& text, const std::string& name) {
  // Three generations are built: first from the fuzz text, second from the text of first, third
  // from the text of second. Only the first reading may be refused.
  std::shared_ptr<T> first;
  try {
    first = f.read(text);
  } catch (const std::runtime_error&) {
    return;
  }
  if (!first) return;
  const std::wstring own = first->ToString();
  // This stands outside the try, so an object whose own text is refused throws out of the target,
  // which libFuzzer reports as a crash. The same holds for the third reading below.
  const auto second = f.read(own);
  // An I/O configuration with a common descriptor that lacks its common part shows why this is
  // conditional: it prints the bare name, second reads that back with a default part, and the two
  // texts differ as specified. The comparison of second with third below still applies, because
  // the default part is then printed and read like any other.
  if (!f.rebuilds || f.rebuilds(*first))
    SameText(own, second->ToString(), name + " read back from its text");
  const std::wstring again = second->ToString();
  const auto third = f.read(again);
  SameText(again, third->ToString(), name + " text stable after a round trip");
  if (!f.write) return;
  // Bytes are taken from second and third, not from first, because first may hold digits its text
  // does not show. A value of 0.1234567 prints as 0.123457 with six significant digits; first
  // would write the longer value, while second and third both come from 0.123457 and have to write
  // the same bytes.
  const auto a = TryBytes([&](ByteWriter& w) { f.write(*second, w); });
  const auto b = TryBytes([&](ByteWriter& w) { f.write(*third, w); });
  // Equal texts must lead to equal outcomes, so one writer refusing while the other succeeds is a
  // failure. When both refuse there are no bytes to compare.
  Check((a == nullptr) == (b == nullptr), name + ": both write or both refuse");
  if (a && b) SameBytes(*a, *b, name + " bytes stable after a text round trip");
}

template <class T>
Faces<T> Built() {
  // The two nullptr values become empty functions: no byte comparison, and the first text is
  // compared without exception. Descriptor, Payload and Item start from this and fill in what
  // their classes need.
  return {[](const std::wstring& t) { return std::make_shared<T>(t); }, nullptr, nullptr};
}

template <class T>
Entry Plain(const char* name) {
  // The lambda keeps only the pointer, so name has to outlive the static entry list; the string
  // literals passed in Entries() do. T needs a default constructor here for its seed text.
  return {[name](const std::wstring& t) { RoundTrip(Built<T>(), t, name); },
          [] { return T().ToString(); }};
}

template <class T>
Entry PlainFrom(const char* name, std::function<std::wstring()> sample) {
  // For a class that has no default constructor to use, or whose seed should hold chosen values;
  // the caller supplies the seed text.
  return {[name](const std::wstring& t) { RoundTrip(Built<T>(), t, name); }, std::move(sample)};
}

void Record(ConfigType type, const std::wstring& text) {
  const ConfigRecordKind* kind = FindConfigRecordKind(type);
  // A configuration type without a record class keeps its selector number but does nothing, so the
  // numbers of the types after it do not move.
  if (kind == nullptr) return;
  // The reader captures kind and type by reference, which works because f is used up before this
  // function returns. Do not store it in an entry.
  const Faces<AbstractConfig> f{[&](const std::wstring& t) { return kind->fromText(type, t); },
                                [](const AbstractConfig& r, ByteWriter& w) { r.Encode(w); },
                                [](const AbstractConfig& r) { return TextRebuilds(r); }};
  RoundTrip(f, text, "record");
}

template <class D>
Entry Descriptor(const char* name, std::function<std::wstring()> sample) {
  return {[name](const std::wstring& text) {
            Faces<D> f = Built<D>();
            f.write = [](const D& d, ByteWriter& w) { d.Encode(w); };
            // D converts to its AxisConfig base here, so the descriptor rules apply: a capability
            // class whose text leaves it with another kind is checked for stability only.
            f.rebuilds = [](const D& d) { return TextRebuilds(d); };
            RoundTrip(f, text, name);
          },
          std::move(sample)};
}

template <class P>
Entry Payload(const char* name, std::function<std::wstring()> sample) {
  return {[name](const std::wstring& text) {
            Faces<P> f = Built<P>();
            f.write = [](const P& p, ByteWriter& w) {
              // Both compared outputs start with the same eight zero bytes, so a difference can
              // come only from the payload itself.
              w.Zeros(8);  // the record in front of the payload's bytes
              p.EncodeInRecord(w, 0);
            };
            f.rebuilds = [](const P& p) { return TextRebuilds(p); };
            RoundTrip(f, text, name);
          },
          std::move(sample)};
}

template <class T>
Entry Item(const char* name) {
  return {[name](const std::wstring& text) {
            // The rebuilds function stays empty, so an item's first text must already read back to
            // the same text, with no exception as for descriptors and payloads.
            Faces<T> f = Built<T>();
            f.write = [](const T& item, ByteWriter& w) { item.Encode(w); };
            RoundTrip(f, text, name);
          },
          [] { return T().ToString(); }};
}

// The indices follow the order in Samples.cpp. An index past the end throws from at(), but a wrong
// one within range quietly returns the text of another descriptor, so change both files together.
std::wstring SampleText(const std::vector<std::shared_ptr<GenericSensorConfig>>& blocks,
                        size_t block, size_t entry) {
  return blocks.at(block)->axisConfigs.at(entry)->ToString();
}

const std::vector<Entry>& Entries() {
  // Built once, on the first call, and unchanged afterwards. Existing corpus files carry the
  // position as their first byte, so inserting or removing an entry in the middle gives the later
  // ones to other classes; a new entry at the end leaves the lower selectors as they are.
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> e;
    // 0-22: the record class of each configuration type.
    for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
      const auto type = static_cast<ConfigType>(t);
      // The type is captured by value because the entry outlives the loop. The search below stops
      // at the first sample record of that type; a type without one still yields a seed, which
      // keeps one seed for each entry.
      e.push_back({[type](const std::wstring& text) { Record(type, text); },
                   [type]() -> std::wstring {
                     for (const auto& r : SampleRecords()) {
                       if (r->GetConfigType() == type) return r->ToString();
                     }
                     return L"";
                   }});
    }
    e.push_back({[](const std::wstring& text) {
                   const Faces<VelmoraConfig> f{
                       [](const std::wstring& t) { return std::make_shared<VelmoraConfig>(t); },
                       [](const VelmoraConfig& c, ByteWriter& w) { c.Encode(w); },
                       [](const VelmoraConfig& c) { return TextRebuilds(c); }};
                   RoundTrip(f, text, "configuration set");
                 },
                 [] { return SampleConfigSets().front().ToString(); }});
    // The seed is sample command 12, counted after refused frames have been dropped. It is looked
    // up only when seeds are made, and at() throws if fewer than 13 commands were read.
    e.push_back({[](const std::wstring& text) {
                   Faces<VelmoraCommands> f = Built<VelmoraCommands>();
                   f.write = [](const VelmoraCommands& c, ByteWriter& w) {
                     // GetBytes receives only a bare pointer and cannot check the room behind it,
                     // so the buffer gets the largest message size first and is then cut to the
                     // length returned.
                     Bytes room(VelmoraCommands::kMaxMessageSize);
                     room.resize(c.GetBytes(room.data()));
                     w.Write(room);
                   };
                   RoundTrip(f, text, "command message");
                 },
                 [] { return SampleCommands().at(12).ToString(); }});
    // The sample lambdas below copy this list, since they outlive the local variable. The copies
    // hold shared pointers, so the descriptors themselves are shared and must not be changed by a
    // sample.
    const auto blocks = SampleAxisBlocks();
    e.push_back(Descriptor<TripleAxisConfig>("TripleAxisConfig",
                                             [blocks] { return SampleText(blocks, 0, 3); }));
    e.push_back(Descriptor<SingleAxisConfig>("SingleAxisConfig",
                                             [blocks] { return SampleText(blocks, 1, 0); }));
    e.push_back(Descriptor<SingleAxisCapability>("SingleAxisCapability",
                                                 [blocks] { return SampleText(blocks, 1, 1); }));
    e.push_back(Descriptor<OtherAxisConfig>("OtherAxisConfig",
                                            [blocks] { return SampleText(blocks, 2, 1); }));
    e.push_back(Descriptor<OtherAxisCapability>("OtherAxisCapability",
                                                [blocks] { return SampleText(blocks, 2, 4); }));
    e.push_back(Descriptor<QuadAxisConfig>("QuadAxisConfig",
                                           [blocks] { return SampleText(blocks, 3, 1); }));
    e.push_back(Descriptor<DualAxisConfig>("DualAxisConfig",
                                           [blocks] { return SampleText(blocks, 4, 1); }));
    e.push_back(Payload<BarometerSpecificSettings>(
        "BarometerSpecificSettings", [] { return BarometerSpecificSettings().ToString(); }));
    e.push_back(Payload<AccelSpecificSettings>("AccelSpecificSettings",
                                               [] { return AccelSpecificSettings().ToString(); }));
    e.push_back(Payload<AccelHighGSpecificSettings>(
        "AccelHighGSpecificSettings", [] { return AccelHighGSpecificSettings().ToString(); }));
    e.push_back(Payload<GyroSpecificSettings>("GyroSpecificSettings",
                                              [] { return GyroSpecificSettings().ToString(); }));
    e.push_back(Payload<CompassSpecificSettings>(
        "CompassSpecificSettings", [] { return CompassSpecificSettings().ToString(); }));
    e.push_back(Payload<GPSConfiguration>("GPSConfiguration",
                                          [] { return GPSConfiguration().ToString(); }));
    e.push_back(Payload<SchedulerSettings>("SchedulerSettings",
                                           [] { return SchedulerSettings().ToString(); }));
    // The cast is to a reference, so a changed order in Samples.cpp throws bad_cast instead of
    // giving null. The entry must also have its settings, because the pointer is followed without
    // a test.
    e.push_back(Payload<ZuvoDAQSettings>("ZuvoDAQSettings", [blocks] {
      return dynamic_cast<const SingleAxisConfig&>(*blocks.at(1)->axisConfigs.at(0))
          .specificSensorSettings->ToString();
    }));
    e.push_back(Payload<ZuvoDAQCapabilities>("ZuvoDAQCapabilities", [blocks] {
      return dynamic_cast<const SingleAxisCapability&>(*blocks.at(1)->axisConfigs.at(1))
          .specificSensorSettings->ToString();
    }));
    // Block 2 serves the four payloads from here on: entries 0 and 1 are configurations, 4 and 5
    // capabilities, which is why the casts alternate.
    e.push_back(Payload<PowerManagementSettings>("PowerManagementSettings", [blocks] {
      return dynamic_cast<const OtherAxisConfig&>(*blocks.at(2)->axisConfigs.at(0))
          .specificSensorSettings->ToString();
    }));
    e.push_back(Payload<PowerManagementCapabilities>("PowerManagementCapabilities", [blocks] {
      return dynamic_cast<const OtherAxisCapability&>(*blocks.at(2)->axisConfigs.at(4))
          .specificSensorSettings->ToString();
    }));
    e.push_back(Payload<IOConfiguration>("IOConfiguration", [blocks] {
      return dynamic_cast<const OtherAxisConfig&>(*blocks.at(2)->axisConfigs.at(1))
          .specificSensorSettings->ToString();
    }));
    e.push_back(Payload<IOCapability>("IOCapability", [blocks] {
      return dynamic_cast<const OtherAxisCapability&>(*blocks.at(2)->axisConfigs.at(5))
          .specificSensorSettings->ToString();
    }));
    e.push_back(Item<PowerManagementConfigUniPolar>("PowerManagementConfigUniPolar"));
    e.push_back(Item<PowerManagementConfigBiPolar>("PowerManagementConfigBiPolar"));
    e.push_back(Item<PowerManagementConfigCharging>("PowerManagementConfigCharging"));
    e.push_back(Item<PowerManagementCapabilityUniPolar>("PowerManagementCapabilityUniPolar"));
    e.push_back(Item<PowerManagementCapabilityBiPolar>("PowerManagementCapabilityBiPolar"));
    e.push_back(Item<PowerManagementCapabilityCharging>("PowerManagementCapabilityCharging"));
    e.push_back(Item<IOModeDescriptorSync>("IOModeDescriptorSync"));
    e.push_back(Item<IOModeDescriptorTriggerInput>("IOModeDescriptorTriggerInput"));
    e.push_back(Item<IOModeDescriptorTriggerOutput>("IOModeDescriptorTriggerOutput"));
    e.push_back(Item<IOModeDescriptorInput>("IOModeDescriptorInput"));
    e.push_back(Item<IOModeDescriptorOutput>("IOModeDescriptorOutput"));
    e.push_back(Item<IOCommonDescriptorAdvGWSync>("IOCommonDescriptorAdvGWSync"));
    e.push_back(Item<IOCapabilityDescriptor>("IOCapabilityDescriptor"));
    // From here on the entries have no wire form in this target, so only their texts are compared.
    e.push_back(Plain<ADCGroupDescriptor>("ADCGroupDescriptor"));
    e.push_back(Plain<ADCInputDescriptor>("ADCInputDescriptor"));
    e.push_back(Plain<IndustrialBoardNonDiff>("IndustrialBoardNonDiff"));
    e.push_back(Plain<ChannelConfig>("ChannelConfig"));
    e.push_back(Plain<TimedEvent>("TimedEvent"));
    // The chosen name has a space in it, so the seed shows how such a value is written in the
    // text, next to three action values.
    e.push_back(PlainFrom<ChannelAction>("ChannelAction", [] {
      ChannelAction a;
      a.name = L"LOG 1.TXT";
      a.action = {1, 2, 3};
      return a.ToString();
    }));
    e.push_back(PlainFrom<DBF>("DBF", [] { return DBF(5).ToString(); }));
    e.push_back(Plain<Channel>("Channel"));
    e.push_back(Plain<ConnectionSettings>("ConnectionSettings"));
    e.push_back(Plain<SerialSettings>("SerialSettings"));
    e.push_back(Plain<SocketSettings>("SocketSettings"));
    e.push_back(Plain<EthernetSettings>("EthernetSettings"));
    e.push_back(Plain<BLEConnSettings>("BLEConnSettings"));
    e.push_back(Plain<ExternalConnSettings>("ExternalConnSettings"));
    // The seed is what the object prints after reading this text, not the literal itself. As
    // above, the file name contains a space.
    e.push_back(PlainFrom<CalibrationSettings>("CalibrationSettings", [] {
      return CalibrationSettings(L"CalibrationSettings --logfile=\"calib 1.vmlog\"").ToString();
    }));
    e.push_back(Plain<LogColumns>("LogColumns"));
    e.push_back(Plain<LogWriterSettings>("LogWriterSettings"));
    e.push_back(Plain<LogReaderSettings>("LogReaderSettings"));
    e.push_back(Plain<OrientationSettings>("OrientationSettings"));
    e.push_back(Plain<StreamFilter>("StreamFilter"));
    e.push_back(Plain<pdr::PDRSettings>("PDRSettings"));
    return e;
  }();
  return entries;
}

SeedList Seeds() {
  SeedList seeds;
  const auto& entries = Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string text = utils::wstr2str(entries[i].sample());
    // The index goes into one byte, so the list may hold at most 256 entries; entry 256 would be
    // seeded under selector 0. Below that limit the remainder taken in LLVMFuzzerTestOneInput
    // gives back the same index.
    seeds.push_back(WithSelector(static_cast<uint8_t>(i), Bytes(text.begin(), text.end())));
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The selector must exist before data[0] is read. An input of one byte is valid and runs its
  // class with an empty text.
  if (size < 1) return 0;
  const auto& entries = Entries();
  const std::wstring text = TextOf(Bytes(data + 1, data + size));
  // The remainder lets every byte value select a class. With the 23 record types noted in
  // Entries() the list has 79 entries, so byte 24 and byte 103 both reach the command message (103
  // - 79 = 24). A property that fails aborts inside run, so reaching the return means the input
  // was refused or passed its checks.
  entries[data[0] % entries.size()].run(text);
  return 0;
}
