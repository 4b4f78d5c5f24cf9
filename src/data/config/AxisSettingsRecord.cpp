/*
 * Supplies the option table, byte form and text form for records that consist of an axis header
 * and one optional payload. The three bodies are written once and steered by the table from
 * Kind::Layout(), which says whether an instance mask byte exists and which class name opens the
 * text. The payload is reached only through its pointer, so a record without one still encodes and
 * prints.
 */
#include "data/config/AxisSettingsRecord.h"

#include "data/RecordText.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SingleAxisCapability.h"

namespace velmora {

template <class Kind>
const boost::program_options::options_description&
AxisSettingsRecord<Kind>::GetOptionDescription() {
  // One static exists per Kind, built on the first call and shared by later ones.
  static const text::OptionSet options = [] {
    const AxisSettingsLayout<Kind>& layout = Kind::Layout();
    text::OptionSet o(std::string(layout.name) + " allowed options");
    o.AddAll(AxisConfig::GetOptionDescription());
    if (layout.instanceMask != nullptr) o.Add<uint32_t>("instanceMask", 1u, "instanceMask");
    o.Add("specificSensorSettings", L"", "specificSensorSettings");
    return o;
  }();
  return options.Description();
}

template <class Kind>
void AxisSettingsRecord<Kind>::Encode(ByteWriter& out) const {
  const AxisSettingsLayout<Kind>& layout = Kind::Layout();
  // The record's start is kept because the payload and the length step both need it after the
  // writer has moved on.
  const size_t start = out.Position();
  WriteHeader(out);
  if (layout.instanceMask != nullptr) out.U8(Self().*layout.instanceMask);
  if (specificSensorSettings) {
    specificSensorSettings->EncodeInRecord(out, start);
  }
  SetLength(out, start);
}

template <class Kind>
std::wstring AxisSettingsRecord<Kind>::ToString() const {
  const AxisSettingsLayout<Kind>& layout = Kind::Layout();
  text::TextBuilder b(layout.textNameOf(sensorID));
  b.Append(AxisConfig::ToString());
  if (layout.instanceMask != nullptr) {
    b.Add("instanceMask", static_cast<uint32_t>(Self().*layout.instanceMask));
  }
  if (specificSensorSettings) {
    b.AddNested("specificSensorSettings", specificSensorSettings->ToString());
  }
  return b.Str();
}

// The template bodies live in this source file, so a further Kind needs its own line here or its
// users will not link.
template class AxisSettingsRecord<SingleAxisCapability>;
template class AxisSettingsRecord<OtherAxisConfig>;
template class AxisSettingsRecord<OtherAxisCapability>;

}  // namespace velmora
