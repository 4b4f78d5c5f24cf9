/*
 * Translates an I/O port's capabilities between the 17-byte wire form, option text and bool
 * members. A single table, Flags, pairs each text key with its member, and decoding, encoding and
 * the option declarations all loop over it. A flag's index in that table is also its bit position
 * on the wire.
 */
#include "data/config/IOCapabilityDescriptor.h"

#include "data/RecordText.h"
#include "dll/DebugLog.h"

namespace velmora {

const std::array<IOCapabilityDescriptor::Flag, 30>& IOCapabilityDescriptor::Flags() {
  using R = IOCapabilityDescriptor;
  // Order matters: moving or inserting an entry shifts the wire bit of those after it.
  // capSyncInput has index 15, so it is bit 7 of wire byte 2, and capSyncOutput, index 16, is bit
  // 0 of wire byte 3.
  static const std::array<Flag, 30> flags = {{
      {"capADC", &R::capADC},
      {"capDAC", &R::capDAC},
      {"capOutput10v", &R::capOutput10v},
      {"capOutput6v6", &R::capOutput6v6},
      {"capOutput5v", &R::capOutput5v},
      {"capOutput5v50imp", &R::capOutput5v50imp},
      {"capOutput3v3", &R::capOutput3v3},
      {"capOutput3v350imp", &R::capOutput3v350imp},
      {"capOutputNeg5v50imp", &R::capOutputNeg5v50imp},
      {"capOutputNeg10v", &R::capOutputNeg10v},
      {"capOutputPolarityInverse", &R::capOutputPolarityInverse},
      {"capInputLowThreshold", &R::capInputLowThreshold},
      {"capInputHighThreshold", &R::capInputHighThreshold},
      {"capInputPolarityInverse", &R::capInputPolarityInverse},
      {"capInput50imp", &R::capInput50imp},
      {"capSyncInput", &R::capSyncInput},
      {"capSyncOutput", &R::capSyncOutput},
      {"capTriggerInputStartLog", &R::capTriggerInputStartLog},
      {"capTriggerInputStopLog", &R::capTriggerInputStopLog},
      {"capTriggerInputResetFrameCounter", &R::capTriggerInputResetFrameCounter},
      {"capTriggerInputSendTimestamp", &R::capTriggerInputSendTimestamp},
      {"capTriggerInputEdge", &R::capTriggerInputEdge},
      {"capTriggerInputLevel", &R::capTriggerInputLevel},
      {"capTriggerInputHoldOff", &R::capTriggerInputHoldOff},
      {"capTriggerOutputPulse", &R::capTriggerOutputPulse},
      {"capTriggerOutputLevel", &R::capTriggerOutputLevel},
      {"capTriggerOutputToggle", &R::capTriggerOutputToggle},
      {"capTriggerOutputStartLog", &R::capTriggerOutputStartLog},
      {"capTriggerOutputStopLog", &R::capTriggerOutputStopLog},
      {"capTriggerOutputResetFrameCounter", &R::capTriggerOutputResetFrameCounter},
  }};
  return flags;
}

namespace {
const text::RecordText<IOCapabilityDescriptor>& Options() {
  using R = IOCapabilityDescriptor;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOCapabilityDescriptor Options");
    f.Named(L"IOCapabilityDescriptor", "IOCapabilityDescriptor exception: ", -1);
    f.Add<uint32_t>("ioID", &R::ioID, 0u, "ioID");
    // Taking the keys from the table gives a new flag its text option without another edit here;
    // the key doubles as the help text.
    for (const R::Flag& flag : R::Flags()) {
      f.Add<bool>(flag.key, flag.member, false, flag.key);
    }
    return f;
  }();
  return f;
}
}  // namespace

IOCapabilityDescriptor::IOCapabilityDescriptor(const uint8_t* data, unsigned length) {
  // Too little data is not an exception: ioID and the flags keep their defaults, and callers have
  // to test ioLength for 0 to notice.
  if (length < kLength) {
    VM_LOG(0, "_ioLength < ioLength: " << length << " < " << static_cast<unsigned>(kLength));
    ioLength = 0;
    return;
  }
  // Only the first five bytes are consumed, the port number and four flag bytes.
  ByteReader in(data, length, "IOCapabilityDescriptor");
  ioID = in.U8();
  uint8_t bits[4];
  in.Read(bits, sizeof bits);
  const auto& flags = Flags();
  // Stops at 30 flags, so the two reserved top bits of the last byte are ignored. For k = 12,
  // capInputHighThreshold comes from bits[1], bit 4.
  for (size_t k = 0; k < flags.size(); ++k) {
    this->*flags[k].member = ((bits[k / 8] >> (k % 8)) & 1) != 0;
  }
}

IOCapabilityDescriptor::IOCapabilityDescriptor(const std::wstring& text) {
  Options().Parse(text, *this);
}

void IOCapabilityDescriptor::Encode(ByteWriter& out) const {
  // Starting from zero keeps the reserved bits clear, as the loop sets bits only for true members.
  uint8_t bits[4] = {0, 0, 0, 0};
  const auto& flags = Flags();
  for (size_t k = 0; k < flags.size(); ++k) {
    if (this->*flags[k].member) {
      bits[k / 8] = static_cast<uint8_t>(bits[k / 8] | (1u << (k % 8)));
    }
  }
  out.U8(ioID);
  out.Write(bits, sizeof bits);
  // Fills the remaining 17 - 5 = 12 reserved bytes, so the size written does not depend on the
  // flags.
  out.Zeros(kLength - 5);
}

std::wstring IOCapabilityDescriptor::ToString() const { return Options().Text(*this); }

const boost::program_options::options_description& IOCapabilityDescriptor::GetOptionDescription() {
  return Options().Description();
}

}  // namespace velmora
