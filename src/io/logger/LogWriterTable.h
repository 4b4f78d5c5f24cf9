#pragma once
// The log writer a live source records with, by file type: one row per
// writer class, set up in LogWriterTable.cpp; Register replaces one. A file
// type without a row has no writer ("filetype not yet supported" to the
// caller). Rows present from the start: 1 native log (a live source's),
// 2 CSV, 3 BVH, 4 MAT, 5 V3D. Conversions choose their writer themselves
// (BinaryConverter).
//
// The table is process-wide, guarded by one leaf lock held only to look a
// row up or replace it; a writer is constructed with no lock held.

#include <functional>
#include <memory>
#include <string>

#include "dll/LogSettings.h"

namespace velmora {

class LogWriter;

class LogWriterTable {
public:
  // Makes the writer of a live source (its settings and port name). A file
  // that cannot be created throws (a std::ios_base::failure).
  using Factory = std::function<std::shared_ptr<LogWriter>(const LogWriterSettings& settings,
                                                           const std::wstring& port)>;

  // Sets the row of `type` (an empty factory removes it); returns the row it
  // replaces.
  static Factory Register(LogFileType type, Factory factory);
  // The writer of `type`; empty when the type has no row. Exceptions of the
  // writer's construction pass to the caller.
  static std::shared_ptr<LogWriter> Create(LogFileType type, const LogWriterSettings& settings,
                                           const std::wstring& port);
};

}  // namespace velmora
