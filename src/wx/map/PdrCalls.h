// The dead-reckoning calls of the GUI, behind one seam: the program passes
// them to the library's velmora::pdr functions, tests put a recorder in its
// place to see which calls were made and in which order.
//
// The library's rules hold for every call: none of them from inside a step
// listener's StepDetected (the library holds its listeners lock there).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::pdr {
class PDRListener;
struct PDRSettings;
}  // namespace velmora::pdr

class PdrCalls {
public:
  virtual ~PdrCalls() = default;
  virtual void Enable(bool on) = 0;
  virtual void AddListener(const std::shared_ptr<velmora::pdr::PDRListener>& listener) = 0;
  virtual void RemoveListener(const std::shared_ptr<velmora::pdr::PDRListener>& listener) = 0;
  // An empty source: the defaults of every source.
  virtual void SetSettings(const velmora::pdr::PDRSettings& settings, const std::wstring& source,
                           uint32_t node) = 0;
  virtual void Reset(const std::wstring& source, uint32_t node) = 0;

  // The library's functions.
  static std::shared_ptr<PdrCalls> Library();
};
