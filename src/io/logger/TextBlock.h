#pragma once
// Text assembled in place before one write: a writer asks for room up front
// (the most its next piece can take), writes through the pointer it gets,
// and says where the piece ended. Numbers go straight where they belong,
// without a size check per character. The storage is kept between blocks.
//
// Belongs to one thread at a time, as its writer does.

#include <cstddef>
#include <memory>
#include <string_view>

namespace velmora {

class TextBlock {
public:
  // Where the next `room` bytes may be written, right after the text.
  char* Room(size_t room) {
    if (capacity_ - size_ < room) Grow(room);
    return data_.get() + size_;
  }
  // The text now ends at `end`, which lies within the room asked for last.
  void EndAt(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Append(std::string_view text);
  void Clear() { size_ = 0; }

  const char* Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

private:
  // Makes room for `room` bytes after the text.
  void Grow(size_t room);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace velmora
