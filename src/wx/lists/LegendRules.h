// The node legend's rules that need no window: its columns, the per-node
// records the rows refer to by index, the icon each state shows, the cell
// texts and the row order.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {
struct DeviceInfo;
}

namespace legend_rules {

enum LegendColumn : int {
  kColumnNodeID = 0,
  kColumnConnection,
  kColumnBattery,
  kColumnLoss,
  kColumnFlash,
  kColumnGNSS,
  kColumnCount,
};

struct ColumnSpec {
  const char* heading;
  int widthInCharacters;
  bool centred;
};
const ColumnSpec& Column(int column);

// Image list layout: 0 blank, 1-25 the fixed icons, 26 + k the colour swatch
// of record k.
inline constexpr int kBlankImage = 0;
inline constexpr int kFirstSwatchImage = 26;
// Resource names of images 1-25 (index 0 is empty).
const std::array<const char*, kFirstSwatchImage>& IconNames();

// One node's values, kept from its first sample until the legend is reset.
struct LegendItemData {
  int32_t nodeID = 0;  // from the node's device info; 0 until known
  uint64_t serialNumber = 0;
  int64_t gnssUpdateTime = 0;  // wall-clock seconds of the last GNSS state
  // Per column: [0] the node asked for (0: free record), [1] dBm, [2] battery
  // percent, [3] loss percent, [4] flash logging, [5] GNSS state.
  std::array<double, kColumnCount> values{};
  std::array<int, kColumnCount> images{};
};

// The records in one array; rows refer to them by index, so growing the
// array never leaves a row pointing at storage that moved.
class LegendRecords {
public:
  LegendRecords() { records_.reserve(20); }
  // The index of the node's record: its own, else the first free one, else a
  // new one at the end.
  size_t Obtain(uint32_t node);
  std::optional<size_t> Find(uint32_t node) const;
  // The node has a record whose device info gave a node ID.
  bool IsComplete(uint32_t node) const;
  // Every record becomes free again; the array keeps its size.
  void Reset();
  size_t Size() const { return records_.size(); }
  LegendItemData& operator[](size_t index) { return records_[index]; }
  const LegendItemData& operator[](size_t index) const { return records_[index]; }
  // The record at the index, or null when there is none.
  const LegendItemData* At(size_t index) const;

private:
  std::vector<LegendItemData> records_;
};

struct LegendSortData {
  int column = kColumnNodeID;
  bool ascending = true;
};

// Order of two rows: the sort column's values truncated to integers (NaN
// smallest), ties and the NodeID column by the records' node IDs; 0 when a
// record or the sort data is missing.
int CompareItems(const LegendItemData* first, const LegendItemData* second,
                 const LegendSortData* sort);

// Position of a column among the shown ones (bit i of shown: column i).
int ColumnPosition(int shownMask, int column);
// The logical column shown at a position, or -1.
int ColumnAtPosition(int shownMask, int position);

// The link icon: by the kind of link, and for a radio link by the signal
// strength bands of the node's hardware family. Without a reading the radio
// icon stays old (disconnected when timed out).
int ConnectionIcon(const velmora::DeviceInfo* info, int logFileType, bool hasValue, double dBm,
                   bool timedOut, int old);
bool IsRadioLink(const velmora::DeviceInfo* info);
int BatteryIcon(double level, bool charging);
int FlashIcon(double on);
int GnssIcon(int state);
// The GNSS state is stale more than 5 seconds after its last update.
bool GnssExpired(int64_t updateTime, int64_t now);

// Connection "%.2f", Battery "%.0f%%", Loss "%.2f%%"; empty for NaN and for
// the icon-only columns. NodeID: the name, with " - description" when there
// is one.
wxString CellText(int column, const LegendItemData& record, const wxString& nodeName = {},
                  const wxString& description = {});

}  // namespace legend_rules
