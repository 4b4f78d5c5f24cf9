// The settings payloads that ride inside axis descriptors, and their items.
//
// Input: a selector byte; for a payload one more byte, the offset of the
// payload's extra bytes inside the record less 7 (the header and sampler part
// in front); then the bytes (the record, or the item alone).
//
// Payloads: the sensor kinds (barometer, accelerometer, high-g, gyroscope,
// compass), GPS, scheduler, the data-acquisition channel settings and
// capabilities (each with and without the record's trailing padding, which
// carries every channel item kind), power management settings and
// capabilities, I/O configuration and capability.
// Items: the power items, the I/O configuration, mode, common and capability
// descriptors.
//
// Properties: what a class accepts writes back; its bytes read back and write
// the same bytes; its text reads back to the same text and bytes.
// Differences the formats specify, and so left out of the comparison:
// - a payload is written behind a record prefix of zeros: the record's own
//   fields in the prefix are not the payload's, only its mode bits are;
// - the first write may differ from the input (items the reader stepped
//   over, padding, lengths stamped afresh, values the wire cannot carry): the
//   object read back from it is the reference;
// - the text differences listed in support/TextRebuild.h: where one applies,
//   the text is only checked to be stable after one round trip, as where a
//   payload holds a value outside the range its text option accepts (see
//   IsRangeRefusal in support/FuzzSupport.h);
// - numbers print with six significant digits (the text form's format), so
//   a value read from bytes can come back from its text rounded: bytes are
//   compared between text round trips, not with the bytes first read;
// - a data-acquisition list read up to the record's padding takes up to three
//   zero bytes at its end for the padding: a list whose written form ends in
//   a zero byte (perhaps an item of zero bytes only) is not compared;
// - an item class handed the bytes of another kind keeps that kind: only
//   items of their class's own kind are written back;
// - the ADC and DAC mode descriptors write nothing of their own (their mode
//   byte is written by the port descriptor that holds them): they are only
//   read, and their text round trip checked; the gateway-synchronisation
//   common descriptor writes its common-mode byte in front of its content
//   but is read from its first content byte, so it reads back from there.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "data/config/GPSConfigSettings.h"
#include "data/config/IOCapabilityDescriptor.h"
#include "data/config/IOCommonDescriptor.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/IOModeDescriptor.h"
#include "data/config/PowerManagementCapability.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"
#include "support/FuzzSupport.h"
#include "support/Samples.h"
#include "support/TextRebuild.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// ---- payloads: (record, offset) ----

Bytes WritePayload(const SpecificSensorSettings& p, uint32_t offset) {
  Bytes out;
  ByteWriter w(out, "fuzz");
  w.Zeros(offset);
  p.EncodeInRecord(w, 0);
  return out;
}

template <class P, class... Extra>
void PayloadRoundTrip(const Bytes& record, uint32_t offset, Extra... extra) {
  std::unique_ptr<P> first;
  try {
    first = std::make_unique<P>(ByteReader(record, "fuzz"), offset, extra...);
  } catch (const std::runtime_error&) {
    return;
  }
  const Bytes written = WritePayload(*first, offset);
  // A list read up to the record's padding takes up to three zero bytes at
  // its end for that padding, so a last item of zero bytes only (an input
  // stage with every field 0) written at the very end is not read back.
  bool endsLikePadding = false;
  if constexpr (sizeof...(Extra) == 1) {
    endsLikePadding = (extra && ...) && written.size() > offset && written.back() == 0;
  }
  if (endsLikePadding) return;
  const P second(ByteReader(written, "fuzz"), offset, extra...);
  SameBytes(written, WritePayload(second, offset), "payload read back from its bytes");
  const std::wstring text = second.ToString();
  SameText(text, P(ByteReader(WritePayload(second, offset), "fuzz"), offset, extra...).ToString(),
           "text of the payload read back from its bytes");
  const uint64_t refusals = RangeRefusalsLogged();
  std::unique_ptr<P> read;
  try {
    read = std::make_unique<P>(text);
  } catch (const std::runtime_error& e) {
    Check(IsRangeRefusal(e), "text of a payload read from bytes refused", e.what());
    return;
  }
  const P& fromText = *read;
  const bool narrowed = RangeRefusalsLogged() != refusals;
  if (TextRebuilds(second) && !narrowed)
    SameText(text, fromText.ToString(), "payload read back from its text");
  SameText(fromText.ToString(), P(fromText.ToString()).ToString(),
           "text of the payload stable after a round trip");
  const P again(fromText.ToString());
  SameBytes(WritePayload(fromText, offset), WritePayload(again, offset),
            "bytes of the payload stable after a text round trip");
}

// ---- items: (data, length), written through a ByteWriter ----

template <class T>
Bytes WriteItem(const T& item) {
  Bytes out;
  ByteWriter w(out, "fuzz");
  item.Encode(w);
  return out;
}

