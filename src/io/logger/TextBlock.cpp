#include "io/logger/TextBlock.h"

#include <algorithm>
#include <cstring>

namespace velmora {

void TextBlock::Grow(size_t room) {
  // Doubling keeps a block that grows row by row at a few moves in all.
  const size_t capacity = std::max(size_ + room, 2 * capacity_);
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

void TextBlock::Append(std::string_view text) {
  char* at = Room(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  size_ += text.size();
}

}  // namespace velmora
