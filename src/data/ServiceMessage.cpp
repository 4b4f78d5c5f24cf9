/*
 * Turns the raw bytes of service replies into typed response objects and renders those objects as
 * text. A typical parsing constructor receives the whole message with the payload's bounds,
 * narrows it through payloadOf and takes fields off a ByteReader in wire order. The list replies
 * that use the reader repeat an entry only while its fixed part still fits, so a short message
 * yields fewer entries or default fields. Lists become text through listText and versions through
 * versionText. ServiceMessage also translates message numbers between protocol versions 0 and 1.
 */
#include "data/ServiceMessage.h"

#include <algorithm>

#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "data/TextForm.h"

namespace velmora {

namespace {

using text::FormatNumber;

// The payload range of a reply, clamped to the received message so that a
// range from outside can never make a parser read past the data.
std::span<const uint8_t> payloadOf(std::span<const uint8_t> data, uint32_t start, uint32_t end) {
  // With 10 bytes of data, start 4 and end 20, e becomes 10 and the payload is the last six bytes.
  const size_t e = std::min<size_t>(end, data.size());
  // Covers a start beyond the data as well as an empty or reversed range; without it the unsigned
  // e - start would wrap and subspan would be called outside its bounds.
  if (start >= e) return {};
  return data.subspan(start, e - start);
}

// A run of bytes up to a 0 byte or the end, each byte one wide character; the
// terminator is consumed when there is one.
std::wstring readText(ByteReader& r) {
  // At the end of the data this gives an empty string and consumes nothing, so a caller may ask
  // for several texts in a row even when the later ones were not sent.
  std::wstring s;
  while (!r.AtEnd()) {
    const uint8_t c = r.U8();
    if (c == 0) break;
    // Widened byte by byte, so a multi-byte encoding is not decoded: each of its bytes becomes a
    // character of its own.
    s.push_back(static_cast<wchar_t>(c));
  }
  return s;
}

ServiceVersionNumbers readVersion(ByteReader& r) {
  ServiceVersionNumbers v{};
  // One byte for each number, most significant number first, as versionText prints them: bytes 1,
  // 2, 3 read as 1.2.3.
  for (auto& n : v) n = r.U8();
  return v;
}

std::wstring versionText(const ServiceVersionNumbers& v) {
  return FormatNumber(v[0]) + L"." + FormatNumber(v[1]) + L"." + FormatNumber(v[2]);
}

// "," before every entry but the first, then " '<entry>'".
template <class Entry>
std::wstring listText(const wchar_t* className, const std::vector<Entry>& entries) {
  // Entry needs a ToString of its own. Entries a and b give "Name 'a', 'b'"; an empty list gives
  // the class name alone.
  std::wstring s = className;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) s += L",";
    s += L" '" + entries[i].ToString() + L"'";
  }
  return s;
}

constexpr uint8_t kFormShort = 0;
constexpr uint8_t kFormLong = 1;
// The least a short reply holds: head byte, packed hardware byte and three version bytes (1 + 1 +
// 3).
constexpr size_t kShortFormSize = 5;
// The least a long reply holds: head 1, hardware ID 4, option code 1, revision 1, PCA number 3 and
// version 3, together 13.
constexpr size_t kLongFormSize = 13;
constexpr uint32_t kZuvoDaq = static_cast<uint32_t>(ServiceHardwareTypeID::ZuvoDAQ);

}  // namespace

// ---------------------------------------------------------------------------
// ServiceMessage

ServiceMessage::ServiceMessage(const ServiceGroup& g, const uint8_t& t) : group(g), type(t) {}

std::wstring ServiceMessage::ToString() const { return L"ServiceMessage"; }
ServiceGroup ServiceMessage::GetGroup() const { return group; }
uint8_t ServiceMessage::GetType() const { return type; }

