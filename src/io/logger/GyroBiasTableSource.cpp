#include "io/logger/GyroBiasTableSource.h"

#include <mutex>

namespace velmora {

namespace {
// A leaf lock: held only to copy the pointer.
std::mutex g_biasSourceMutex;
std::shared_ptr<const GyroBiasTableSource> g_biasSource;  // guarded by g_biasSourceMutex
}  // namespace

void GyroBiasTableSource::SetDefault(std::shared_ptr<const GyroBiasTableSource> source) {
  std::lock_guard<std::mutex> lock(g_biasSourceMutex);
  g_biasSource = std::move(source);
}

std::shared_ptr<const GyroBiasTableSource> GyroBiasTableSource::GetDefault() {
  std::lock_guard<std::mutex> lock(g_biasSourceMutex);
  return g_biasSource;
}

}  // namespace velmora
