#pragma once
// The settings record's flat fields as texts, key by key, so that tests can
// compare records and name the keys that differ.

#include <wx/string.h>

#include <string>
#include <vector>

class VelmoraStudioConfig;

namespace velmora::test {

// The field of a key as text: booleans 1/0, numbers in decimal (reals with
// 17 digits), texts as they are, lists as "[item][item]", colours as CSS
// text, records as their text form. Throws for a key not in the table.
wxString SettingFieldText(const VelmoraStudioConfig& config, const std::string& key);
// The stored keys whose fields differ.
std::vector<std::string> DifferingSettingKeys(const VelmoraStudioConfig& a,
                                              const VelmoraStudioConfig& b);
// Gives every stored field a value other than its current one, one its key
// accepts.
void ChangeEverySetting(VelmoraStudioConfig& config);

}  // namespace velmora::test
