#pragma once
// The one bounded big-endian codec of the library. Every wire read goes
// through ByteReader and every wire write through ByteWriter: a read or write
// past the end throws std::runtime_error naming the owner and what was missing,
// so bad bytes from a node can never make the library read or write outside a
// buffer.
//
// Where a format defines what happens to short input (log and carry on, a
// specific error text), the caller checks Remaining() first and does that; the
// throw is the backstop.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class ByteReader {
public:
  // `owner` names the reading class in error messages; it must outlive the reader.
  ByteReader(const uint8_t* data, size_t size, const char* owner)
      : data_(data), size_(data ? size : 0), owner_(owner ? owner : "ByteReader") {}
  ByteReader(const std::vector<uint8_t>& data, const char* owner)
      : ByteReader(data.data(), data.size(), owner) {}

  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }
  const uint8_t* Data() const { return data_; }
  const uint8_t* Current() const { return data_ + pos_; }
  const char* Owner() const { return owner_; }

  // Throws unless n more bytes can be read. The checks and the narrow reads
  // are inline: every received message takes dozens of them, and a call
  // apiece cost more than the reads; only the failure is out of line
  // (bench_config_set BM_ParseAndEncode).
  void Require(size_t n) const {
    if (n > size_ - pos_) Fail(pos_, n);
  }
  void Seek(size_t position);
  void Skip(size_t n);

  uint8_t U8() {
    Require(1);
    return data_[pos_++];
  }
  uint16_t U16() {
    Require(2);
    const auto v = static_cast<uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  uint32_t U24();
  uint32_t U32() {
    Require(4);
    const uint32_t v = (uint32_t{data_[pos_]} << 24) | (uint32_t{data_[pos_ + 1]} << 16) |
                       (uint32_t{data_[pos_ + 2]} << 8) | data_[pos_ + 3];
    pos_ += 4;
    return v;
  }
  uint64_t U64();
  int8_t S8();
  int16_t S16();
  int32_t S24();
  int32_t S32();
  float F32();
  double F64();
  // A big-endian unsigned field of 1 to 4 bytes.
  uint32_t UBytes(size_t count);

  void Read(uint8_t* out, size_t n);
  std::vector<uint8_t> Bytes(size_t n);
  std::vector<uint8_t> Rest();

  // Reads at an absolute offset without moving the position.
  uint8_t PeekU8(size_t offset) const {
    if (offset >= size_) Fail(offset, 1);
    return data_[offset];
  }
  uint16_t PeekU16(size_t offset) const;
  uint32_t PeekU32(size_t offset) const;

  // A reader over the next n bytes; this reader moves past them.
  ByteReader Sub(size_t n);

private:
  [[noreturn]] void Fail(size_t offset, size_t wanted) const;

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  const char* owner_;
};

class ByteWriter {
public:
  // Writes into a caller buffer of `capacity` bytes.
  ByteWriter(uint8_t* data, size_t capacity, const char* owner);
  // Continues a caller buffer whose first `written` bytes already hold data
  // (they can be patched; writing goes on after them).
  ByteWriter(uint8_t* data, size_t capacity, size_t written, const char* owner);
  // Appends to a growing vector (starting at its current end); never runs out of room.
  ByteWriter(std::vector<uint8_t>& out, const char* owner);

  size_t Position() const { return pos_; }
  size_t Capacity() const;
  const char* Owner() const { return owner_; }

  // Inline as the reader's: a caller buffer with room takes the bytes
  // without a call; a growing vector or a full buffer goes out of line
  // (bench_config_set BM_ParseAndEncode).
  void U8(uint8_t v) { *Reserve(1) = v; }
  void U16(uint16_t v) {
    uint8_t* p = Reserve(2);
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
  void U24(uint32_t v);
  void U32(uint32_t v) {
    uint8_t* p = Reserve(4);
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
  }
  void U64(uint64_t v);
  void S8(int8_t v) { U8(static_cast<uint8_t>(v)); }
  void S16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void S24(int32_t v) { U24(static_cast<uint32_t>(v)); }
  void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void F64(double v);
  // A big-endian unsigned field of 1 to 4 bytes (the low bytes of v).
  void UBytes(uint32_t v, size_t count);
  void Write(const uint8_t* data, size_t n);
  void Write(const std::vector<uint8_t>& data) { Write(data.data(), data.size()); }
  void Zeros(size_t n);

  // Overwrites already written bytes (length fields written after the body).
  void PatchU8(size_t offset, uint8_t v);
  void PatchU16(size_t offset, uint16_t v);
  // ORs bits into an already written byte (flag bits that a derived layout adds).
  void OrU8(size_t offset, uint8_t bits) {
    PatchU8(offset, static_cast<uint8_t>(At(offset) | bits));
  }
  // Reads back an already written byte.
  uint8_t At(size_t offset) const;

private:
  uint8_t* Reserve(size_t n) {
    if (vec_ == nullptr && n <= capacity_ - pos_) {
      uint8_t* p = data_ + pos_;
      pos_ += n;
      return p;
    }
    return ReserveSlow(n);
  }
  // Grows the vector, or throws for a caller buffer without room.
  uint8_t* ReserveSlow(size_t n);

  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
  std::vector<uint8_t>* vec_ = nullptr;
  size_t base_ = 0;  // start of this writer's bytes inside vec_
  size_t pos_ = 0;
  const char* owner_;
};

}  // namespace velmora
