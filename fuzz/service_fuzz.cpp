// Service replies of nodes and gateways, and the device identity built from
// them.
//
// Input: a selector byte (which reply), the payload's start and end inside the
// message (one byte each, the end counted from the start; 255 a range past the
// end), an addressing id (4 bytes) and a link kind (1 byte) for the device
// identity, then the received message.
//
// Properties: reply constructors never throw and never read outside the
// payload's range: a reply read from [start, end) of a message equals the
// reply read from a message holding only those bytes (except the echo reply,
// which is specified to read the protocol version from the message's first
// header byte, outside the payload). The device identity
// built from a version and a serial-number reply answers every question; a
// hardware type written into a serial number reads back; the two service
// header numberings map into each other for groups 0 to 5 (16 and 17 are
// specified not to).
//
// Seeds: the library writes no replies (nodes do), so the seeds are replies
// laid out field by field with the library's writer, in the layouts the
// reply readers take.

#include <span>
#include <string>

#include "data/ByteCodec.h"
#include "data/DeviceInfo.h"
#include "data/ServiceMessage.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

constexpr uint32_t kReplyKinds = 9;

std::wstring Reply(uint32_t kind, std::span<const uint8_t> d, uint32_t start, uint32_t end) {
  switch (kind) {
    case 0: {
      const ServiceResponseGetVersion v(d, start, end);
      (void)v.GetHardwareString();
      (void)v.GetRevisionString();
      for (const auto& e : v.extended) (void)e.GetEntryTypeString();
      return v.ToString() + L"|" + v.GetVersionString();
    }
    case 1: {
      const ServiceResponseGetSerialNr s(d, start, end);
      return s.ToString() + L"|" + s.GetHexString();
    }
    case 2: return ServiceResponseGetProcessStats(d, start, end).ToString();
    case 3: return ServiceResponseListInterfaces(d, start, end).ToString();
    case 4: return ServiceResponseListARPs(d, start, end).ToString();
    case 5: return ServiceResponseListForwarders(d, start, end).ToString();
    case 6: return ServiceResponseListConnectors(d, start, end).ToString();
    case 7: return ServiceResponseEcho(d, start, end).ToString();
    default: return ServiceResponseError(d, start, end).ToString();
  }
}

void Identity(std::span<const uint8_t> d, uint32_t start, uint32_t end, uint32_t addressing,
              uint8_t link) {
  const ServiceResponseGetVersion version(d, start, end);
  const ServiceResponseGetSerialNr serial(d, start, end);
  const DeviceInfo info(addressing, static_cast<DeviceConnection>(link % 8), version, serial);
  (void)info.IsGateway();
  (void)info.GetNodeID();
  (void)info.IsTarsynMini();
  (void)info.IsTarsynV();
  (void)info.IsBluetooth();
  (void)info.ToString();
  const DeviceInfo copy = info;
  SameText(info.ToString(), copy.ToString(), "copied device identity");

  const auto hardware = static_cast<ServiceHardwareTypeID>(addressing & 0xFFFFFF);
  const uint32_t number = addressing >> 16;
  const uint64_t serialNr = DeviceInfo::ToSerialNr(hardware, number);
  Check(DeviceInfo::ToHardwareID(serialNr) == hardware,
        "hardware type read back from a serial number");

  const auto group = static_cast<ServiceGroup>(link);
  const uint8_t type = static_cast<uint8_t>(addressing);
  const ServiceV0ID id = ServiceMessage::ServiceV1toV0(group, type);
  // Groups 16 and 17 are specified not to map back (version-0 devices number
  // them differently when they answer).
  if (id != ServiceV0ID::Default && static_cast<int32_t>(group) <= 5) {
    const auto back = ServiceMessage::ServiceV0toV1(id);
    Check(back.first == group && back.second == type, "service numbering mapped back");
  }
}

Bytes Message(const Bytes& payload) {
  Bytes m{0x41, 0x00, 0x07};  // service header in front of the payload
  m.insert(m.end(), payload.begin(), payload.end());
  return m;
}

SeedList Seeds() {
  SeedList seeds;
  auto add = [&](uint8_t kind, const Bytes& payload) {
    Bytes seed{kind, 3, static_cast<uint8_t>(payload.size()), 0x00, 0x00, 0x80, 0x05, 1};
    const Bytes m = Message(payload);
    seed.insert(seed.end(), m.begin(), m.end());
    seeds.push_back(seed);
  };
  {  // version, long form, with one extended entry
    Bytes p;
    ByteWriter w(p, "seed");
    w.U8(0x41);
    w.U32(static_cast<uint32_t>(ServiceHardwareTypeID::ZuvoDAQ));
    w.U8(1);
    w.U8(2);
    w.U24(0x123456);
    w.Write({3, 1, 4});
    w.U8(0);
    w.Write({1, 2, 3});
    for (const char* text : {"app", "1.2-rc", "opt"}) {
      w.Write(reinterpret_cast<const uint8_t*>(text), std::char_traits<char>::length(text));
      w.U8(0);
    }
    add(0, p);
    add(0, {0x05,
            static_cast<uint8_t>(static_cast<uint32_t>(ServiceHardwareTypeID::TarsynMini) << 3 | 1),
            1, 2, 3});
  }
  {
    Bytes p;
    ByteWriter w(p, "seed");
    w.U64(DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynV, 4711));
    add(1, p);
  }
  add(2, {1, 0, 3, 4, 2, 0, 0, 5});
  add(3, {1, 2, 3, 4, 5, 6, 7, 8});
  add(4, {1, 0, 0x12, 0x34, 0xFF, 1, 2});
  add(5, {1, 2, 0xFE, 3, 2, 7, 8, 9, 9});
  add(6, {1, 0x80, 0x7F, 2, 0, 0});
  add(7, {1, 2, 3});
  add(8, {9});
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint32_t kind = in.U8() % kReplyKinds;
  const uint32_t start = in.U8();
  const uint8_t span = in.U8();
  const uint32_t addressing = in.U32();
  const uint8_t link = in.U8();
  const Bytes message = in.Rest();
  const uint32_t end = span == 255 ? static_cast<uint32_t>(message.size()) + 100 : start + span;
  const std::span<const uint8_t> d(message);

  const std::wstring text = Reply(kind, d, start, end);
  const bool readsHeader = kind == 7;
  if (!readsHeader && start <= end && end <= message.size()) {
    const Bytes alone(message.begin() + start, message.begin() + end);
    SameText(text, Reply(kind, std::span<const uint8_t>(alone), 0, end - start),
             "reply read from its range equals the reply read from those bytes alone");
  }
  Identity(d, start, end, addressing, link);
  return 0;
}
