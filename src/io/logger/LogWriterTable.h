#pragma once
// The log writer of each file type: one row per writer class, set up in
// LogWriterTable.cpp; Register replaces one. Live logging and conversions
// both make their writers here, so the types a conversion offers are the
// rows. A file type without a row has no writer ("filetype not yet
// supported" to a live caller). Rows present from the start: 1 native log,
// 2 CSV, 3 BVH, 4 MAT, 5 V3D.
//
// The table belongs to the current context (io/Context.h: a new context
// starts with the rows above), guarded by the context's leaf lock held only
// to look a row up or replace it; a writer is constructed, and a replaced row
// released, with no lock held.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/LogSettings.h"

namespace velmora {

class LogWriter;
class LogContext;

class LogWriterTable {
public:
  // Who the writer writes for: a live source (rows, legends and text lines
  // reach the file at once; a native log starts with the writer's own
  // source information and the source's node information) or a conversion
  // (written in large blocks; a native log copies the input's source
  // information and node records instead).
  enum class Use { Live, Conversion };

  // Makes a writer with its settings, the source's name and node context.
  // A file that cannot be created throws (a std::ios_base::failure).
  using Factory = std::function<std::shared_ptr<LogWriter>(
      const LogWriterSettings& settings, const std::wstring& source,
      std::shared_ptr<const LogContext> context, Use use)>;

  // Sets the row of `type` (an empty factory removes it); returns the row it
  // replaces.
  static Factory Register(LogFileType type, Factory factory);
  // The writer of `type`; empty when the type has no row. Exceptions of the
  // writer's construction pass to the caller.
  static std::shared_ptr<LogWriter> Create(LogFileType type, const LogWriterSettings& settings,
                                           const std::wstring& source,
                                           std::shared_ptr<const LogContext> context = nullptr,
                                           Use use = Use::Live);
  // The types that have a row, in ascending order.
  static std::vector<LogFileType> Types();
};

}  // namespace velmora
