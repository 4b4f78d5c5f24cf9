#include "io/platform/BLEBackend.h"

#include <stdexcept>

namespace velmora::platform {

namespace {

constexpr size_t kTextLength = 36;
constexpr size_t kDashes[] = {8, 13, 18, 23};

// Position in `bytes` of the n-th byte as written in the text: the first three
// groups are stored little-endian.
constexpr size_t kStoredAt[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDash(size_t pos) {
  for (size_t d : kDashes) {
    if (d == pos) return true;
  }
  return false;
}

}  // namespace

BLEUuid BLEUuid::Parse(std::string_view text) {
  if (text.size() != kTextLength) {
    throw std::runtime_error("BLEUuid: not a UUID of 36 characters: \"" + std::string(text) + "\"");
  }
  BLEUuid uuid;
  size_t written = 0;
  for (size_t pos = 0; pos < kTextLength;) {
    if (isDash(pos)) {
      if (text[pos] != '-') {
        throw std::runtime_error("BLEUuid: dash missing at " + std::to_string(pos));
      }
      ++pos;
      continue;
    }
    const int high = hexValue(text[pos]);
    const int low = hexValue(text[pos + 1]);
    if (high < 0 || low < 0 || isDash(pos + 1)) {
      throw std::runtime_error("BLEUuid: not a hexadecimal digit at " + std::to_string(pos));
    }
    uuid.bytes[kStoredAt[written++]] = static_cast<uint8_t>(high * 16 + low);
    pos += 2;
  }
  return uuid;
}

std::string BLEUuid::ToString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kTextLength);
  for (size_t n = 0; n < 16; ++n) {
    if (n == 4 || n == 6 || n == 8 || n == 10) text.push_back('-');
    const uint8_t b = bytes[kStoredAt[n]];
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

}  // namespace velmora::platform
