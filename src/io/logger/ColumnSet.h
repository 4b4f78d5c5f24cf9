#pragma once
// The value columns of a sample that the log formats write, in their one
// order, for a column selection (LogColumns): each column's name in the CSV
// legend (and the V3D header), its name in a MAT file, its unit text, the
// group a MAT file lists it under, and how its value is taken from a sample.
// The sample time, which every format puts first in a form of its own, is
// not among them. Built from the selection once its multi-channel counts
// are sized to the source's nodes (SizeToNodes).
//
// A row is filled as cells, one per column, each a value or absent, which
// the formats print in their own number forms by the column's Form; or it
// is printed as text directly (PutText), where a group of absent columns
// costs one copy of its separators.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/LogColumns.h"

namespace velmora {

struct Channel;
class LogContext;

class ColumnSet {
public:
  // How a column's value reads: a count (printed as an unsigned integer), a
  // measurement, a signal strength or a converted status value (each a
  // decimal number, in a precision of the format's choosing).
  enum class Form : uint8_t { Count, Measure, Signal, Status };

  struct Column {
    std::string csvName;
    std::string matName;
    std::string unit;  // UTF-8
    Form form;
  };
  struct Cell {
    double value;
    bool present;
  };
  // How a text format prints a present value of each Form (`put` indexed by
  // the Form) and the character before each column.
  using PutNumber = char* (*)(char* out, double value);
  struct TextForms {
    PutNumber put[4];
    char separator;
  };
  // A MAT file's named group of columns (its column numbers from 1, the
  // time being column 1).
  struct Group {
    std::string name;
    std::vector<double> columns;
  };

  // The number of value groups a selection may have.
  static constexpr size_t kGroupKinds = 18;

  explicit ColumnSet(const LogColumns& selection);

  const LogColumns& Selection() const { return selection_; }
  const std::vector<Column>& Columns() const { return columns_; }
  // Each column's form, in column order (a row printer's hot loop reads
  // only these).
  const std::vector<Form>& Forms() const { return forms_; }
  size_t Size() const { return columns_.size(); }

  // The cells of one sample; `sample` null: a row without a sample of the
  // node, where only its node ID is present. `custom` (the custom channel
  // layouts of the node's serial number, by channel number) is read only
  // when the sample has custom values. `cells` is resized to Size().
  void Fill(const Sample* sample, uint32_t nodeID, const std::map<uint32_t, Channel>* custom,
            std::vector<Cell>& cells) const;
  // The present cells of a sample straight into a matrix stored column by
  // column: column k (from 0) goes to first[k * stride]; an absent column's
  // cell is left as it is. Walks the groups as PutText does.
  void PutColumns(double* first, uint64_t stride, const Sample& sample, uint32_t nodeID,
                  const std::map<uint32_t, Channel>* custom) const;
  // The cells of a sample as text at `out`: each column's separator, then
  // its value when present. Every column needs room for its separator and
  // the longest text its form prints, and at least 16 bytes (separators are
  // copied in blocks). Returns the end of the text. The text forms walk the
  // value groups in a straight line, each tested against the selection's
  // set of groups (decided when the set was built), not through a loop
  // that chooses each group's code per row; the groups from the status
  // values on, off by default, are passed over together by one test.
  char* PutText(char* out, const Sample& sample, uint32_t nodeID,
                const std::map<uint32_t, Channel>* custom, const TextForms& forms) const;
  // The same with printers known when compiled: `Forms::Put(form, out,
  // value)` prints a present value of a column of that form, and
  // `Forms::kSeparator` stands before each column. Built for the CSV rows'
  // forms (CSVTextForms.h). The default selection's set of groups has a
  // walk of its own, compiled for that set.
  template <class Forms>
  char* PutTextAs(char* out, const Sample& sample, uint32_t nodeID,
                  const std::map<uint32_t, Channel>* custom) const;

  // Whether the sample carries any of the selected values: the sequence,
  // node, lost-sample and signal-strength columns do not count, the GNSS
  // and raw status side tables do. The first group is asked in line, since
  // almost every sample of a selection with its columns has it; the rest
  // out of line (bench_convert BM_Convert/type:2).
  bool HasSelectedData(const Sample& sample) const {
    return (selection_.accelerometer && sample.hasAccelerometer) || HasOtherSelectedData(sample);
  }

  // The groups a MAT file names, in their order.
  std::vector<Group> MatGroups() const;

  // Sizes the adc, ima, io and custom counts of a selection to the nodes of
  // a source (LogColumns::UpdateCount, asked of a writer's context).
  static void SizeToNodes(LogColumns& selection, const LogContext& context);

private:
  // HasSelectedData past the accelerometer.
  bool HasOtherSelectedData(const Sample& sample) const;

  // A value group the selection has, with its number of columns.
  struct Selected {
    uint8_t kind;
    int32_t count;
  };

  LogColumns selection_;
  std::vector<Column> columns_;
  std::vector<Form> forms_;
  std::vector<Selected> selected_;
  // The same groups for the straight-line walks of text and matrix rows:
  // bit k set for a selected group of kind k, and each kind's number of
  // columns (0 when off).
  uint32_t selectedKinds_ = 0;
  std::array<int32_t, kGroupKinds> kindCounts_{};
};

}  // namespace velmora
