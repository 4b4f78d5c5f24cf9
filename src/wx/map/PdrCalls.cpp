/*
 * Forwards each dead-reckoning call unchanged to the library function of the same name, so a
 * holder of a PdrCalls reaches the library without including its API.
 */
#include "wx/map/PdrCalls.h"

#include "calc/pdr/PDR_API.h"

namespace {

class LibraryPdrCalls : public PdrCalls {
public:
  void Enable(bool on) override { velmora::pdr::Enable(on); }
  void AddListener(const std::shared_ptr<velmora::pdr::PDRListener>& listener) override {
    velmora::pdr::AddListener(listener);
  }
  void RemoveListener(const std::shared_ptr<velmora::pdr::PDRListener>& listener) override {
    velmora::pdr::RemoveListener(listener);
  }
  void SetSettings(const velmora::pdr::PDRSettings& settings, const std::wstring& source,
                   uint32_t node) override {
    velmora::pdr::SetSettings(settings, source, node);
  }
  void Reset(const std::wstring& source, uint32_t node) override {
    velmora::pdr::Reset(source, node);
  }
};

}  // namespace

// Each call makes a new object; it holds no state, so two of them act on the same library.
std::shared_ptr<PdrCalls> PdrCalls::Library() { return std::make_shared<LibraryPdrCalls>(); }
