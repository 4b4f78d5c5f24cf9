/*
 * Splits a fuzzer's input into fields, compares results and stops the process when a property
 * fails. The integer readers consume the input front to back through one shared position, so the
 * order of calls decides which bytes each field gets. Setup must run before the first input,
 * because it routes diagnostics into a check that also counts range refusals. Each comparison ends
 * in Fail, which does not return.
 */
#include "support/FuzzSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "data/TextForm.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora::fuzz {

// Past the end this yields 0 without moving, so short inputs still decode: with only byte 0x12
// left, U16 gives 0x1200.
uint8_t Input::U8() { return pos_ < size_ ? data_[pos_++] : 0; }

uint16_t Input::U16() {
  // Read in its own statement because the operands of | have no fixed evaluation order; the first
  // byte must become the high one.
  const uint16_t high = U8();
  return static_cast<uint16_t>(high << 8 | U8());
}

uint32_t Input::U32() {
  const uint32_t high = U16();
  return high << 16 | U16();
}

Bytes Input::Take(size_t n) {
  // Clamped to what is left: asking for 10 bytes with 3 remaining returns 3.
  const size_t k = n < Left() ? n : Left();
  Bytes out(data_ + pos_, data_ + pos_ + k);
  pos_ += k;
  return out;
}

Bytes Input::Rest() { return Take(Left()); }

namespace {

std::atomic<uint64_t> g_rangeRefusals{0};

// One diagnostics line: no line break and no raw control character (C0, DEL
// or C1 in its UTF-8 form), whatever text from outside it quotes.
void CheckLogLine(debug::Destination, const std::string& line) {
  // Callers compare this count before and after a parse to notice a refusal that was logged but
  // not thrown.
  if (line.find("out of range[") != std::string::npos) ++g_rangeRefusals;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    // C1 controls are C2 80 to C2 9F in UTF-8, so C2 85 is caught while C2 A0, a no-break space,
    // passes.
    const bool c1 = c == 0xC2 && i + 1 < line.size() &&
                    static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(line[i + 1]) < 0xA0;
    if (c < 0x20 || c == 0x7F || c1) {
      Fail("diagnostics line with a raw control character", line);
    }
  }
}

void WriteSeeds(const char* dir, const SeedList& seeds) {
  std::filesystem::create_directories(dir);
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::filesystem::path path = std::filesystem::path(dir) / ("seed-" + std::to_string(i));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()),
              static_cast<std::streamsize>(seeds[i].size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
  }
  std::fprintf(stderr, "%zu seeds written to %s\n", seeds.size(), dir);
}

}  // namespace

int Setup(int*, char***, const std::function<SeedList()>& seeds) {
  // Every statement at every threshold is formatted, so the log paths run on
  // hostile text too; the lines go to the check, not to the terminal.
  debug::SetSink(CheckLogLine);
  debug::SetDest(true, false, false);
  debug::SetLevel(3);
  // With the variable set, the process writes its seeds and exits before any fuzzing starts.
  if (const char* dir = std::getenv("VELMORA_FUZZ_SEEDS")) {
    WriteSeeds(dir, seeds());
    std::exit(0);
  }
  return 0;
}

Bytes WithSelector(uint8_t selector, const Bytes& rest) {
  Bytes out{selector};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

void Fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "\n==== property broken: %s\n%s\n", what.c_str(), detail.c_str());
  std::fflush(stderr);
  // Aborting makes libFuzzer report a crash and keep the input that caused it.
  std::abort();
}

void Check(bool holds, const std::string& what, const std::string& detail) {
  if (!holds) Fail(what, detail);
}

void SameBytes(const Bytes& expected, const Bytes& actual, const std::string& what) {
  if (expected != actual) {
    Fail(what, "first:  " + HexOf(expected) + "\nsecond: " + HexOf(actual));
  }
}

void SameText(const std::wstring& expected, const std::wstring& actual, const std::string& what) {
  if (expected != actual) {
    Fail(what, "first:  " + Printable(expected) + "\nsecond: " + Printable(actual));
  }
}

bool IsRangeRefusal(const std::exception& e) {
  // Matches the same marker text as the log check, so both depend on that wording.
  return std::string_view(e.what()).find("out of range[") != std::string_view::npos;
}

uint64_t RangeRefusalsLogged() { return g_rangeRefusals.load(); }

std::string HexOf(const Bytes& bytes) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

std::string Printable(const std::wstring& text) {
  return utils::wstr2str(utils::textForLog(text, 4096));
}

std::wstring TextOf(const Bytes& bytes) {
  return utils::bytes2wstr(std::string(bytes.begin(), bytes.end()));
}

}  // namespace velmora::fuzz
