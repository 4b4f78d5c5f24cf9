#include "data/ByteCodec.h"

#include <cstring>
#include <stdexcept>

namespace velmora {

void ByteReader::Fail(size_t offset, size_t wanted) const {
  throw std::runtime_error(std::string(owner_) + ": needs " + std::to_string(wanted) +
                           " byte(s) at offset " + std::to_string(offset) + " but the data has " +
                           std::to_string(size_) + " byte(s)");
}

void ByteReader::Seek(size_t position) {
  if (position > size_) {
    Fail(position, 0);
  }
  pos_ = position;
}

void ByteReader::Skip(size_t n) {
  Require(n);
  pos_ += n;
}

uint32_t ByteReader::UBytes(size_t count) {
  if (count == 0 || count > 4) {
    throw std::runtime_error(std::string(owner_) + ": unsupported field width " +
                             std::to_string(count));
  }
  Require(count);
  uint32_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    v = (v << 8) | data_[pos_ + i];
  }
  pos_ += count;
  return v;
}

uint32_t ByteReader::U24() { return UBytes(3); }

uint64_t ByteReader::U64() {
  const uint64_t hi = U32();
  return (hi << 32) | U32();
}

int8_t ByteReader::S8() { return static_cast<int8_t>(U8()); }
int16_t ByteReader::S16() { return static_cast<int16_t>(U16()); }
int32_t ByteReader::S24() {
  const uint32_t u = U24();
  return (u & 0x800000u) ? static_cast<int32_t>(u | 0xFF000000u) : static_cast<int32_t>(u);
}
int32_t ByteReader::S32() { return static_cast<int32_t>(U32()); }

float ByteReader::F32() {
  const uint32_t u = U32();
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

double ByteReader::F64() {
  const uint64_t u = U64();
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

void ByteReader::Read(uint8_t* out, size_t n) {
  Require(n);
  if (n > 0) {
    std::memcpy(out, data_ + pos_, n);
  }
  pos_ += n;
}

std::vector<uint8_t> ByteReader::Bytes(size_t n) {
  Require(n);
  std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
  pos_ += n;
  return out;
}

std::vector<uint8_t> ByteReader::Rest() { return Bytes(Remaining()); }

uint16_t ByteReader::PeekU16(size_t offset) const {
  if (offset > size_ || size_ - offset < 2) {
    Fail(offset, 2);
  }
  return static_cast<uint16_t>((data_[offset] << 8) | data_[offset + 1]);
}

uint32_t ByteReader::PeekU32(size_t offset) const {
  if (offset > size_ || size_ - offset < 4) {
    Fail(offset, 4);
  }
  return (uint32_t{data_[offset]} << 24) | (uint32_t{data_[offset + 1]} << 16) |
         (uint32_t{data_[offset + 2]} << 8) | data_[offset + 3];
}

ByteReader ByteReader::Sub(size_t n) {
  Require(n);
  ByteReader sub(data_ + pos_, n, owner_);
  pos_ += n;
  return sub;
}

ByteWriter::ByteWriter(uint8_t* data, size_t capacity, const char* owner)
    : data_(data), capacity_(data ? capacity : 0), owner_(owner ? owner : "ByteWriter") {}

ByteWriter::ByteWriter(uint8_t* data, size_t capacity, size_t written, const char* owner)
    : ByteWriter(data, capacity, owner) {
  if (written > capacity_) {
    throw std::runtime_error(std::string(owner_) + ": " + std::to_string(written) +
                             " byte(s) written exceed the output buffer of " +
                             std::to_string(capacity_) + " byte(s)");
  }
  pos_ = written;
}

ByteWriter::ByteWriter(std::vector<uint8_t>& out, const char* owner)
    : vec_(&out), base_(out.size()), owner_(owner ? owner : "ByteWriter") {}

size_t ByteWriter::Capacity() const { return vec_ ? SIZE_MAX : capacity_; }

uint8_t* ByteWriter::ReserveSlow(size_t n) {
  if (vec_) {
    vec_->resize(base_ + pos_ + n);
    uint8_t* p = vec_->data() + base_ + pos_;
    pos_ += n;
    return p;
  }
  if (n > capacity_ - pos_) {
    throw std::runtime_error(std::string(owner_) + ": writing " + std::to_string(n) +
                             " byte(s) at offset " + std::to_string(pos_) +
                             " exceeds the output buffer of " + std::to_string(capacity_) +
                             " byte(s)");
  }
  uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

void ByteWriter::UBytes(uint32_t v, size_t count) {
  if (count == 0 || count > 4) {
    throw std::runtime_error(std::string(owner_) + ": unsupported field width " +
                             std::to_string(count));
  }
  uint8_t* p = Reserve(count);
  for (size_t i = 0; i < count; ++i) {
    p[i] = static_cast<uint8_t>(v >> (8 * (count - 1 - i)));
  }
}

void ByteWriter::U24(uint32_t v) { UBytes(v, 3); }

void ByteWriter::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v >> 32));
  U32(static_cast<uint32_t>(v));
}

void ByteWriter::F32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  U32(u);
}

void ByteWriter::F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  U64(u);
}

void ByteWriter::Write(const uint8_t* data, size_t n) {
  if (n == 0) {
    return;
  }
  std::memcpy(Reserve(n), data, n);
}

void ByteWriter::Zeros(size_t n) {
  if (n == 0) {
    return;
  }
  std::memset(Reserve(n), 0, n);
}

void ByteWriter::PatchU8(size_t offset, uint8_t v) {
  if (offset >= pos_) {
    throw std::runtime_error(std::string(owner_) + ": patch at offset " + std::to_string(offset) +
                             " beyond the " + std::to_string(pos_) + " byte(s) written");
  }
  (vec_ ? vec_->data() + base_ : data_)[offset] = v;
}

void ByteWriter::PatchU16(size_t offset, uint16_t v) {
  PatchU8(offset + 1, static_cast<uint8_t>(v));
  PatchU8(offset, static_cast<uint8_t>(v >> 8));
}

uint8_t ByteWriter::At(size_t offset) const {
  if (offset >= pos_) {
    throw std::runtime_error(std::string(owner_) + ": byte " + std::to_string(offset) +
                             " not written yet");
  }
  return (vec_ ? vec_->data() + base_ : data_)[offset];
}

}  // namespace velmora