// Each group owns a block of version-0 numbers, to which the type is added. A group or type
// without a number there ends in Default, so callers have to expect that value.
ServiceV0ID ServiceMessage::ServiceV1toV0(const ServiceGroup& g, const uint8_t& t) {
  const auto id = [](int v) { return static_cast<ServiceV0ID>(v); };
  switch (g) {
    case ServiceGroup::General:
      if (t == 1 || t == 2) return id(10 + t);
      break;
    case ServiceGroup::Device:
      if (t == 0 || t == 1) return id(20 + t);
      // The device block has a gap: types 0 and 1 are 20 and 21, but types 2 and 3 continue at 26
      // and 27, hence the different base.
      if (t == 2 || t == 3) return id(24 + t);
      break;
    case ServiceGroup::InterfaceList:
      if (t == 0) return id(30);
      break;
    case ServiceGroup::AddressResolutionList:
      // The type is unsigned, so the upper bound alone keeps the sum inside the block, here 34 to
      // 37.
      if (t <= 3) return id(34 + t);
      break;
    case ServiceGroup::ForwarderList:
      if (t <= 2) return id(40 + t);
      break;
    case ServiceGroup::ConnectorList:
      if (t <= 2) return id(44 + t);
      break;
    case ServiceGroup::Radio:
      if (t <= 3) return id(48 + t);
      break;
    case ServiceGroup::Mac:
      if (t <= 7) return id(52 + t);
      break;
    default: break;
  }
  return ServiceV0ID::Default;
}

const std::pair<ServiceGroup, uint8_t> ServiceMessage::ServiceV0toV1(const ServiceV0ID& id) {
  // Compared as a plain integer because the id may come from a cast and match no named enumerator.
  // For example, 27 lies in the second device range and becomes Device type 3 (27 - 24).
  const int v = static_cast<int>(id);
  const auto pair = [](ServiceGroup g, int t) { return std::pair{g, static_cast<uint8_t>(t)}; };
  if (v == 11 || v == 12) return pair(ServiceGroup::General, v - 10);
  if (v == 20 || v == 21) return pair(ServiceGroup::Device, v - 20);
  if (v == 26 || v == 27) return pair(ServiceGroup::Device, v - 24);
  if (v == 30) return pair(ServiceGroup::InterfaceList, 0);
  if (v >= 34 && v <= 37) return pair(ServiceGroup::AddressResolutionList, v - 34);
  if (v >= 40 && v <= 42) return pair(ServiceGroup::ForwarderList, v - 40);
  if (v >= 44 && v <= 46) return pair(ServiceGroup::ConnectorList, v - 44);
  if (v >= 48 && v <= 55) return pair(ServiceGroup::Mac, v - 48);
  // Version-0 devices number the radio queries with the first two swapped.
  static constexpr int kRadioTypes[4] = {1, 0, 2, 3};
  if (v >= 56 && v <= 59) return pair(ServiceGroup::Radio, kRadioTypes[v - 56]);
  // An unknown id is not reported as an error: it comes back as General type 0, and the caller
  // cannot tell the two apart.
  return pair(ServiceGroup::General, 0);
}

// ---------------------------------------------------------------------------
// Request and response bases

ServiceRequest::ServiceRequest(const ServiceGroup& g, const uint8_t& t, const ServiceVersion& v,
                               const std::vector<uint8_t>& p)
    : ServiceMessage(g, t), version(v), payload(p) {}

std::wstring ServiceRequest::ToString() const {
  return L"ServiceRequest version=" + FormatNumber(static_cast<int32_t>(version)) + L", msgGroup=" +
         FormatNumber(static_cast<int32_t>(group)) + L", msgType=" + FormatNumber(type) +
         L", payload='" + utils::toHexString(payload, 0) + L"'";
}

ServiceResponse::ServiceResponse(const ServiceGroup& g, const uint8_t& t) : ServiceMessage(g, t) {}

std::wstring ServiceResponse::ToString() const { return L"ServiceResponse"; }

// ---------------------------------------------------------------------------
// Echo and error

ServiceResponseEcho::ServiceResponseEcho(std::span<const uint8_t> data, uint32_t, uint32_t)
    : ServiceResponse(ServiceGroup::General, 0) {
  // The protocol version sits in the header's first byte, not in the payload.
  if (!data.empty()) version = data[0] >> 6;
}

std::wstring ServiceResponseEcho::ToString() const {
  return L"ServiceResponseEcho version=" + FormatNumber(version);
}

ServiceResponseError::ServiceResponseError(std::span<const uint8_t> data, uint32_t start,
                                           uint32_t end)
    : ServiceResponse(ServiceGroup::General, 2) {
  // The first payload byte is the error code and further bytes are ignored; with an empty payload,
  // error keeps its default.
  const auto payload = payloadOf(data, start, end);
  if (!payload.empty()) error = payload[0];
}

std::wstring ServiceResponseError::ToString() const {
  return L"ServiceResponseError error=" + FormatNumber(error);
}

