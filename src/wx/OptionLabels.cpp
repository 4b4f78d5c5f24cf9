/*
 * Picks the label table for a sensor ID and converts tables for choice controls. The four chip
 * lookups list their tables by ID and share one bounds check, so an unlisted ID gives an empty
 * table. The returned spans view the header's constant arrays and stay valid after the call.
 */
#include "wx/OptionLabels.h"

namespace {

LabelTable OptionLabelsPick(int sensorID, std::initializer_list<LabelTable> bySensorID) {
  if (sensorID < 0 || static_cast<size_t>(sensorID) >= bySensorID.size()) return {};
  // Returns a copy of the span; the list itself ends with the caller's expression.
  return bySensorID.begin()[sensorID];
}

}  // namespace

LabelTable TripleAxisRangeLabels(int sensorID) {
  // The position is the sensor ID. The empty entry keeps ID 4 free; without it AccelICM42605 would
  // move from 5 to 4.
  return OptionLabelsPick(sensorID, {AccelMPU9250RangeLabels,
                                     GyroMPU9250RangeLabels,
                                     CompassAK8963RangeLabels,
                                     AccelH3LIS331DLRangeLabels,
                                     {},
                                     AccelICM42605RangeLabels,
                                     GyroICM42605RangeLabels,
                                     CompassLIS3MDLRangeLabels,
                                     AccelLSM6DSRRangeLabels,
                                     GyroLSM6DSRRangeLabels});
}

LabelTable TripleAxisModeLabels(int sensorID) {
  // Same order as the range tables, so one ID names the same chip in both.
  return OptionLabelsPick(sensorID, {AccelMPU9250ModeLabels,
                                     GyroMPU9250ModeLabels,
                                     CompassAK8963ModeLabels,
                                     AccelH3LIS331DLModeLabels,
                                     {},
                                     AccelICM42605ModeLabels,
                                     GyroICM42605ModeLabels,
                                     CompassLIS3MDLModeLabels,
                                     AccelLSM6DSRModeLabels,
                                     GyroLSM6DSRModeLabels});
}

LabelTable SingleAxisRangeLabels(int sensorID) {
  return OptionLabelsPick(sensorID, {BarometerLPS25HRangeLabels,
                                     TempMPU9250RangeLabels,
                                     {},
                                     BarometerLPS27HHRangeLabels,
                                     TempICM42605RangeLabels,
                                     TempLSM6DSRRangeLabels});
}

LabelTable SingleAxisModeLabels(int sensorID) {
  // The two empty entries hold BarometerLPS27HH at ID 3. IDs 4 and 5 lie past the end and also
  // come back empty.
  return OptionLabelsPick(sensorID,
                          {BarometerLPS25HModeLabels, {}, {}, BarometerLPS27HHModeLabels});
}

int BluetoothTransmitEntry(unsigned mask) {
  // Mask 5 gives entry 4, "Bluetooth, Radio". Mask 0 would give -1 and mask 8 lies past the seven
  // entries, so both fall back to entry 0.
  if (mask == 0 || mask > TransmitTypeLabelsBluetooth.size()) return 0;
  return static_cast<int>(mask) - 1;
}

wxArrayString LabelArray(LabelTable table) {
  wxArrayString labels;
  for (const wchar_t* label : table) labels.Add(label);
  return labels;
}
