#pragma once
// A native log's data source whose payload decoder is a test's own: the
// range [start, end) of a record becomes the samples `decode` makes of it,
// which returns how far it read. It teaches nothing else (no listener, no
// bias tables), as a replay of plain samples needs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/FlashFileTransform.h"
#include "io/Context.h"

namespace velmora::test {

class DecodingTransform : public FlashFileTransform {
public:
  using Decode = std::function<size_t(std::span<const uint8_t> record, size_t start, size_t end,
                                      std::vector<Sample>& samples)>;

  DecodingTransform(std::wstring name, Decode decode);

  std::wstring getName() const override { return name_; }
  void setFrameCounter(uint32_t, bool) override {}
  std::wstring getGyroBiasTable(uint32_t) const override { return L""; }
  void setGyroBiasTable(uint32_t, const std::wstring&) override {}
  std::shared_ptr<const StreamListener> getListener() const override { return nullptr; }
  size_t parseData(std::span<const uint8_t> record, size_t start, size_t end, const MessageOrigin&,
                   std::vector<Sample>& samples, std::vector<VelmoraConfig>&,
                   std::vector<VelmoraCommands>&) override;

private:
  std::wstring name_;
  Decode decode_;
};

// The seam of a context in which the native-log reader's replays decode
// their records with `decode` (a ContextScope takes it).
Context::Seam VmlogDecoding(std::wstring name, DecodingTransform::Decode decode);

}  // namespace velmora::test