// ---------------------------------------------------------------------------
// Version

std::wstring ServiceResponseGetVersionExtended::ToString() const {
  return L"type=" + FormatNumber(type) + L", name='" + name + L"', version=" +
         versionText(version) + L", versionInfo='" + versionInfo + L"', options='" + options + L"'";
}

std::wstring ServiceResponseGetVersionExtended::GetEntryTypeString() const {
  // Indexed by the entry's type byte, so the order is part of the wire format. GetVersionString
  // relies on type 0 being the application.
  static const wchar_t* const kNames[] = {L"Application", L"Module", L"Tool", L"Sub-PCA",
                                          L"Sub-PCA-FW"};
  // The type comes straight from the message and can be any byte value; 5 and above have no name
  // here.
  return type < std::size(kNames) ? kNames[type] : L"Unknown";
}

ServiceResponseGetVersion::ServiceResponseGetVersion() : ServiceResponse(ServiceGroup::Device, 3) {}

ServiceResponseGetVersion::ServiceResponseGetVersion(const ServiceHardwareTypeID& hw,
                                                     const ServiceRevisionTypeID& revision)
    : ServiceResponse(ServiceGroup::Device, 3), hardwareID(hw), hardwareRevisionID(revision) {}

ServiceResponseGetVersion::ServiceResponseGetVersion(std::span<const uint8_t> data, uint32_t start,
                                                     uint32_t end)
    : ServiceResponse(ServiceGroup::Device, 3) {
  const auto payload = payloadOf(data, start, end);
  if (payload.empty()) return;
  // The reply's own copy of the payload: it can be changed below without touching the received
  // message, and the fields are then read from it.
  rawData.assign(payload.begin(), payload.end());

  // Some zuvoDAQ firmware sends the long form without its marker: repair the
  // stored copy so that log files carry a readable reply.
  if (rawData.size() >= kShortFormSize) {
    // Looks at the four bytes behind the head, where the long form keeps its hardware ID. The size
    // check above guarantees just these 1 + 4 bytes.
    ByteReader probe(rawData, "ServiceResponseGetVersion");
    // 0x41 is form 1 in the top two bits and firmware 1 in the low six, so the repair also
    // replaces the firmware number that was sent.
    if (probe.PeekU32(1) == kZuvoDaq && (rawData[0] >> 6) != kFormLong) rawData[0] = 0x41;
  }

  // Created after the repair, so that the head read next already names the long form.
  ByteReader r(rawData, "ServiceResponseGetVersion");
  const uint8_t head = r.U8();
  // The head packs two values: 0x41 gives firmwareID 1 (low six bits) and form 1 (top two).
  firmwareID = head & 0x3F;
  const uint8_t form = head >> 6;
  if (form == kFormShort && rawData.size() >= kShortFormSize) {
    // Hardware and revision share one byte here: 0x1A is hardware 3 (upper five bits) and revision
    // 2 (lower three).
    const uint8_t hw = r.U8();
    hardwareID = static_cast<ServiceHardwareTypeID>(hw >> 3);
    hardwareRevisionID = static_cast<ServiceRevisionTypeID>(hw & 0x07);
    version = readVersion(r);
  } else if (form == kFormLong && rawData.size() >= kLongFormSize) {
    // The long form gives hardware and revision fields of their own, so IDs above 31 and revisions
    // above 7 can occur only here.
    hardwareID = static_cast<ServiceHardwareTypeID>(r.U32());
    hardwareOptionCode = r.U8();
    hardwareRevisionID = static_cast<ServiceRevisionTypeID>(r.U8());
    hardwarePCANumber = r.U24();
    version = readVersion(r);
  } else {
    // An unknown form, or a reply too short for its form, keeps rawData and firmwareID only. A
    // repaired reply of fewer than 13 bytes ends here too.
    return;
  }

  // Both forms may be followed by extended entries. Four bytes are the type and the version; the
  // three texts may be empty or cut off by the end. Each pass consumes at least those four bytes,
  // so the loop ends, and a shorter rest is ignored.
  while (r.Remaining() >= 4) {
    ServiceResponseGetVersionExtended e;
    e.type = r.U8();
    e.version = readVersion(r);
    e.name = readText(r);
    e.versionInfo = readText(r);
    e.options = readText(r);
    extended.push_back(std::move(e));
  }
}

