/*
 * Reads and changes the stored settings by walking the key table rather than naming fields. Each
 * row holds a pointer to a member of the settings record in a variant, and a visitor picks the
 * branch for that member's type at compile time. Records are compared through the same texts that
 * a lookup by key returns, so a difference counts only when it shows in the text.
 */
#include "SettingsFields.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "wx/SettingKeyTable.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::test {

namespace {

wxString FieldTextOf(const VelmoraStudioConfig& config, const SettingKey& k) {
  return std::visit(
      [&](auto member) -> wxString {
        const auto& field = config.*member;
        using T = std::remove_cvref_t<decltype(field)>;
        // The branches must be `if constexpr`: the visitor is instantiated once per member type,
        // and a branch written for another type would not compile.
        if constexpr (std::is_same_v<T, bool>) {
          return field ? "1" : "0";
        } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
          // The cast lets one format serve both integer widths.
          return wxString::Format("%lld", static_cast<long long>(field));
        } else if constexpr (std::is_same_v<T, double>) {
          // The classic locale keeps the decimal point whatever the global locale is, and 17
          // significant digits tell any two different finite doubles apart.
          std::ostringstream text;
          text.imbue(std::locale::classic());
          text << std::setprecision(17) << field;
          return wxString(text.str());
        } else if constexpr (std::is_same_v<T, wxString>) {
          return field;
        } else if constexpr (std::is_same_v<T, std::vector<wxString>>) {
          wxString text;
          // Brackets keep the items apart: the list "a", "b" gives "[a][b]", not "ab".
          for (const wxString& item : field) text += "[" + item + "]";
          return text;
        } else if constexpr (std::is_same_v<T, RgbaColour>) {
          return field.ToCssText();
        } else {
          return wxString(field.ToString());
        }
      },
      k.field);
}

}  // namespace

wxString SettingFieldText(const VelmoraStudioConfig& config, const std::string& key) {
  for (const SettingKey& k : SettingKeys()) {
    if (k.use == SettingUse::Stored && key == k.key) return FieldTextOf(config, k);
  }
  // Reached also for a key that is in the table but whose use is not Stored.
  throw std::invalid_argument("no stored key " + key);
}

std::vector<std::string> DifferingSettingKeys(const VelmoraStudioConfig& a,
                                              const VelmoraStudioConfig& b) {
  std::vector<std::string> keys;
  for (const SettingKey& k : SettingKeys()) {
    if (k.use == SettingUse::Stored && FieldTextOf(a, k) != FieldTextOf(b, k)) {
      keys.push_back(k.key);
    }
  }
  return keys;
}

void ChangeEverySetting(VelmoraStudioConfig& config) {
  for (const SettingKey& k : SettingKeys()) {
    if (k.use != SettingUse::Stored) continue;
    std::visit(
        [&](auto member) {
          auto& field = config.*member;
          using T = std::remove_cvref_t<decltype(field)>;
          if constexpr (std::is_same_v<T, bool>) {
            field = !field;
          } else if constexpr (std::is_same_v<T, int32_t>) {
            // Another value the key accepts: 7 more where that fits.
            const SettingRange range = SettingAccepted(k);
            // Added in 64 bits, since a field near the top of int32_t would overflow.
            const int64_t more = int64_t{field} + 7;
            // With a range of 0 to 10, 2 becomes 9, while 5 would become 12 and so falls back to
            // 0. With a range of 0 to 5, 0 can neither grow by 7 nor fall back to itself and
            // becomes 5.
            field = static_cast<int32_t>(more <= range.most     ? more
                                         : field != range.least ? range.least
                                                                : range.most);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            // Adding 2^40 leaves the low 32 bits as they were, so a store that kept only those
            // would give back the old value and be noticed.
            field += int64_t{1} << 40;
          } else if constexpr (std::is_same_v<T, double>) {
            field += 1.25;
          } else if constexpr (std::is_same_v<T, wxString>) {
            // Variable references, backslashes, quotes, separators and a non-ASCII letter are what
            // a text store may expand, escape or cut. Appending makes the text differ from any
            // current one.
            field += L" $HOME ${USER} %PATH% C:\\a\\%b\\ \"q\" 'q' ;x= \u00E4";
          } else if constexpr (std::is_same_v<T, std::vector<wxString>>) {
            field = {"first;item", L"zw\u00F6lf", " spaced "};
          } else if constexpr (std::is_same_v<T, RgbaColour>) {
            field = RgbaColour(1, 2, 3, 200);
          } else if constexpr (std::is_same_v<T, OrientationSettings>) {
            field.algorithm = 3;
            field.useCompass = !field.useCompass;
            field.initialYaw = 12.5;
          } else if constexpr (std::is_same_v<T, LogWriterCSVSettings>) {
            field.perNode = !field.perNode;
            field.columns.gps = !field.columns.gps;
          } else if constexpr (std::is_same_v<T, LogWriterBVHSettings>) {
            // Appending changes the record even if it already holds such a joint.
            field.bvhJoints.push_back(BVHJoint(L"hip", 1, 0, 0));
          } else if constexpr (std::is_same_v<T, LogWriterMATSettings>) {
            field.structName = L"run1";
          } else if constexpr (std::is_same_v<T, LogWriterV3DSettings>) {
            field.owner = L"lab";
          } else if constexpr (std::is_same_v<T, LogWriterSourceInfo>) {
            field.description = L"walk test";
          } else if constexpr (std::is_same_v<T, pdr::PDRSettings>) {
            field.posX += 1.5;
            field.enableLogging = !field.enableLogging;
          } else {
            // The condition depends on T, so it fails only when this branch is instantiated, that
            // is, when a stored key has a field type without a branch above.
            static_assert(!sizeof(T), "a field type the test does not change");
          }
        },
        k.field);
  }
}

}  // namespace velmora::test
