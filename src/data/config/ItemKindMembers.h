#pragma once
// The members every kind class of an item family declares (I/O modes, power
// items): built with its own defaults, from bytes, from text; its write and
// text faces. The family's source defines them.

#include <cstdint>
#include <string>

#include "data/TextFwd.h"

#define VM_ITEM_KIND_MEMBERS(Kind)             \
  Kind();                                      \
  Kind(const uint8_t* data, unsigned length);  \
  explicit Kind(const std::wstring& text);     \
  void Encode(ByteWriter& out) const override; \
  std::wstring ToString() const override;      \
  static const boost::program_options::options_description& GetOptionDescription()
