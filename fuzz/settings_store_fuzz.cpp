// The GUI's settings store as a damaged or hand-edited file holds it: any
// text, read by the store's own reader (the toolkit's file configuration,
// environment references left as they are, as the program opens it) and
// loaded into the settings record.
//
// Input: the file's text (UTF-8 where it is, else byte by byte).
//
// Properties:
// - loading is total: no exception, no crash, no read outside the text;
// - every flat field then holds a value its key accepts (SettingAccepted):
//   the numbers within their ranges (reals finite), the texts and each item
//   of a list no longer than theirs;
// - what was loaded, saved into a fresh store and loaded again, is the same
//   record.
// Differences the format specifies, and so left out of the comparison:
// - an empty list is stored as no item, which reads as its older entry's
//   one empty item ("fillLoss/sources").

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "support/FuzzSupport.h"
#include "wx/SettingKeyTable.h"
#include "wx/SettingsFields.h"
#include "wx/VelmoraStudioConfig.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

std::unique_ptr<wxFileConfig> StoreOf(const wxString& text) {
  wxStringInputStream in(text);
  auto store = std::make_unique<wxFileConfig>(in, wxConvUTF8);
  store->SetExpandEnvVars(false);
  return store;
}

wxString TextOfStore(wxFileConfig& store) {
  wxString text;
  wxStringOutputStream out(&text, wxConvUTF8);
  store.Save(out, wxConvUTF8);
  return text;
}

Bytes BytesOf(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return Bytes(utf8.data(), utf8.data() + utf8.length());
}

SeedList Seeds() {
  SeedList seeds;
  VelmoraStudioConfig record;
  record.SetUserMode(2);
  for (int changed = 0; changed < 2; ++changed) {
    auto store = StoreOf(wxString());
    record.SaveToConfig(*store, "");
    seeds.push_back(BytesOf(TextOfStore(*store)));
    test::ChangeEverySetting(record);
  }
  const std::string damaged =
      "ProfilePath=Default\nrev=99999999\n[Default]\nlegendBitmapSize=100000\n"
      "toolbarBitmapSize=-1\nwindowWidth=2147483647\nplotUpdateFFTpower=9223372036854775808\n"
      "mapSettings/mapImgBoundsX2=nan\ncalibration/accelNorm=inf\nzoomX=2147483647\n"
      "convert/sources=YQ==;;-1;\ntrackerBackgroundColor=rgb(300, 0, 0)\nwindowMax=2\n";
  seeds.emplace_back(damaged.begin(), damaged.end());
  return seeds;
}

// The key's field holds a value the key accepts.
bool Accepted(const VelmoraStudioConfig& c, const SettingKey& k) {
  const SettingRange range = SettingAccepted(k);
  return std::visit(
      [&](auto member) {
        const auto& field = c.*member;
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                      std::is_same_v<T, int64_t>) {
          const auto value = static_cast<int64_t>(field);
          return value >= range.least && value <= range.most;
        } else if constexpr (std::is_same_v<T, double>) {
          return std::isfinite(field) && field >= static_cast<double>(range.least) &&
                 field <= static_cast<double>(range.most);
        } else if constexpr (std::is_same_v<T, wxString>) {
          return static_cast<int64_t>(field.length()) <= range.most;
        } else if constexpr (std::is_same_v<T, std::vector<wxString>>) {
          for (const wxString& item : field) {
            if (static_cast<int64_t>(item.length()) > range.most) return false;
          }
          return true;
        } else {
          return true;  // colours and records: their own readers check them
        }
      },
      k.field);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The toolkit's reader reports lines it cannot read through its log.
  wxLog::EnableLogging(false);
  return Setup(argc, argv, Seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wxString text(TextOf(Bytes(data, data + size)));
  VelmoraStudioConfig loaded;
  loaded.SetUserMode(2);  // saves the dead-reckoning keys too
  {
    auto store = StoreOf(text);
    loaded.LoadFromConfig(*store, "", false);
  }
  for (const SettingKey& k : SettingKeys()) {
    if (k.use != SettingUse::Stored) continue;
    if (!Accepted(loaded, k)) {
      Fail(std::string("a value the key accepts: ") + k.key,
           test::SettingFieldText(loaded, k.key).utf8_string().substr(0, 200));
    }
  }

  auto again = StoreOf(wxString());
  loaded.SaveToConfig(*again, "");
  VelmoraStudioConfig reloaded;
  reloaded.LoadFromConfig(*again, "", false);
  for (const std::string& key : test::DifferingSettingKeys(reloaded, loaded)) {
    if (key == "fillLoss/sources" && loaded.fillLossSources.empty()) continue;
    Fail("the saved record loads back",
         key + ": " + test::SettingFieldText(loaded, key).utf8_string() + " became " +
             test::SettingFieldText(reloaded, key).utf8_string());
  }
  return 0;
}
