/*
 * Builds a connection's settings from a name and a link kind or from text, and writes them back as
 * text. One table, connectionFields, describes the options for both reading and writing, with each
 * link kind as a nested entry. The link is a variant that holds at most one kind, and the port
 * name and connection type are derived from it on request. A record built from text must end up
 * with a link, while one built from a kind may stay without.
 */
#include "dll/ConnectionSettings.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <type_traits>

#include "dll/DebugLog.h"
#include "dll/SettingsText.h"

namespace velmora {

namespace {

// The kind of each alternative of LinkSettings, by its index.
constexpr ConnectionType kLinkKinds[] = {ConnectionType::Unset, ConnectionType::Serial,
                                         ConnectionType::Ethernet, ConnectionType::External,
                                         ConnectionType::BLE};
// The size check catches a kind added to only one of the two lists; the checks below catch a
// changed order, which would make GetConnectionType report the wrong kind.
static_assert(std::size(kLinkKinds) == std::variant_size_v<LinkSettings>);
static_assert(std::is_same_v<std::variant_alternative_t<1, LinkSettings>, SerialSettings>);
static_assert(std::is_same_v<std::variant_alternative_t<2, LinkSettings>, EthernetSettings>);
static_assert(std::is_same_v<std::variant_alternative_t<3, LinkSettings>, ExternalConnSettings>);
static_assert(std::is_same_v<std::variant_alternative_t<4, LinkSettings>, BLEConnSettings>);

// The link settings a kind starts with, named `name`.
struct LinkKindRow {
  ConnectionType type;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  LinkSettings (*make)(const std::wstring& name);
};
// Unset has no row, so asking for it takes the same path as an unknown type.
const LinkKindRow kLinkKindRows[] = {
    {ConnectionType::Serial,
     [](const std::wstring& n) -> LinkSettings {
       return SerialSettings(n, 460800, FlowControl::Hardware, L"", ProtocolVersion::None);
     }},
    {ConnectionType::Ethernet,
     [](const std::wstring& n) -> LinkSettings { return EthernetSettings(n, 0xBABE); }},
    {ConnectionType::External,
     [](const std::wstring& n) -> LinkSettings { return ExternalConnSettings(n, nullptr); }},
    {ConnectionType::BLE,
     [](const std::wstring& n) -> LinkSettings { return BLEConnSettings(n, L""); }},
};

// The name a link's settings give their port.
struct LinkSettingsName {
  // Held by reference, so the string must outlive the visitor; both uses here finish within one
  // expression. A kind added to LinkSettings needs an overload below, or std::visit in GetName
  // does not compile.
  const std::wstring& fallback;
  std::wstring operator()(std::monostate) const { return fallback; }
  std::wstring operator()(const SerialSettings& s) const { return s.device; }
  std::wstring operator()(const EthernetSettings& s) const { return s.adapterName; }
  std::wstring operator()(const ExternalConnSettings& s) const { return s.name; }
  std::wstring operator()(const BLEConnSettings& s) const { return s.macAddress; }
};

// One kind's settings as a nested text entry. Read: the first kind whose
// settings carry a name becomes the link. Written: the link's settings, or
// the kind's defaults when the link is of another kind.
template <class L>
void addLinkEntry(text::RecordText<ConnectionSettings>& f, const char* key, const char* help) {
  // The three functions declare the option, read it and write it. They capture key as a bare
  // pointer, so it must outlive the table; the callers pass string literals.
  f.AddCustom(
      key, [key, help](text::OptionSet& o) { o.Add(key, std::wstring(), help); },
      [key](const text::ParsedText& p, ConnectionSettings& r) {
        const std::wstring t = p.Get<std::wstring>(key);
        if (t.empty()) return;
        L parsed(t);  // parsed even when not chosen: its errors are the text's
        const std::wstring none;
        // Once a link is set, later kinds no longer replace it. The name is what marks a kind as
        // chosen, because ToString writes the other kinds too, with their defaults.
        if (std::holds_alternative<std::monostate>(r.link) &&
            !LinkSettingsName{none}(parsed).empty()) {
          r.link = std::move(parsed);
        }
      },
      [key](text::TextBuilder& b, const ConnectionSettings& r) {
        const L* l = r.LinkIf<L>();
        // Reading the text back relies on default settings carrying no name: an earlier kind whose
        // default had one would take the link.
        b.AddNested(key, l ? l->ToString() : L().ToString());
      });
}

const text::RecordText<ConnectionSettings>& connectionFields() {
  using R = ConnectionSettings;
  // Built on first use, which the language makes safe across threads, and kept until the program
  // ends, so the returned reference stays valid.
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed ConnectionSettings options");
    // The defaults given here repeat the member initializers in the header, such as 4 for
    // paddingMultiple. Change both together, or a record read from text will differ from a
    // default-constructed one.
    f.Add<bool>("reliableUnrouted", &R::reliableUnrouted, true,
                "send unrouted messages (i.e. without gateway) reliable (true) or unreliable "
                "(false)");
    f.Add<bool>("logThread", &R::logThread, true,
                "use thread for logging (true), or block serial thread while logging (false)");
    f.Add<uint32_t>("sourceID", &R::sourceID, 0,
                    "the identifier used as source for command and configuration messages");
    f.Add<uint32_t>("maxDataBuffer", &R::maxDataBuffer, 0,
                    "maximum size of DataBuffer to avoid memory problems with slow or no "
                    "buffered reading");
    f.AddText("lastOpened", &R::lastOpened, L"", "last time port is opened");
    f.Add<uint32_t>("paddingMultiple", &R::paddingMultiple, 4,
                    "number of bytes up to which to pad serial messages, e.g. 0 or 1 to disable "
                    "padding, 4 for padding up to 4-byte multiple");
    f.Add<uint32_t>("reconnectInterval", &R::reconnectInterval, 0,
                    "Interval in seconds after which to automatically try to reconnect after an "
                    "error, 0 to disable.");
    f.Add<uint32_t>("keepAliveInterval", &R::keepAliveInterval, 0,
                    "Interval in seconds for broadcasting a ping-message, 0 to disable.");
    // The order of these four entries is the order of preference: a text that names both a serial
    // device and a Bluetooth LE address yields the serial link. Keep it in step with LinkSettings.
    addLinkEntry<SerialSettings>(
        f, "serialSettings",
        "Add serialSettings description, surround its options with \"quotes\"");
    addLinkEntry<EthernetSettings>(
        f, "ethernetSettings",
        "Add ethernetSettings description, surround its options with \"quotes\"");
    addLinkEntry<ExternalConnSettings>(
        f, "externalConnSettings",
        "Add externalConnSettings description, surround its options with \"quotes\"");
    addLinkEntry<BLEConnSettings>(
        f, "bleConnSettings",
        "Add bleConnSettings description, surround its options with \"quotes\"");
    return f;
  }();
  return f;
}

}  // namespace

