// The text and byte utilities every reader leans on: UTF-8 conversion, the
// text of node bytes, Base64, hexadecimal text, the tokenizer of the text
// forms and its quoting, log-safe text, fixed point and the big-endian field
// helpers.
//
// Input: a selector byte, then the bytes or text.
//
// Properties:
// - UTF-8: converting to wide text and back is stable after the first
//   conversion, and exact for input the decoder takes as UTF-8; node bytes
//   decode the same after a round trip through UTF-8;
// - Base64: any text encodes and decodes back to itself (as the decoder's
//   UTF-8 reading gives it, up to its first NUL); any input decodes or is
//   refused with a runtime error;
// - hexadecimal: the hex text of any bytes reads back to them;
// - tokenizer: a value quoted for the text form comes back as one token
//   holding the value;
// - log text: one line without raw control characters, bounded;
// - fixed point: the checked conversion refuses or gives a value within one
//   step of the scaled input; the field helpers write and read back the
//   widths they support.

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "data/Fields.h"
#include "data/RecordText.h"
#include "data/Utils.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

void Utf8(const Bytes& input) {
  const std::string s(input.begin(), input.end());
  const std::wstring w = utils::str2wstr(s);
  const std::string back = utils::wstr2str(w);
  SameText(w, utils::str2wstr(back), "UTF-8 of decoded text decodes to the same text");
  const std::wstring asBytes = utils::bytes2wstr(s);
  if (asBytes == w) {
    // Both decoders took the input as UTF-8: it comes back exactly.
    SameBytes(input, Bytes(back.begin(), back.end()), "UTF-8 text back from wide text");
  }
  SameText(asBytes, utils::bytes2wstr(utils::wstr2str(asBytes)),
           "node text after a round trip through UTF-8");
}

void Base64(const Bytes& input) {
  const std::wstring text = TextOf(input);
  std::wstring expected = utils::str2wstr(utils::wstr2str(text));
  expected.resize(std::min(expected.size(), expected.find(L'\0')));
  SameText(expected, utils::decode64(utils::encode64(text)), "text back from its Base64");
  try {
    (void)utils::decode64(std::string(input.begin(), input.end()));
  } catch (const std::runtime_error&) {
    // characters outside the alphabet
  }
}

void HexText(const Bytes& input) {
  SameBytes(input, utils::fromHex(utils::toHexString(input, 0)), "bytes back from their hex text");
  const size_t n = input.empty() ? 0 : input[0] % (input.size() + 2);
  (void)utils::toHexString(input, n);
  (void)utils::fromHex(TextOf(input));
}

void Tokens(const Bytes& input) {
  const std::wstring value = TextOf(input);
  for (const auto& t : utils::splitCommandLine(value, L' ')) (void)t;
  if (value.empty()) return;
  const auto tokens = utils::splitCommandLine(L"X --k=" + utils::escapeVmString(value), L' ');
  Check(tokens.size() == 2 && tokens[0] == L"X" && tokens[1] == L"--k=" + value,
        "quoted value comes back as one token", Printable(value));
}

void LogText(const Bytes& input) {
  const std::wstring text = TextOf(input);
  const size_t max = input.empty() ? 0 : input[0];
  const std::wstring safe = utils::textForLog(text, max);
  for (wchar_t c : safe) {
    Check(!((c >= 0 && c < 0x20) || c == 0x7F || (c >= 0x80 && c < 0xA0)),
          "log text without control characters");
  }
  Check(safe.size() <= 4 * max + 3, "log text bounded");
}

void Numbers(Input& in) {
  float value;
  const uint32_t raw = in.U32();
  std::memcpy(&value, &raw, sizeof value);
  const int32_t q = static_cast<int8_t>(in.U8()) % 32;
  try {
    const int32_t fixed = utils::CheckedFloatToFixedPoint(value, q, "fuzz");
    const double scaled = std::ldexp(static_cast<double>(value), q);
    Check(std::fabs(scaled - fixed) < 1.0 + std::fabs(scaled) * 1e-6,
          "fixed point within a step of the value");
    (void)utils::FixedPointToFloat(fixed, q);
  } catch (const std::runtime_error&) {
    Check(!std::isfinite(value) ||
              std::fabs(std::ldexp(static_cast<double>(value), q)) >= 2147483648.0 * 0.999,
          "fixed point refused only outside the 32-bit range");
  }
  // Widths other than 8, 16, 24 and 32 read as 0 (logged) and write by
  // thresholds (at most four bytes).
  const uint8_t bits = in.U8();
  uint8_t field[4] = {0, 0, 0, 0};
  const uint32_t v = in.U32();
  utils::setUnsigned(field, v, bits);
  const bool supported = bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (!supported) {
    Check(utils::getUnsigned(field, bits) == 0, "unsupported width reads 0");
  } else {
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    Check(utils::getUnsigned(field, bits) == (v & mask), "unsigned field back");
    utils::setSigned(field, static_cast<int32_t>(v), bits);
    const int shift = 32 - bits;
    Check(utils::getSigned(field, bits) == static_cast<int32_t>(v << shift) >> shift,
          "signed field back");
  }
  (void)utils::sampleRateToString(in.U32(), in.U32());
}

SeedList Seeds() {
  const std::string utf8 = utils::wstr2str(L"Gr\u00FC\u00DFe \u20AC \U0001F600 --k='v'");
  const Bytes text(utf8.begin(), utf8.end());
  const std::string base64 = utils::encode64(L"velmora \u00E9");
  const std::string hex =
      utils::wstr2str(utils::toHexString(Bytes{0x01, 0x2F, 0xAB, 0x00, 0x03}, 0));
  return {WithSelector(0, text),
          WithSelector(1, text),
          WithSelector(1, Bytes(base64.begin(), base64.end())),
          WithSelector(2, Bytes(hex.begin(), hex.end())),
          WithSelector(3, text),
          WithSelector(4, text),
          WithSelector(
              5, {0x3F, 0xC0, 0, 0, 11, 24, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 100, 0, 0, 0, 3})};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t selector = in.U8() % 6;
  if (selector == 5) {
    Numbers(in);
    return 0;
  }
  const Bytes input = in.Rest();
  switch (selector) {
    case 0: Utf8(input); break;
    case 1: Base64(input); break;
    case 2: HexText(input); break;
    case 3: Tokens(input); break;
    default: LogText(input); break;
  }
  return 0;
}