// Whether an item read from bytes is of its class's own kind. A list builds
// each item by the kind its bytes name; an item class handed bytes of
// another kind reads them (never outside them) but keeps that foreign kind,
// and its length rule, so only items of their own kind are written back.
template <class T>
bool OwnKind(const T& item) {
  if constexpr (requires { item.GetModeID(); }) {
    return item.GetModeID() == T().GetModeID();
  } else if constexpr (requires { item.GetDescrID(); }) {
    return item.GetDescrID() == T().GetDescrID();
  } else if constexpr (requires { item.GetCommonModeID(); }) {
    return item.GetCommonModeID() == T().GetCommonModeID();
  } else {
    return true;
  }
}

template <class T>
void ItemRoundTrip(const Bytes& input, bool writesItself = true, size_t writtenInFront = 0) {
  std::unique_ptr<T> first;
  try {
    first = std::make_unique<T>(input.data(), static_cast<unsigned>(input.size()));
  } catch (const std::runtime_error&) {
    return;
  }
  if (!OwnKind(*first)) return;
  std::wstring text = first->ToString();
  if (writesItself) {
    const Bytes written = WriteItem(*first);
    Check(written.size() >= writtenInFront, "item writes the bytes in front of its content");
    const T second(written.data() + writtenInFront,
                   static_cast<unsigned>(written.size() - writtenInFront));
    SameBytes(written, WriteItem(second), "item read back from its bytes");
    text = second.ToString();
    const Bytes again = WriteItem(second);
    SameText(text,
             T(again.data() + writtenInFront, static_cast<unsigned>(again.size() - writtenInFront))
                 .ToString(),
             "text of the item read back from its bytes");
  }
  std::unique_ptr<T> read;
  try {
    read = std::make_unique<T>(text);
  } catch (const std::runtime_error& e) {
    Check(IsRangeRefusal(e), "text of an item read from bytes refused", e.what());
    return;
  }
  const T& fromText = *read;
  // A common descriptor without its common part is the text difference of
  // support/TextRebuild.h: its bare name reads back with a default part.
  bool rebuilds = true;
  if constexpr (std::is_same_v<T, IOConfigurationDescriptorCommon>)
    rebuilds = first->ioCommonDescriptor != nullptr;
  if (rebuilds) SameText(text, fromText.ToString(), "item read back from its text");
  SameText(fromText.ToString(), T(fromText.ToString()).ToString(),
           "text of the item stable after a round trip");
  const T again(fromText.ToString());
  if (writesItself)
    SameBytes(WriteItem(fromText), WriteItem(again),
              "bytes of the item stable after a text round trip");
}

constexpr uint8_t kItemBase = 32;

void Payload(uint8_t which, const Bytes& record, uint32_t offset) {
  switch (which) {
    case 0: PayloadRoundTrip<BarometerSpecificSettings>(record, offset); break;
    case 1: PayloadRoundTrip<AccelSpecificSettings>(record, offset); break;
    case 2: PayloadRoundTrip<AccelHighGSpecificSettings>(record, offset); break;
    case 3: PayloadRoundTrip<GyroSpecificSettings>(record, offset); break;
    case 4: PayloadRoundTrip<CompassSpecificSettings>(record, offset); break;
    case 5: PayloadRoundTrip<GPSConfiguration>(record, offset); break;
    case 6: PayloadRoundTrip<SchedulerSettings>(record, offset); break;
    case 7: PayloadRoundTrip<ZuvoDAQSettings>(record, offset, false); break;
    case 8: PayloadRoundTrip<ZuvoDAQSettings>(record, offset, true); break;
    case 9: PayloadRoundTrip<ZuvoDAQCapabilities>(record, offset, false); break;
    case 10: PayloadRoundTrip<ZuvoDAQCapabilities>(record, offset, true); break;
    case 11: PayloadRoundTrip<PowerManagementSettings>(record, offset); break;
    case 12: PayloadRoundTrip<PowerManagementCapabilities>(record, offset); break;
    case 13: PayloadRoundTrip<IOConfiguration>(record, offset); break;
    case 14: PayloadRoundTrip<IOCapability>(record, offset); break;
    default: break;
  }
}

void Item(uint8_t which, const Bytes& input) {
  switch (which) {
    case 0: ItemRoundTrip<PowerManagementConfigUniPolar>(input); break;
    case 1: ItemRoundTrip<PowerManagementConfigBiPolar>(input); break;
    case 2: ItemRoundTrip<PowerManagementConfigCharging>(input); break;
    case 3: ItemRoundTrip<PowerManagementCapabilityUniPolar>(input); break;
    case 4: ItemRoundTrip<PowerManagementCapabilityBiPolar>(input); break;
    case 5: ItemRoundTrip<PowerManagementCapabilityCharging>(input); break;
    case 6: ItemRoundTrip<IOConfigurationDescriptorSpecific>(input); break;
    case 7: ItemRoundTrip<IOConfigurationDescriptorCommon>(input); break;
    case 8: ItemRoundTrip<IOModeDescriptorADC>(input, false); break;
    case 9: ItemRoundTrip<IOModeDescriptorDAC>(input, false); break;
    case 10: ItemRoundTrip<IOModeDescriptorSync>(input); break;
    case 11: ItemRoundTrip<IOModeDescriptorTriggerInput>(input); break;
    case 12: ItemRoundTrip<IOModeDescriptorTriggerOutput>(input); break;
    case 13: ItemRoundTrip<IOModeDescriptorInput>(input); break;
    case 14: ItemRoundTrip<IOModeDescriptorOutput>(input); break;
    case 15: ItemRoundTrip<IOCommonDescriptorAdvGWSync>(input, true, 1); break;
    case 16: ItemRoundTrip<IOCapabilityDescriptor>(input); break;
    default: break;
  }
}

