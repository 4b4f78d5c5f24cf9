#pragma once
// One firmware component as the update handler sees it: what identifies it
// (of the node or of the package) and, for a package component, everything
// that is sent to the node to program it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora {

struct ComponentInfo {
  std::wstring name;
  uint32_t pca = 0;      // PCA number of the board (0: unknown)
  uint32_t version = 0;  // 0x00MMmmpp (0: unknown)
  uint8_t target = 255;  // 0 the main target, 255 unknown
};

struct ComponentRecord {
  bool prependTarget = false;  // the node wants targetHeader before the first block
  uint32_t blocksSent = 0;
  std::wstring dataName;  // data file for the node's flash (empty: none)
  std::vector<uint8_t> data;
  std::vector<std::vector<uint8_t>> blocks;  // firmware data payloads, in sending order
  std::vector<uint8_t> targetHeader;         // firmware ID byte, 24-bit PCA number
  std::vector<uint8_t> loaderInfo;           // payload of the loader start
  uint32_t updateTime = 0;                   // seconds the node needs to apply it
  ComponentInfo info;
};

// The 16-bit check value the node verifies the received blocks with: each
// byte enters the low end of the register, which is then shifted 8 times
// with the polynomial 0x1021. Not CRC-16/XMODEM (there the byte enters the
// high end); the node computes it this way.
class RRPCheckValue {
public:
  void Add(std::span<const uint8_t> bytes);
  uint16_t Value() const { return value_; }

private:
  uint16_t value_ = 0;
};

}  // namespace velmora
