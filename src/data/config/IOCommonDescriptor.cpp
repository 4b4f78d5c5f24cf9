/*
 * Reads and writes the common-mode descriptors of an I/O port. The base class handles just the
 * mode ID, which lets a caller find out the mode first, and IOCommonDescriptorAdvGWSync adds the
 * fields of one mode. Each base constructor settles commonID and then calls SetDescrLength, and
 * the derived byte constructor relies on the resulting descrLength to check its input.
 */
#include "data/config/IOCommonDescriptor.h"

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
// The probe's one key, read by every common mode's text and written at its
// start.
const text::RecordText<IOCommonDescriptor>& commonProbeText() {
  using R = IOCommonDescriptor;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOCommonDescriptor Options");
    f.Named(L"", "IOCommonDescriptor exception: ", -1);
    f.Add<uint32_t>("commonID", &R::commonID, 0u, "commonID");
    return f;
  }();
  return f;
}
}  // namespace

IOCommonDescriptor::IOCommonDescriptor(IOCommonModeID mode) : commonID(mode), descrLength(0) {
  SetDescrLength(commonID);
}

IOCommonDescriptor::IOCommonDescriptor(const uint8_t* data, unsigned length)
    : commonID(IOCommonModeID::None), descrLength(0) {
  // Empty input is logged rather than thrown; the mode stays None and its length is still set
  // below.
  if (length < 1) {
    VM_LOG(0, "_ioLength=" << length << " < 1");
  } else {
    ByteReader in(data, length, "IOCommonDescriptor");
    // Only the low seven bits are the mode, so 0x85 is read as mode 5.
    commonID = static_cast<IOCommonModeID>(in.U8() & 0x7F);
  }
  SetDescrLength(commonID);
}

IOCommonDescriptor::IOCommonDescriptor(const std::wstring& text)
    : commonID(IOCommonModeID::None), descrLength(0) {
  commonProbeText().Parse(text, *this);
  // Must follow the parse, because the length is chosen from the commonID just read.
  SetDescrLength(commonID);
}

const boost::program_options::options_description& IOCommonDescriptor::GetOptionDescription() {
  return commonProbeText().Description();
}

// Writes the ID byte alone; a derived mode calls this first and appends its own bytes.
void IOCommonDescriptor::Encode(ByteWriter& out) const { out.U8(static_cast<uint8_t>(commonID)); }

std::wstring IOCommonDescriptor::ToString() const { return commonProbeText().Text(*this); }

namespace {
const text::RecordText<IOCommonDescriptorAdvGWSync>& GWSyncOptions() {
  using R = IOCommonDescriptorAdvGWSync;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOCommonDescriptorAdvGWSync Options");
    f.Named(L"IOCommonDescriptorAdvGWSync", "IOCommonDescriptorAdvGWSync exception: ", -1);
    // Names the base version explicitly, since a virtual call would return to this same text
    // function and recurse.
    f.BaseText([](const R& r) { return r.IOCommonDescriptor::ToString(); });
    f.Base(IOCommonDescriptor::GetOptionDescription());
    f.Add<uint32_t>("syncRev", &R::syncRev, 0u, "syncRev");
    f.Add<uint32_t>("syncReserved", &R::syncReserved, 0u, "syncReserved");
    f.Add<bool>("select6v6Over5v", &R::select6v6Over5v, false, "select6v6Over5v");
    return f;
  }();
  return f;
}
}  // namespace

IOCommonDescriptorAdvGWSync::IOCommonDescriptorAdvGWSync()
    : IOCommonDescriptor(IOCommonModeID::AdvGWSync) {}

IOCommonDescriptorAdvGWSync::IOCommonDescriptorAdvGWSync(const uint8_t* data, unsigned length)
    : IOCommonDescriptor(IOCommonModeID::AdvGWSync) {
  // The base constructor has already set descrLength for this mode. On short input the constructor
  // returns before reading, leaving the fields as initialised.
  if (!detail::HasDescriptorBytes(length, descrLength)) {
    return;
  }
  ByteReader in(data, length, "IOCommonDescriptorAdvGWSync");
  // The first byte read is the sync byte, not the mode ID that Encode writes first, so `data` has
  // to point just past the ID.
  const uint8_t sync = in.U8();
  // The revision is the top three bits and the rest is kept as is: 0x43 gives syncRev 2 and
  // syncReserved 3.
  syncRev = static_cast<uint8_t>(sync >> 5);
  syncReserved = static_cast<uint8_t>(sync & 0x1F);
  select6v6Over5v = (in.U8() & 0x01) != 0;
}

// Here the mode comes from the text's commonID key, whereas the other two constructors fix it to
// AdvGWSync.
IOCommonDescriptorAdvGWSync::IOCommonDescriptorAdvGWSync(const std::wstring& text)
    : IOCommonDescriptor(text) {
  GWSyncOptions().Parse(text, *this);
}

void IOCommonDescriptorAdvGWSync::Encode(ByteWriter& out) const {
  IOCommonDescriptor::Encode(out);
  // Masking keeps syncReserved out of the revision bits; revision 2 with reserved 3 packs to 0x43.
  out.U8(static_cast<uint8_t>((syncRev << 5) | (syncReserved & 0x1F)));
  out.U8(select6v6Over5v ? 0x01 : 0x00);
  // A closing zero byte brings the descriptor to four bytes, counting the ID.
  out.U8(0);
}

std::wstring IOCommonDescriptorAdvGWSync::ToString() const { return GWSyncOptions().Text(*this); }

const boost::program_options::options_description&
IOCommonDescriptorAdvGWSync::GetOptionDescription() {
  return GWSyncOptions().Description();
}

}  // namespace velmora