// An unknown type does not throw: the record then reports Unset, and GetName returns the given
// name.
ConnectionSettings::ConnectionSettings(const std::wstring& name_, ConnectionType type_)
    : name(name_) {
  const auto row = std::find_if(std::begin(kLinkKindRows), std::end(kLinkKindRows),
                                [type_](const LinkKindRow& r) { return r.type == type_; });
  if (row == std::end(kLinkKindRows)) {
    VM_LOG(-1, "Unknown connectionType: " << static_cast<uint32_t>(type_));
    return;
  }
  link = row->make(name_);
}

ConnectionSettings::ConnectionSettings(const std::wstring& text) {
  const auto parsed = text::ParseRecord(text, connectionFields().Description(),
                                        "ConnectionSettings exception: ", -1);
  // There is no entry for name, so it stays empty in a record made from text, and GetName answers
  // from the link.
  connectionFields().Read(parsed, *this);
  // Reached when the text itself parsed but no kind in it carried a name, for example when it sets
  // only common options.
  if (std::holds_alternative<std::monostate>(link)) {
    throw std::runtime_error("SerialSettingsConnectionSettings: no valid connection type provided");
  }
}

// Both members use the same table as the text constructor, so an option added to connectionFields
// reaches the description, the reading and the writing together.
VM_SETTINGS_DESCRIPTION_AND_TEXT(ConnectionSettings, connectionFields)

std::wstring ConnectionSettings::GetName() const {
  return std::visit(LinkSettingsName{name}, link);
}

// The kind is not stored, so it follows every assignment to link. The table is needed because
// variant indexes and enum values differ: Bluetooth LE settings have index 4 but the enum value 3,
// while 4 stands for Unset.
ConnectionType ConnectionSettings::GetConnectionType() const { return kLinkKinds[link.index()]; }

}  // namespace velmora
