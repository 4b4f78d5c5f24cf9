/*
 * Converts event-detection settings between a 17-byte block, text and fields. The sampling base
 * class reads and writes the first bytes, and this class lays its own flags and values over them.
 * Encoding therefore depends on order: the base writes first, then its bytes are ORed or replaced,
 * and only then are the remaining values appended. Reading takes the flags by bit and the rest in
 * sequence from byte 2.
 */
#include "data/config/DetectionConfig.h"
#include "data/RecordText.h"

namespace velmora {

const text::RecordText<DetectionConfig>& DetectionConfig::Options() {
  static const text::RecordText<DetectionConfig> f = [] {
    text::RecordText<DetectionConfig> f("DetectionConfig allowed options");
    f.Named(L"DetectionConfig", "DetectionConfig exception: ", -1);
    f.Base(SamplingConfig::GetOptionDescription());
    f.Add<uint32_t>("type", &DetectionConfig::type, 0u,
                    "type, 0:All, 1:Accel, 2:Gyro, 3:PIR, 4:Pressure");
    f.Add<bool>("adoptSettings", &DetectionConfig::adoptSettings, false, "adopt given settings");
    f.Add<bool>("enableAlgorithm", &DetectionConfig::enableAlgorithm, false, "enable algorithm");
    f.Add<bool>("resetAlgorithm", &DetectionConfig::resetAlgorithm, false,
                "reset algorithm, e.g. after re-configuration");
    f.Add<bool>("adoptGlobal", &DetectionConfig::adoptGlobal, false,
                "adopt global detection settings");
    f.Add<uint32_t>("inputSelection", &DetectionConfig::inputSelection, 0u,
                    "input axis or channel to use");
    f.Add<uint32_t>("actionThreshold", &DetectionConfig::actionThreshold, 0u,
                    "Threshold to use for action detection");
    f.Add<uint32_t>("offsetThreshold", &DetectionConfig::offsetThreshold, 0u,
                    "Threshold to use for offset detection");
    f.Add<uint32_t>("restThreshold", &DetectionConfig::restThreshold, 0u,
                    "Threshold to use for rest detection");
    f.Add<uint32_t>("smashThreshold", &DetectionConfig::smashThreshold, 0u,
                    "Threshold to use for smash detection");
    f.Add<uint32_t>("minimumVolume", &DetectionConfig::minimumVolume, 0u,
                    "minimum volume to consider");
    f.Add<uint32_t>("globalSettings", &DetectionConfig::globalSettings, 0u,
                    "Updated global settings");
    f.BaseText([](const DetectionConfig& r) { return r.SamplingConfig::ToString(); });
    // Sets the order of the printed text, which differs from the order of registration: the flags
    // and type come first, and kBaseText marks where the sampling part goes.
    f.TextOrder({"adoptSettings", "enableAlgorithm", "resetAlgorithm", "adoptGlobal", "type",
                 text::kBaseText, "inputSelection", "actionThreshold", "offsetThreshold",
                 "restThreshold", "smashThreshold", "minimumVolume", "globalSettings"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& DetectionConfig::GetOptionDescription() {
  return Options().Description();
}

DetectionConfig::DetectionConfig(const uint8_t* data) {
  ReadDetection(ByteReader(data, GetLength(), "DetectionConfig"));
}

DetectionConfig::DetectionConfig(ByteReader& reader) {
  ReadDetection(TakeBlock(reader, GetLength(), "DetectionConfig"));
}

DetectionConfig::DetectionConfig(const std::wstring& text) : SamplingConfig(text) {
  // The base constructor has parsed the same text for its own fields. This class's fields must
  // wait until here, since their defaults are applied only after the base is built.
  Options().Parse(text, *this);
}

void DetectionConfig::ReadDetection(const ByteReader& block) {
  ReadSampling(block);
  const uint8_t b0 = block.PeekU8(0);
  const uint8_t b1 = block.PeekU8(1);
  // For example, b0 = 0x98 has bits 7, 4 and 3 set: type is 3, enableAlgorithm is true and
  // adoptSettings is false.
  type = (b0 >> 3) & 7;
  adoptSettings = (b0 & 0x40) != 0;
  enableAlgorithm = (b0 & 0x80) != 0;
  resetAlgorithm = (b1 & 0x01) != 0;
  adoptGlobal = (b1 & 0x02) != 0;
  // The block is const, so a copy does the advancing. From byte 2 on, 1 byte, five 16-bit values
  // and one 32-bit value make 15 bytes, which ends the block at 17.
  ByteReader r = block;
  r.Seek(2);
  inputSelection = r.U8();
  actionThreshold = r.U16();
  offsetThreshold = r.U16();
  restThreshold = r.U16();
  smashThreshold = r.U16();
  minimumVolume = r.U16();
  globalSettings = r.U32();
}

void DetectionConfig::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  SamplingConfig::Encode(out);  // bytes 2-3 (mod) are overwritten below
  // The type has to lie within 0 to 7 to stay in its three bits; 8 << 3 would be 0x40, the
  // adoptSettings bit.
  uint8_t b0 = static_cast<uint8_t>(type << 3);
  if (adoptSettings) b0 |= 0x40;
  if (enableAlgorithm) b0 |= 0x80;
  // ORed rather than patched, because the sampling part keeps bits of its own in this byte and the
  // next.
  out.OrU8(start, b0);
  uint8_t b1 = 0;
  if (resetAlgorithm) b1 |= 0x01;
  if (adoptGlobal) b1 |= 0x02;
  out.OrU8(start + 1, b1);
  // Patched rather than ORed, because the base's mod value already fills these two bytes and its
  // bits would otherwise mix with the new ones.
  out.PatchU8(start + 2, inputSelection);
  // This threshold straddles the end of the base's four bytes. For 0x1234, 0x12 replaces byte 3
  // and 0x34 is appended as byte 4, so the base must have written exactly four bytes by now.
  out.PatchU8(start + 3, static_cast<uint8_t>(actionThreshold >> 8));
  out.U8(static_cast<uint8_t>(actionThreshold));
  out.U16(offsetThreshold);
  out.U16(restThreshold);
  out.U16(smashThreshold);
  out.U16(minimumVolume);
  out.U32(globalSettings);
}

std::wstring DetectionConfig::ToString() const { return Options().Text(*this); }

}  // namespace velmora
