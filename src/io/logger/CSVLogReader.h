#pragma once
// Reading CSV log files back. For now the reader's two text routines: the
// legend line gives the value groups that the rows carry, and a row gives a
// sample and the node it belongs to. The replaying reader builds on them,
// passing its file's column selection and its default node ID.
//
// Rows are taken by position, group after group in the writer's fixed column
// order; the legend only tells which groups are present. Fields are cut at
// every comma, with no quoting and no trimming. Numbers are read by stream
// extraction in the classic locale, whatever locale the process runs in.

#include <cstdint>
#include <string>

#include "data/SensorInfo.h"
#include "dll/LogColumns.h"

namespace velmora {

class CSVLogReader {
public:
  // True when the line (as read, without its line feed) is a complete legend;
  // `columns` is then replaced by the groups it names (`gps` and `statusRaw`
  // false). A legend that names some but not all of a group's columns logs
  // that group's message at threshold -1 and is no legend; false leaves
  // `columns` as it was.
  static bool parseCSVHeader(const std::string& line, LogColumns& columns);

  // Fills `sample` (passed default-constructed) from a row read with
  // `columns` and returns the row's node: its node-id field when the columns
  // have one, else `defaultNode`. 0 means no sample: a comment, an empty
  // line, the legend line, or a node field that does not parse.
  static uint32_t parseCSVLine(const std::string& line, Sample& sample, const LogColumns& columns,
                               uint32_t defaultNode);
};

}  // namespace velmora