std::wstring ServiceResponseGetVersion::ToString() const {
  std::wstring s = L"ServiceResponseGetVersion hardwareID=" +
                   FormatNumber(static_cast<uint32_t>(hardwareID)) + L", hardwareRevisionID=" +
                   FormatNumber(static_cast<uint8_t>(hardwareRevisionID)) +
                   L", hardwareOptionCode=" + FormatNumber(hardwareOptionCode) +
                   L", hardwarePCANumber=" + FormatNumber(hardwarePCANumber) + L", firmwareID=" +
                   FormatNumber(firmwareID) + L", version=" + versionText(version);
  for (const auto& e : extended) s += L", '" + e.ToString() + L"'";
  return s;
}

std::wstring ServiceResponseGetVersion::GetHardwareString() const {
  using H = ServiceHardwareTypeID;
  // The ID is cast from received bytes and need not match an enumerator, which is why the default
  // case is needed. Two models are told apart further by firmwareID, so that field has to be set
  // before the name is asked for.
  switch (hardwareID) {
    case H::TarsynGateway: return L"Tarsyn Gateway";
    case H::Tarsyn3D: return L"Tarsyn-3D";
    case H::Kavel: return L"Kavel";
    case H::KavelGateway: return L"Kavel Gateway";
    case H::KRyn4000: return firmwareID == 6 ? L"K-Ryn 4000 Gateway" : L"K-Ryn 4000";
    case H::TarsynMini: return firmwareID == 2 ? L"Tarsyn-mini Bluetooth" : L"Tarsyn-mini";
    case H::AdvancedVelmoraGateway: return L"Advanced Velmora Gateway";
    case H::BasicVelmoraGateway: return L"Basic Velmora Gateway";
    case H::TarsynMiniBluetooth: return L"Tarsyn-mini Bluetooth";
    case H::TarsynMiniGNSS: return L"Tarsyn-mini GNSS";
    case H::TarsynMiniBluetoothGNSS: return L"Tarsyn-mini Bluetooth GNSS";
    case H::TarsynMiniBTLE: return L"Tarsyn-mini BTLE";
    case H::ZuvoDAQ: return L"zuvoDAQ";
    case H::KRyn4000Gateway: return L"K-Ryn 4000 Gateway";
    case H::BasicHovaProGateway: return L"Basic Hova-Pro Gateway";
    case H::AdvancedHovaProGateway: return L"Advanced Hova-Pro Gateway";
    case H::TarsynV:
    case H::TarsynV2: return L"Tarsyn-V";
    case H::TarsynVGNSS:
    case H::TarsynVGNSS2: return L"Tarsyn-V GNSS";
    default: return L"Unknown";
  }
}

// Goes through a temporary that has no reply behind it, so firmwareID has its default value and
// names that depend on the firmware are chosen by that.
std::wstring ServiceResponseGetVersion::ToHardwareString(const ServiceHardwareTypeID& hw) {
  return ServiceResponseGetVersion(hw, ServiceRevisionTypeID::Rev0).GetHardwareString();
}

std::wstring ServiceResponseGetVersion::GetRevisionString() const {
  static const wchar_t* const kNames[] = {L"rev0", L"revA", L"revB", L"revC",
                                          L"revD", L"revE", L"revF", L"revG"};
  const auto r = static_cast<uint8_t>(hardwareRevisionID);
  // A short reply carries three revision bits and always fits the eight names; a long reply
  // carries a whole byte, so 8 and above give "rev?".
  return r < std::size(kNames) ? kNames[r] : L"rev?";
}

std::wstring ServiceResponseGetVersion::GetVersionString() const {
  std::wstring s = L"v" + versionText(version);
  // The first application entry decides; later ones of the same type are not looked at.
  const auto app =
      std::find_if(extended.begin(), extended.end(), [](const auto& e) { return e.type == 0; });
  if (app != extended.end() && !app->versionInfo.empty()) {
    // Keeps the part before the first dash: version 1.2.3 with info "abc-def" gives "v1.2.3+abc".
    // Without a dash, find returns npos and substr takes the whole text.
    s += L"+" + app->versionInfo.substr(0, app->versionInfo.find(L'-'));
  }
  return s;
}

// ---------------------------------------------------------------------------
// Serial number

ServiceResponseGetSerialNr::ServiceResponseGetSerialNr()
    : ServiceResponse(ServiceGroup::Device, 2) {}

