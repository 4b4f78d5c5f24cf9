#pragma once
// What the CSV writer needs to know of the log conversions: the gyroscope bias
// table that the conversion running under a source name holds for a node. The
// conversions sit above the log files, so they answer through this interface;
// until one registers as the process-wide answer, no source has a table.

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class GyroBiasTableSource {
public:
  virtual ~GyroBiasTableSource() = default;

  // The bias table text (lines separated by line feeds) of the node in the
  // conversion registered under `source`; empty when there is no such
  // conversion, it has no transformer, or the transformer holds no table for
  // the node. Only finds: asking must never register a conversion, so a
  // writer of a live source leaves no idle conversion behind.
  virtual std::wstring FindGyroBiasTable(const std::wstring& source, uint32_t node) const = 0;

  // The process-wide answer; none until the conversions register one. Its
  // pointer sits under a leaf lock held only to copy or swap it.
  static void SetDefault(std::shared_ptr<const GyroBiasTableSource> source);
  static std::shared_ptr<const GyroBiasTableSource> GetDefault();
};

}  // namespace velmora
