// The column check boxes of the export settings dialogs and the LogColumns
// fields they stand for. CSV, MAT and V3D select columns with the same boxes
// under their own prefix; CSV and MAT add the GNSS and raw status boxes, V3D
// has neither and keeps what it was given of those two.
//
// A count (adc, ima, io, custom) keeps its magnitude, which the library sizes
// from the source, and takes its sign from the box: checked is the magnitude,
// unchecked its negation, so a count of 0 stays 0 and stays off.
//
// Window-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dll/LogColumns.h"

enum class ColumnDialog { Csv, Mat, V3d };

struct ColumnBox {
  enum class Kind { Flag, Quaternion, Euler, Count };

  std::string name;  // the check box's layout name
  std::string tooltip;
  Kind kind = Kind::Flag;
  bool velmora::LogColumns::*flag = nullptr;      // Kind::Flag
  int32_t velmora::LogColumns::*count = nullptr;  // Kind::Count
  bool expertOnly = false;                        // shown only in expert user mode
};

class ColumnMapper {
public:
  explicit ColumnMapper(ColumnDialog dialog);

  // Every box that stands for a field, in the layout's order.
  const std::vector<ColumnBox>& Boxes() const { return boxes_; }
  // The timestamp box: always written, never read; it carries a tooltip only.
  const ColumnBox& Timestamp() const { return timestamp_; }

  // The check state of each box of Boxes(), in order.
  std::vector<bool> Load(const velmora::LogColumns& columns) const;
  // `columns` with each field Boxes() stands for taken from its check state
  // (checks in the order of Boxes()); the other fields stay as they are.
  velmora::LogColumns Save(velmora::LogColumns columns, const std::vector<bool>& checks) const;

private:
  ColumnBox timestamp_;
  std::vector<ColumnBox> boxes_;
};