ServiceResponseGetSerialNr::ServiceResponseGetSerialNr(std::span<const uint8_t> data,
                                                       uint32_t start, uint32_t end)
    : ServiceResponse(ServiceGroup::Device, 2) {
  const auto payload = payloadOf(data, start, end);
  // The payload size is already clamped, so the announced length is checked as well: 12 bytes of
  // data with start 4 and end 16 leave 8 bytes but announce 12, and are refused. A refused reply
  // keeps rawData empty and serialNr at its default.
  if (payload.size() != 8 || end - start != 8) return;
  rawData.assign(payload.begin(), payload.end());
  ByteReader r(rawData, "ServiceResponseGetSerialNr");
  serialNr = r.U64();
}

std::wstring ServiceResponseGetSerialNr::ToString() const {
  return L"ServiceResponseGetSerialNr serialNr=" + FormatNumber(serialNr);
}

std::wstring ServiceResponseGetSerialNr::GetHexString() const {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring s(16, L'0');
  // Filled from the right, lowest four bits first, so the text always has 16 digits: 0x2F becomes
  // fourteen zeros followed by 2F.
  for (int i = 0; i < 16; ++i) s[15 - i] = kDigits[(serialNr >> (4 * i)) & 0xF];
  return s;
}

// ---------------------------------------------------------------------------
// Process statistics and network tables

std::wstring ServiceResponseProcessStats::ToString() const {
  return L" name='" + name + L"', state=" + FormatNumber(state) + L", flags=" +
         FormatNumber(flags) + L", stack=" + FormatNumber(stack);
}

ServiceResponseGetProcessStats::ServiceResponseGetProcessStats(std::span<const uint8_t> data,
                                                               uint32_t start, uint32_t end)
    : ServiceResponse(ServiceGroup::Device, 4) {
  const auto payload = payloadOf(data, start, end);
  ByteReader r(payload.data(), payload.size(), "ServiceResponseGetProcessStats");
  // State 1, flags 2 and stack 1 make the four fixed bytes; the name behind them runs to its 0
  // byte or to the end of the payload.
  while (r.Remaining() >= 4) {
    ServiceResponseProcessStats e;
    e.state = r.U8();
    e.flags = r.U16();
    e.stack = r.U8();
    e.name = readText(r);
    entries.push_back(std::move(e));
  }
}

std::wstring ServiceResponseGetProcessStats::ToString() const {
  return listText(L"ServiceResponseGetProcessStats", entries);
}

ServiceResponseListInterfaces::ServiceResponseListInterfaces(std::span<const uint8_t> data,
                                                             uint32_t start, uint32_t end)
    : ServiceResponse(ServiceGroup::InterfaceList, 0) {
  const auto payload = payloadOf(data, start, end);
  // The payload is the list itself, one interface per byte, kept in the order received and with
  // any duplicates.
  interfaces.assign(payload.begin(), payload.end());
}

std::wstring ServiceResponseListInterfaces::ToString() const {
  std::wstring s = L"ServiceResponseListInterfaces";
  for (size_t i = 0; i < interfaces.size(); ++i) {
    if (i > 0) s += L",";
    s += L" '" + FormatNumber(interfaces[i]) + L"'";
  }
  return s;
}

std::wstring ServiceARPentry::ToString() const {
  return L"interfaceID=" + FormatNumber(interfaceID) + L", flags=" + FormatNumber(flags) +
         L", address=" + FormatNumber(address) + L", age=" + FormatNumber(age) + L", linkType=" +
         FormatNumber(linkType) + L", linkAddress=" + FormatNumber(linkAddress);
}

ServiceResponseListARPs::ServiceResponseListARPs(std::span<const uint8_t> data, uint32_t start,
                                                 uint32_t end)
    : ServiceResponse(ServiceGroup::AddressResolutionList, 0) {
  const auto payload = payloadOf(data, start, end);
  ByteReader r(payload.data(), payload.size(), "ServiceResponseListARPs");
  // The seven bytes of an entry: the address takes two, the other five fields one each. A payload
  // of 16 bytes gives two entries, and the last two bytes are ignored.
  while (r.Remaining() >= 7) {
    ServiceARPentry e;
    e.interfaceID = r.U8();
    e.flags = r.U8();
    e.address = r.U16();
    e.age = r.S8();
    e.linkType = r.U8();
    e.linkAddress = r.U8();
    entries.push_back(e);
  }
}

