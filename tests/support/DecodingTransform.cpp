#include "support/DecodingTransform.h"

#include <utility>

#include "data/TransformSample.h"
#include "io/logger/VmlogReader.h"

namespace velmora::test {

DecodingTransform::DecodingTransform(std::wstring name, Decode decode)
    : name_(std::move(name)), decode_(std::move(decode)) {}

size_t DecodingTransform::parseData(std::span<const uint8_t> record, size_t start, size_t end,
                                    const MessageOrigin&, std::vector<Sample>& samples,
                                    std::vector<VelmoraConfig>&, std::vector<VelmoraCommands>&) {
  return decode_(record, start, end, samples);
}

Context::Seam VmlogDecoding(std::wstring name, DecodingTransform::Decode decode) {
  return {[name = std::move(name), decode = std::move(decode)] {
            VmlogReader::SetTransformFactory(
                [name,
                 decode](std::shared_ptr<TransformSample>) -> std::shared_ptr<FlashFileTransform> {
                  return std::make_shared<DecodingTransform>(name, decode);
                });
          },
          [] { VmlogReader::SetTransformFactory(nullptr); }};
}

}  // namespace velmora::test
