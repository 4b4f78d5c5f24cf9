#include "calc/pdr/Step.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "calc/pdr/Vector3Ops.h"
#include "data/ClassicNumbers.h"
#include "dll/DebugLog.h"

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

Step::Step(const std::vector<double>& timeLog, const std::vector<Vector3>& iAccelLog,
           double start) {
  const size_t n = timeLog.size();
  if (n != iAccelLog.size()) {
    VM_LOG(-1, "invalid parameters: timeLog.size()==" << n << ", iAccelLog.size()=="
                                                      << iAccelLog.size() << ", start==" << start);
    throw std::invalid_argument("parameter size mismatch");
  }
  if (n == 0) {
    return;  // nothing was logged: no movement to integrate
  }
  const std::vector<double>& t = timeLog;
  const std::vector<Vector3>& a = iAccelLog;

  // First sample at or after the start; the last one when the start lies
  // after every time.
  size_t i = n - 1;
  for (size_t k = 0; k + 1 < n; ++k) {
    if (start - t[k] < 1e-6) {
      i = k;
      break;
    }
  }

  // Trapezoid rule from the start on; the trapezoid ending at the start
  // sample is included, the velocities before it stay 0.
  std::vector<Vector3> velocity(n);
  Vector3 v;
  for (size_t j = 1; j < n; ++j) {
    if (j >= i) {
      v = v + (t[j] - t[j - 1]) * ((a[j - 1] + a[j]) / 2.0);
    }
    velocity[j] = v;
  }
  duration = t[n - 1] - t[i];

  // Zero-velocity correction: the correction grows linearly from the start
  // sample's velocity, by the last velocity spread over the step's samples.
  const double count = static_cast<double>(n - i);
  Vector3 correction = velocity[i];
  for (size_t k = i; k < n; ++k) {
    velocity[k] = velocity[k] - correction;
    correction = correction + (v - velocity[i]) / count;
  }
  error = correction;

  for (size_t j = 1; j < n; ++j) {
    displacement = displacement + (t[j] - t[j - 1]) * ((velocity[j - 1] + velocity[j]) / 2.0);
  }
}

}  // namespace velmora::pdr
