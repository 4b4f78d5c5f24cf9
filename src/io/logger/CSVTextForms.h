#pragma once
// The number forms of a CSV row by column form: counts as printf's %u,
// measurements as %g, signal strengths and status values as %.2f, each
// column behind a comma. Known when compiled, so a row's values go to their
// printers by direct calls (ColumnSet::PutTextAs), not through a table of
// function pointers per value.

#include <cstdint>

#include "data/AlwaysInline.h"
#include "io/logger/ColumnSet.h"
#include "io/logger/LogTextNumbers.h"

namespace velmora {

struct CSVTextForms {
  static constexpr char kSeparator = ',';
  // In line at every call, where `form` is a constant and the switch goes
  // (bench_csv_rows BM_PutRow/0).
  VM_ALWAYS_INLINE static char* Put(ColumnSet::Form form, char* out, double value) {
    switch (form) {
      case ColumnSet::Form::Count: {
        const auto count = static_cast<uint32_t>(value);
        if (count < 100) return logtext::putSmallUnsigned(out, count);
        return logtext::putUnsigned(out, count);
      }
      case ColumnSet::Form::Measure: return logtext::putGeneralOrDigit(out, value);
      case ColumnSet::Form::Signal:
      case ColumnSet::Form::Status: return logtext::putHundredths(out, value);
    }
    return out;
  }
};

}  // namespace velmora
