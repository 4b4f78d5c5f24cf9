#pragma once
// The generic block of one axis configuration type (4, 12, 14, 20 or 22): the
// generic header, then a chain of axis descriptors, one per sensor and kind,
// each stating its own length.
//
// Which class a descriptor becomes, by block type and descriptor kind:
//   4 TripleAxisConfig   12 SingleAxisConfig / SingleAxisCapability
//   14 QuadAxisConfig    20 DualAxisConfig    22 OtherAxisConfig / OtherAxisCapability
// Any other kind of these types is kept as an AxisConfigHeader holding the
// descriptor's bytes; descriptors of other block types are stepped over.

#include <memory>
#include <vector>

#include "data/TextFwd.h"

#include "data/config/AxisConfig.h"
#include "data/config/GenericConfig.h"

namespace velmora {

class GenericSensorConfig : public GenericConfig {
public:
  ConfigType configType;
  // In chain order; callers may append. Copies share the descriptors.
  std::vector<std::shared_ptr<AxisConfig>> axisConfigs;

  explicit GenericSensorConfig(ConfigType type);
  // `available`: the bytes at `data` that may be read. A block stating more is
  // logged and left empty; a descriptor with a bad length, or a header that
  // does not fit, ends the chain (logged, earlier descriptors kept); a
  // descriptor its class refuses is dropped. Unsupported block and header
  // revisions throw.
  GenericSensorConfig(const uint8_t* data, ConfigType type, uint32_t available);
  // As above, with the reader's bytes available.
  GenericSensorConfig(const ByteReader& input, ConfigType type);
  // Descriptors whose text their class refuses are logged and left out.
  GenericSensorConfig(const std::wstring& text, ConfigType type);

  static const boost::program_options::options_description& GetOptionDescription(ConfigType type);

  // Refuses a block longer than its 12-bit length field can state.
  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return configType; }
  std::wstring ToString() const override;
  // Every descriptor's summary, in chain order.
  std::wstring ToSimpleString(uint16_t rate) const;

private:
  // One declaration per block type: the list help names the type.
  static const text::RecordText<GenericSensorConfig>& Options(ConfigType type);
};

}  // namespace velmora
