#include "calc/pdr/Step.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "data/TextForm.h"

namespace velmora::pdr {

namespace {

// The line is formed within a fixed 400-character buffer in the log format;
// longer lines are cut, not overrun.
constexpr size_t kMaxLine = 399;

// Fixed notation with nine decimals, trailing zeros dropped down to one
// decimal ("12.5", "3.0"). Classic locale, whatever the host program set.
std::wstring timestampText(double t) {
  std::wostringstream out;
  out.imbue(std::locale::classic());
  out << std::fixed << std::setprecision(9) << t;
  std::wstring s = out.str();
  while (s.size() > 1 && s.back() == L'0' && s[s.size() - 2] != L'.') {
    s.pop_back();
  }
  return s;
}

}  // namespace

std::wstring PDRStep::ToString() const {
  std::wstring line = timestampText(timestamp);
  line += L',';
  line += nodeId;
  const double values[] = {location.x,     location.y,     location.z,   quaternion.w,
                           quaternion.x,   quaternion.y,   quaternion.z, displacement.x,
                           displacement.y, displacement.z, error.x,      error.y,
                           error.z,        duration,       avgPressure};
  for (double v : values) {
    if (line.size() >= kMaxLine) break;
    line += L',';
    line += text::FormatNumber(v);  // six significant digits, like %lg
  }
  if (line.size() > kMaxLine) {
    line.resize(kMaxLine);
  }
  return line;
}

}  // namespace velmora::pdr
