/*
 * Holds one record per node and turns its values into sort order, icon indexes and cell text.
 * LegendRecords hands out slots by index and reuses free ones; CompareItems orders two records by
 * a column, with their nodeID as tie-break. The icon functions return positions in the IconNames
 * list, so its order, the icon constants and the counting in those functions have to change
 * together. The column helpers translate between column numbers and positions among the shown
 * columns, given a bit mask.
 */
#include "wx/lists/LegendRules.h"

#include <climits>
#include <cmath>

#include "data/DeviceInfo.h"

namespace legend_rules {

namespace {

constexpr ColumnSpec kLegendColumns[kColumnCount] = {
    {"NodeID", 15, true}, {"Connection", 12, false}, {"Battery", 12, false},
    {"Loss", 10, false},  {"Flash", 8, false},       {"GNSS", 8, false},
};

constexpr int kIconBatteryLow = 1;
// Shifts the battery icons 1 to 6 onto their charging twins 7 to 12.
constexpr int kIconCharging = 6;  // added to the battery icon while charging
constexpr int kIconDisconnected = 13;
constexpr int kIconBluetooth = 19;
constexpr int kIconUsb = 20;
constexpr int kIconCsvReplay = 21;
constexpr int kIconOtherReplay = 22;
constexpr int kIconRecording = 23;
constexpr int kIconNoFix = 24;
constexpr int kIconFix = 25;

// Signal bands of a hardware family: above t1 full (18), above t2 high, above
// t3 medium, above t4 low, else none (14).
std::optional<std::array<double, 4>> SignalThresholds(const velmora::DeviceInfo& info) {
  if (info.IsTarsynMini() || info.IsTarsynV()) return std::array<double, 4>{-45, -55, -63, -70};
  switch (static_cast<uint32_t>(info.hardwareID)) {
    case 6: return std::array<double, 4>{-15, -30, -40, -50};
    case 8:
    case 10:
    case 32: return std::array<double, 4>{-33, -40, -47, -54};
    default: return std::nullopt;
  }
}

int32_t TruncatedForSort(double value) {
  // NaN has to be caught first: it fails both comparisons below, and converting it to an integer
  // is undefined.
  if (std::isnan(value)) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

const ColumnSpec& Column(int column) { return kLegendColumns[column]; }

const std::array<const char*, kFirstSwatchImage>& IconNames() {
  static const std::array<const char*, kFirstSwatchImage> names = {
      "",
      "battery-low-3-v2",
      "battery-caution-3-v2",
      "battery-040-2",
      "battery-060-2",
      "battery-080-2",
      "battery-100-2",
      "battery-charging-low",
      "battery-charging-caution",
      "battery-charging-040-2",
      "battery-charging-060-2",
      "battery-charging-080-2",
      "battery-charging",
      "network-wireless-disconnected",
      "network-wireless-none",
      "network-wireless-low",
      "network-wireless-medium",
      "network-wireless-high",
      "network-wireless-full",
      "bluetooth",
      "usb",
      "text-csv",
      "text-x-hex",
      "media-record",
      "gps-no-fix",
      "gps-fix",
  };
  return names;
}

size_t LegendRecords::Obtain(uint32_t node) {
  if (const auto own = Find(node)) return *own;
  for (size_t i = 0; i < records_.size(); ++i) {
    // A zero node value marks a free slot. Searching for the node's own slot first prevents a
    // second record for it.
    if (records_[i].values[kColumnNodeID] == 0) {
      records_[i].values[kColumnNodeID] = node;
      return i;
    }
  }
  records_.emplace_back();
  records_.back().values[kColumnNodeID] = node;
  return records_.size() - 1;
}

std::optional<size_t> LegendRecords::Find(uint32_t node) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (static_cast<int64_t>(records_[i].values[kColumnNodeID]) == static_cast<int64_t>(node))
      return i;
  return std::nullopt;
}

bool LegendRecords::IsComplete(uint32_t node) const {
  const auto index = Find(node);
  // Obtain fills only the column value, so a record is complete only once its nodeID field has
  // been set too.
  return index && records_[*index].nodeID != 0;
}

void LegendRecords::Reset() {
  // Slots are cleared in place, so their number and indexes stay the same.
  for (auto& record : records_) record = LegendItemData();
}

const LegendItemData* LegendRecords::At(size_t index) const {
  return index < records_.size() ? &records_[index] : nullptr;
}

int CompareItems(const LegendItemData* first, const LegendItemData* second,
                 const LegendSortData* sort) {
  if (!first || !second || !sort) return 0;
  if (sort->column < 0 || sort->column >= kColumnCount) return 0;
  const size_t column = static_cast<size_t>(sort->column);
  int64_t a = TruncatedForSort(first->values[column]);
  int64_t b = TruncatedForSort(second->values[column]);
  // Values are compared as whole numbers: 3.2 and 3.9 both become 3, and nodeID then decides, in
  // the chosen direction as well.
  if (sort->column == kColumnNodeID || a == b) {
    a = first->nodeID;
    b = second->nodeID;
  }
  const int sign = sort->ascending ? 1 : -1;
  if (a > b) return sign;
  if (a < b) return -sign;
  return 0;
}

int ColumnPosition(int shownMask, int column) {
  int position = 0;
  // With mask binary 1011, column 3 has columns 0 and 1 shown before it and gets position 2;
  // ColumnAtPosition turns 2 back into 3.
  for (int i = 0; i < column; ++i)
    if (shownMask & (1 << i)) ++position;
  return position;
}

int ColumnAtPosition(int shownMask, int position) {
  if (position < 0) return -1;
  for (int i = 0; i < kColumnCount; ++i) {
    if (!(shownMask & (1 << i))) continue;
    if (position-- == 0) return i;
  }
  return -1;
}

bool IsRadioLink(const velmora::DeviceInfo* info) {
  return info && info->GetConnectionType() == velmora::DeviceConnection::Routed;
}

int ConnectionIcon(const velmora::DeviceInfo* info, int logFileType, bool hasValue, double dBm,
                   bool timedOut, int old) {
  if (!info) return kBlankImage;
  using velmora::DeviceConnection;
  switch (info->GetConnectionType()) {
    case DeviceConnection::Serial: return kIconUsb;
    case DeviceConnection::BluetoothSerial:
    case DeviceConnection::BluetoothLE: return kIconBluetooth;
    case DeviceConnection::LogFile: return logFileType == 2 ? kIconCsvReplay : kIconOtherReplay;
    case DeviceConnection::Routed: break;
    default: return kBlankImage;
  }
  // Only routed links get here. A missing value keeps the old icon until the link has timed out.
  if (!hasValue) return timedOut ? kIconDisconnected : old;
  if (std::isnan(dBm)) return kBlankImage;
  const auto bands = SignalThresholds(*info);
  if (!bands) return kBlankImage;
  int icon = 18;
  // Counts down from full, one step per threshold not exceeded: with -45, -55, -63, -70, a dBm of
  // -50 gives 17, exactly -45 also 17, and -80 ends at 14.
  for (const double threshold : *bands) {
    if (dBm > threshold) return icon;
    --icon;
  }
  return icon;
}

int BatteryIcon(double level, bool charging) {
  if (std::isnan(level)) return kBlankImage;
  int icon = kIconBatteryLow;
  // A level of 50 passes 5, 15 and 30 and stops at 55, giving icon 4, or 10 while charging; a
  // level equal to a limit counts as past it.
  for (const double limit : {5.0, 15.0, 30.0, 55.0, 80.0}) {
    if (level < limit) break;
    ++icon;
  }
  return charging ? icon + kIconCharging : icon;
}

int FlashIcon(double on) { return on != 0 ? kIconRecording : kBlankImage; }

int GnssIcon(int state) {
  if (state == 1) return kIconFix;
  if (state == 0) return kIconNoFix;
  return kBlankImage;
}

// A time of 0 or less never expires; a difference of 5 is still current, 6 is not.
bool GnssExpired(int64_t updateTime, int64_t now) { return updateTime > 0 && now - updateTime > 5; }

wxString CellText(int column, const LegendItemData& record, const wxString& nodeName,
                  const wxString& description) {
  if (column < 0 || column >= kColumnCount) return {};
  const double value = record.values[static_cast<size_t>(column)];
  if (std::isnan(value)) return {};
  switch (column) {
    // The value only decides whether this cell is blank; the text comes from the names.
    case kColumnNodeID: return description.empty() ? nodeName : nodeName + " - " + description;
    case kColumnConnection: return wxString::Format("%.2f", value);
    case kColumnBattery: return wxString::Format("%.0f%%", value);
    case kColumnLoss: return wxString::Format("%.2f%%", value);
    default: return {};
  }
}

}  // namespace legend_rules
