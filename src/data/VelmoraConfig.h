#pragma once
// The configuration set of one node.

#include <string>

#include "data/ConfigType.h"

namespace velmora {

class VelmoraConfig {
public:
  // The name of a type ("RadioConfig", "0xFF" for 255), empty for any value
  // outside the table.
  static std::wstring GetName(ConfigType type);
  // The type 0..22 whose name equals `name` exactly; 23 otherwise.
  static ConfigType GetConfigType(const std::wstring& name);
};

}  // namespace velmora
