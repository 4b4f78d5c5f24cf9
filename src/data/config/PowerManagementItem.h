#pragma once
// What the power-management configuration and capability items share: the
// numbering of their kinds, the three-byte item header and its text keys.
//
//   byte 0      item length, header included
//   byte 1      descrID (kind)
//   byte 2      bits 7-5 instance, bits 4-0 the kind's own bits
//
// Both families' bases (PowerManagementConfig, PowerManagementCapability)
// are one template over the family, PowerManagementItem: it holds the header
// as descrLength, descrID and instance, and reads, writes and prints it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>

#include "data/ByteCodec.h"
#include "data/TextFwd.h"
#include "data/config/ItemKindMembers.h"

namespace velmora {

enum class PowerManagementDescriptorID : uint8_t {
  UniPolar = 0,  // unipolar supply output
  BiPolar = 1,   // bipolar supply output
  Charging = 2,  // battery charger
  None = 3,      // the input named no kind; 3 to 255 build no item
};

namespace detail {

constexpr unsigned kPowerItemHeaderSize = 3;

struct PowerItemHeader {
  unsigned length = 0;  // a text's or a kind's length may exceed one byte
  uint8_t id = static_cast<uint8_t>(PowerManagementDescriptorID::None);
  uint8_t instance = 0;
};

// The header of the item at `data`, when more than two bytes are given;
// otherwise the defaults (length 0, kind None, instance 0).
PowerItemHeader ReadPowerItemHeader(const uint8_t* data, unsigned length, const char* owner);

// Writes the header of an item of `itemLength` bytes, the kind's bits 0.
// Refuses (std::runtime_error naming `owner`) a length that one byte cannot
// state, before writing anything.
void WritePowerItemHeader(ByteWriter& out, unsigned itemLength, uint8_t id, uint8_t instance,
                          const char* owner);

// The header keys (descrLength, descrID, instance), declared once: a family's
// option set (named `caption`), the read of its texts (errors logged at -1
// and thrown with `errorPrefix`) and the header text
// " --descrLength=<n> --descrID=<n> --instance=<n>". Each family keeps one.
class PowerItemHeaderText {
public:
  PowerItemHeaderText(const char* caption, const char* errorPrefix);
  ~PowerItemHeaderText();
  PowerItemHeaderText(const PowerItemHeaderText&) = delete;
  PowerItemHeaderText& operator=(const PowerItemHeaderText&) = delete;

  const boost::program_options::options_description& Description() const;
  // The header keys of `text`; the kind is `whenAbsent` unless the text gives
  // "--descrID". Errors are logged as coming from `where`.
  PowerItemHeader Read(const std::wstring& text, PowerManagementDescriptorID whenAbsent,
                       const std::source_location& where) const;
  std::wstring Text(const PowerItemHeader& header) const;

private:
  std::unique_ptr<text::RecordText<PowerItemHeader>> fields_;
};

}  // namespace detail

// The base of either family's items: the header. `Family` names the family
// in its texts and errors: Family::kName ("PowerManagementConfig"),
// Family::kCaption ("<kName> Options") and Family::kErrorPrefix
// ("<kName> exception: ").
template <class Family>
struct PowerManagementItem {
  uint8_t descrLength = 0;  // as stated by the bytes or text read
  PowerManagementDescriptorID descrID;
  uint8_t instance = 0;  // 3 bits on the wire

  virtual ~PowerManagementItem() = default;
  PowerManagementItem(const PowerManagementItem&) = default;
  PowerManagementItem& operator=(const PowerManagementItem&) = default;
  PowerManagementItem(PowerManagementItem&&) = default;
  PowerManagementItem& operator=(PowerManagementItem&&) = default;

  PowerManagementDescriptorID GetDescrID() const { return descrID; }
  // The base: descrLength; the kinds: their own wire length.
  virtual unsigned GetLength() const { return descrLength; }
  // Writes the item at the writer's position; the base writes the header.
  // Throws std::runtime_error for an item
  // longer than 255 bytes, before writing.
  virtual void Encode(ByteWriter& out) const {
    detail::WritePowerItemHeader(out, GetLength(), static_cast<uint8_t>(descrID), instance,
                                 Family::kName);
  }
  // The header keys, without a class name.
  virtual std::wstring ToString() const {
    return HeaderText().Text({GetLength(), static_cast<uint8_t>(descrID), instance});
  }
  static const boost::program_options::options_description& GetOptionDescription() {
    return HeaderText().Description();
  }

protected:
  explicit PowerManagementItem(PowerManagementDescriptorID id) : descrID(id) {}
  // The header, when more than two bytes are given.
  PowerManagementItem(const uint8_t* data, unsigned length) {
    Assign(detail::ReadPowerItemHeader(data, length, Family::kName));
  }
  // The header keys of a text; descrID `whenAbsent` without the key.
  PowerManagementItem(const std::wstring& text, PowerManagementDescriptorID whenAbsent,
                      const std::source_location& where) {
    Assign(HeaderText().Read(text, whenAbsent, where));
  }

private:
  static const detail::PowerItemHeaderText& HeaderText() {
    static const detail::PowerItemHeaderText header(Family::kCaption, Family::kErrorPrefix);
    return header;
  }
  void Assign(const detail::PowerItemHeader& h) {
    descrLength = static_cast<uint8_t>(h.length);
    descrID = static_cast<PowerManagementDescriptorID>(h.id);
    instance = h.instance;
  }
};

}  // namespace velmora

// Declares a family's base (PowerManagementConfig, PowerManagementCapability):
// its name in texts and errors, and its constructors. The text constructors
// are the family's own (VM_POWER_FAMILY_TEXT_CONSTRUCTORS in its .cpp), so a
// header text error is logged under the family's name.
#define VM_POWER_FAMILY(Family)                                                             \
  struct Family : ::velmora::PowerManagementItem<Family> {                                  \
    static constexpr const char* kName = #Family;                                           \
    static constexpr const char* kCaption = #Family " Options";                             \
    static constexpr const char* kErrorPrefix = #Family " exception: ";                     \
                                                                                            \
    explicit Family(::velmora::PowerManagementDescriptorID id) : PowerManagementItem(id) {} \
    /* The header, when more than two bytes are given. */                                   \
    Family(const uint8_t* data, unsigned length) : PowerManagementItem(data, length) {}     \
    /* The header keys of a text; descrID None when absent. */                              \
    explicit Family(const std::wstring& text);                                              \
                                                                                            \
  protected:                                                                                \
    /* Kind text step: descrID from the text, `whenAbsent` without the key. */              \
    Family(const std::wstring& text, ::velmora::PowerManagementDescriptorID whenAbsent);    \
  }

#define VM_POWER_FAMILY_TEXT_CONSTRUCTORS(Family)                                             \
  Family::Family(const std::wstring& text)                                                    \
      : Family(text, ::velmora::PowerManagementDescriptorID::None) {}                         \
  Family::Family(const std::wstring& text, ::velmora::PowerManagementDescriptorID whenAbsent) \
      : PowerManagementItem(text, whenAbsent, std::source_location::current()) {}
