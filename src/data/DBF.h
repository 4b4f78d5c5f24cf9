#pragma once
// Dynamic bit field: the variable-length presence mask of node messages.
// Byte 0 carries `firstLen` bits in bits 1..firstLen, each further byte seven
// bits in bits 1..7; bit 0 of a byte says that another byte follows.

#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <string>

#include "data/TextFwd.h"

namespace velmora {

class ByteReader;
class ByteWriter;

class DBF {
public:
  // firstLen is 0..7; a larger value is refused (std::runtime_error).
  explicit DBF(uint32_t firstLen = 5);
  // Text form "DBF --firstLen=5 --dbf=11000".
  explicit DBF(const std::wstring& text);

  bool Get(uint32_t bit) const;
  void Set(uint32_t bit, bool value);
  uint32_t Size() const { return static_cast<uint32_t>(bits_.size()); }
  uint32_t GetFirstLen() const { return firstLen_; }

  // Bytes the wire form takes.
  uint32_t EncodedSize() const;
  // Writes the wire form (EncodedSize() bytes); GetBytes returns its length.
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;

  // Replaces the bits by the wire form at the reader's position and returns
  // the number of bytes read. A field whose continuation flag runs past the
  // end of the data throws std::runtime_error; nothing is read past the end.
  uint32_t Parse(ByteReader& in);
  uint32_t Parse(const uint8_t* data, size_t size);

  std::wstring ToString() const;
  static const boost::program_options::options_description& GetOptionDescription();

  bool operator==(const DBF&) const = default;

private:
  // Every sample message starts with a mask of this kind, parsed once per
  // message: masks of up to kInlineBits bits (nine bytes) stay inside the
  // object, longer ones go to the heap.
  static constexpr size_t kInlineBits = 64;
  boost::container::small_vector<bool, kInlineBits> bits_;
  uint32_t firstLen_;
};

}  // namespace velmora