std::wstring ServiceResponseListARPs::ToString() const {
  return listText(L"ServiceResponseListARPs", entries);
}

std::wstring ServiceForwarderEntry::ToString() const {
  std::wstring s = L"interfaceID=" + FormatNumber(interfaceID) + L", protocolID=" +
                   FormatNumber(protocolID) + L", minLevel=" + FormatNumber(minLevel) +
                   L", maxLevel=" + FormatNumber(maxLevel) + L", destination=";
  // No destination pairs is printed as "all"; otherwise the pairs follow as "[1,2], [3,4]".
  if (destination.empty()) return s + L"all";
  for (size_t i = 0; i < destination.size(); ++i) {
    if (i > 0) s += L", ";
    s += L"[" + FormatNumber(destination[i].first) + L"," + FormatNumber(destination[i].second) +
         L"]";
  }
  return s;
}

ServiceResponseListForwarders::ServiceResponseListForwarders(std::span<const uint8_t> data,
                                                             uint32_t start, uint32_t end)
    : ServiceResponse(ServiceGroup::ForwarderList, 0) {
  const auto payload = payloadOf(data, start, end);
  ByteReader r(payload.data(), payload.size(), "ServiceResponseListForwarders");
  while (r.Remaining() >= 5) {
    ServiceForwarderEntry e;
    e.interfaceID = r.U8();
    e.protocolID = r.U8();
    e.minLevel = r.S8();
    e.maxLevel = r.S8();
    const uint8_t count = r.U8();
    // The count is the sender's claim, so the remaining bytes limit it too: a count of 3 with four
    // bytes left gives two pairs, and the entry is still kept.
    for (uint8_t i = 0; i < count && r.Remaining() >= 2; ++i) {
      // Read in two statements because C++ does not fix the order in which function arguments are
      // evaluated; two reads inside the call could swap the pair.
      const uint8_t a = r.U8();
      const uint8_t b = r.U8();
      e.destination.emplace_back(a, b);
    }
    entries.push_back(std::move(e));
  }
}

std::wstring ServiceResponseListForwarders::ToString() const {
  return listText(L"ServiceResponseListForwarders", entries);
}

std::wstring ServiceConnectorEntry::ToString() const {
  return L"protocolID=" + FormatNumber(protocolID) + L", minLevel=" + FormatNumber(minLevel) +
         L", maxLevel=" + FormatNumber(maxLevel);
}

ServiceResponseListConnectors::ServiceResponseListConnectors(std::span<const uint8_t> data,
                                                             uint32_t start, uint32_t end)
    : ServiceResponse(ServiceGroup::ConnectorList, 0) {
  const auto payload = payloadOf(data, start, end);
  ByteReader r(payload.data(), payload.size(), "ServiceResponseListConnectors");
  // Three single-byte fields per entry; one or two bytes left over at the end are dropped.
  while (r.Remaining() >= 3) {
    ServiceConnectorEntry e;
    e.protocolID = r.U8();
    e.minLevel = r.S8();
    e.maxLevel = r.S8();
    entries.push_back(e);
  }
}

std::wstring ServiceResponseListConnectors::ToString() const {
  return listText(L"ServiceResponseListConnectors", entries);
}

// ---------------------------------------------------------------------------
// Reprogramming results

RRPResponse::RRPResponse(const bool& s, const int32_t& code)
    : ServiceResponse(ServiceGroup::Reprogramming, 0), success(s), responseCode(code) {}

// Built from values the caller passes in and not from received bytes, so there is no payload or
// rawData behind this text.
std::wstring RRPResponse::ToString() const {
  return L"RRPResponse success=" + utils::boolToString(success) + L", responseCode=" +
         FormatNumber(responseCode);
}

// This class has a type member of its own, which hides the message type of ServiceMessage:
// ToString below prints the info type, while the base still holds message type 1.
RRPProgress::RRPProgress(const bool& s, const RRPInfoType& t, const std::wstring& m)
    : ServiceResponse(ServiceGroup::Reprogramming, 1), success(s), type(t), message(m) {}

std::wstring RRPProgress::ToString() const {
  return L"RRPProgress success=" + utils::boolToString(success) + L", type=" +
         FormatNumber(static_cast<int32_t>(type)) + L", message=" + message;
}

}  // namespace velmora
