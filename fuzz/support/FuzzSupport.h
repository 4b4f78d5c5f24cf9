#pragma once
// Shared pieces of the libFuzzer targets: a cursor over the fuzz input, the
// checks that turn a broken property into a crash libFuzzer keeps, the
// diagnostics-log sink every target runs with, and the seed writer.
//
// A target defines LLVMFuzzerInitialize as
//   return velmora::fuzz::Setup(argc, argv, Seeds);
// where Seeds returns inputs written by the library's own writers. Run with
// VELMORA_FUZZ_SEEDS=<dir> the target writes them there and exits, so a
// fresh corpus always starts from what the current writers produce.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace velmora::fuzz {

using Bytes = std::vector<uint8_t>;

// Reads choices off the front of the input; past the end every read gives 0.
class Input {
public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Left() const { return size_ - pos_; }
  bool Empty() const { return pos_ >= size_; }
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  bool Bool() { return (U8() & 1) != 0; }
  // A value in [0, n) (n > 0).
  uint32_t Pick(uint32_t n) { return U32() % n; }
  Bytes Take(size_t n);
  Bytes Rest();
  const uint8_t* Current() const { return data_ + pos_; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

using SeedList = std::vector<Bytes>;

// Installs the log sink (every level, every statement formatted, each line
// checked to be one line without raw control characters) and writes the
// seeds when asked. Returns 0 for LLVMFuzzerInitialize.
int Setup(int* argc, char*** argv, const std::function<SeedList()>& seeds);

// A seed that starts with the selector byte a target reads first.
Bytes WithSelector(uint8_t selector, const Bytes& rest);

// Fails the run (abort, so libFuzzer keeps the input) when a property does not hold.
[[noreturn]] void Fail(const std::string& what, const std::string& detail);
void Check(bool holds, const std::string& what, const std::string& detail = "");
void SameBytes(const Bytes& expected, const Bytes& actual, const std::string& what);
void SameText(const std::wstring& expected, const std::wstring& actual, const std::string& what);

// The text options of several fields accept a narrower range than their
// bytes carry (a radio channel of 11 to 26, for one), as the formats specify:
// the text of an object read from bytes can then be refused with the shared
// range check's error, or, inside a container that skips the entries it
// cannot build, lose that entry with a logged range error. These tell such a
// specified refusal from any other.
bool IsRangeRefusal(const std::exception& e);
// Log lines naming a range refusal written so far.
uint64_t RangeRefusalsLogged();

std::string HexOf(const Bytes& bytes);
// Wide text as UTF-8 with control characters escaped, for failure messages.
std::string Printable(const std::wstring& text);

// Text from fuzz bytes: the bytes as UTF-8 where they are, else byte by byte.
std::wstring TextOf(const Bytes& bytes);

}  // namespace velmora::fuzz