// Seeds: the payloads of the sample descriptors, each under the selector of
// its class, written behind a zero prefix at the offsets real records use.
SeedList Seeds() {
  SeedList seeds;
  auto add = [&](uint8_t selector, const SpecificSensorSettings& p, uint32_t offset) {
    Bytes seed{selector, static_cast<uint8_t>(offset - 7)};
    const Bytes record = WritePayload(p, offset);
    seed.insert(seed.end(), record.begin(), record.end());
    seeds.push_back(seed);
  };
  auto addItem = [&](uint8_t which, const Bytes& item) {
    seeds.push_back(WithSelector(static_cast<uint8_t>(kItemBase + which), item));
  };
  for (uint32_t offset : {7u, 12u, 20u}) {
    add(0, BarometerSpecificSettings(L"x --bSensorMode=3 --bWomThreshold=7"), offset);
    add(1, AccelSpecificSettings(), offset);
    add(2, AccelHighGSpecificSettings(), offset);
    add(3, GyroSpecificSettings(), offset);
    add(4, CompassSpecificSettings(), offset);
    add(5, GPSConfiguration(), offset);
    add(6, SchedulerSettings(L"x --enableScheduler=true"), offset);
  }
  const ZuvoDAQSettings daq(
      L"x --channelConfig=\"ZuvoDAQChannelConfigHardwareGain --descrID=4 --gain=3\""
      L" --channelConfig=\"ZuvoDAQChannelConfigTEDS\""
      L" --channelConfig=\"ZuvoDAQChannelConfigADC\"");
  add(7, daq, 12);
  add(8, daq, 12);
  const ZuvoDAQCapabilities caps(
      L"x --channelCapability=\"ZuvoDAQChannelCapabilityInputStage --acCouplingSupported=true\""
      L" --channelCapability=\"ZuvoDAQChannelCapabilityADC\"");
  add(9, caps, 7);
  add(10, caps, 7);
  const PowerManagementSettings power(
      L"x --powerConfig=\"PowerManagementConfigUniPolar --enableSupply=true\""
      L" --powerConfig=\"PowerManagementConfigCharging\"");
  add(11, power, 7);
  const PowerManagementCapabilities powerCaps(
      L"x --powerCapability=\"PowerManagementCapabilityBiPolar --bitfield=3\"");
  add(12, powerCaps, 7);
  const IOConfiguration io(
      L"x --ioConfig=\"IOConfigurationDescriptorSpecific --ioID=3\""
      L" --ioConfig=\"IOConfigurationDescriptorCommon\"");
  add(13, io, 7);
  add(14, IOCapability(L"IOCapability --ioCapability=\"IOCapabilityDescriptor --ioID=4\""), 7);

  addItem(0, WriteItem(PowerManagementConfigUniPolar()));
  addItem(1, WriteItem(PowerManagementConfigBiPolar()));
  addItem(2, WriteItem(PowerManagementConfigCharging()));
  addItem(3, WriteItem(PowerManagementCapabilityUniPolar()));
  addItem(4, WriteItem(PowerManagementCapabilityBiPolar()));
  addItem(5, WriteItem(PowerManagementCapabilityCharging()));
  addItem(6, WriteItem(
                 IOConfigurationDescriptorSpecific(L"IOConfigurationDescriptorSpecific --ioID=3")));
  addItem(7, WriteItem(IOConfigurationDescriptorCommon(L"IOConfigurationDescriptorCommon")));
  addItem(8, WriteItem(IOModeDescriptorADC()));
  addItem(9, WriteItem(IOModeDescriptorDAC()));
  addItem(10, WriteItem(IOModeDescriptorSync()));
  addItem(11, WriteItem(IOModeDescriptorTriggerInput()));
  addItem(12, WriteItem(IOModeDescriptorTriggerOutput()));
  addItem(13, WriteItem(IOModeDescriptorInput()));
  addItem(14, WriteItem(IOModeDescriptorOutput()));
  addItem(15, WriteItem(IOCommonDescriptorAdvGWSync()));
  addItem(16, WriteItem(IOCapabilityDescriptor()));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t selector = in.U8();
  if (selector < kItemBase) {
    // A record holds at least its header and sampler part (7 bytes) in
    // front of the payload: its mode bits live in record bytes 5 and 6.
    const uint32_t offset = 7 + in.U8();
    Payload(selector, in.Rest(), offset);
  } else {
    Item(static_cast<uint8_t>(selector - kItemBase), in.Rest());
  }
  return 0;
}
