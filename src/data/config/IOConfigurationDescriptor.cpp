#include "data/config/IOConfigurationDescriptor.h"

#include <algorithm>
#include <stdexcept>

#include "data/EntryLog.h"
#include "data/RecordText.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The mode class of `mode` built from `source` (bytes and their count, or a
// text); empty for a mode without a class.
template <class... Source>
std::shared_ptr<IOModeDescriptor> MakeMode(IOModeID mode, const Source&... source) {
  switch (mode) {
    case IOModeID::ADC: return std::make_shared<IOModeDescriptorADC>(source...);
    case IOModeID::DAC: return std::make_shared<IOModeDescriptorDAC>(source...);
    case IOModeID::Sync: return std::make_shared<IOModeDescriptorSync>(source...);
    case IOModeID::TriggerInput: return std::make_shared<IOModeDescriptorTriggerInput>(source...);
    case IOModeID::TriggerOutput: return std::make_shared<IOModeDescriptorTriggerOutput>(source...);
    case IOModeID::Input: return std::make_shared<IOModeDescriptorInput>(source...);
    case IOModeID::Output: return std::make_shared<IOModeDescriptorOutput>(source...);
    default: return nullptr;
  }
}

// Writes `body` (the descriptor after its length byte) with the length byte
// before it, or refuses when one byte cannot state the length.
void WriteWithLength(ByteWriter& out, const std::vector<uint8_t>& body, const char* owner) {
  const size_t total = body.size() + 1;
  if (total > 0xFF) {
    throw std::runtime_error(std::string(owner) + ": " + std::to_string(total) +
                             " bytes do not fit the one-byte descriptor length (at most 255)");
  }
  out.U8(static_cast<uint8_t>(total));
  out.Write(body);
}

const text::RecordText<IOConfigurationDescriptor>& kindOptions() {
  using D = IOConfigurationDescriptor;
  static const text::RecordText<D> f = [] {
    text::RecordText<D> f("IOConfigurationDescriptor Options");
    f.Named(L"", "IOConfigurationDescriptor exception: ", -1);
    // Only the kind is read: port-specific when the text names a mode.
    f.AddCustom(
        [](text::OptionSet& o) {
          o.Add<std::wstring>("ioCommonDescriptor", L"", "ioCommonDescriptor");
        },
        nullptr, nullptr);
    f.AddCustom(
        [](text::OptionSet& o) { o.AddList("ioSpecificDescriptor", "ioSpecificDescriptor"); },
        [](const text::ParsedText& p, D& d) {
          d.confDescriptorType = p.Has("ioSpecificDescriptor")
                                     ? IOConfigurationDescriptorType::Specific
                                     : IOConfigurationDescriptorType::Common;
        },
        nullptr);
    return f;
  }();
  return f;
}

const text::RecordText<IOConfigurationDescriptorSpecific>& portOptions() {
  using S = IOConfigurationDescriptorSpecific;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("IOConfigurationDescriptorSpecific Options");
    f.Named(L"IOConfigurationDescriptorSpecific",
            "IOConfigurationDescriptorSpecific exception: ", -1);
    f.Add<uint32_t>("ioID", &S::ioID, 0u, "ioID");
    // A mode text that fails is logged and left out; a mode without a class
    // is logged and skipped.
    f.AddCustom(
        "ioSpecificDescriptor",
        [](text::OptionSet& o) { o.AddList("ioSpecificDescriptor", "ioSpecificDescriptor"); },
        [](const text::ParsedText& p, S& port) {
          for (const std::wstring& entry : p.List("ioSpecificDescriptor")) {
            try {
              const IOModeDescriptor probe(entry);
              auto mode = MakeMode(probe.GetModeID(), entry);
              if (!mode) {
                VM_LOG_AT(
                    p.Where(), 0,
                    "Unknown configuration type: " << static_cast<uint32_t>(probe.GetModeID()));
                continue;
              }
              port.ioSpecificDescriptors.push_back(std::move(mode));
            } catch (const std::exception& e) {
              LogSkippedEntry(0, "", e, entry, p.Where());
            }
          }
        },
        [](text::TextBuilder& b, const S& port) {
          bool any = false;
          for (const auto& mode : port.ioSpecificDescriptors) {
            if (mode) {
              b.AddNested("ioSpecificDescriptor", mode->ToString());
              any = true;
            }
          }
          if (!any) {
            // The key marks the text as port-specific even without modes.
            b.AddNested("ioSpecificDescriptor", L"");
          }
        });
    return f;
  }();
  return f;
}

const text::RecordText<IOConfigurationDescriptorCommon>& commonOptions() {
  using C = IOConfigurationDescriptorCommon;
  static const text::RecordText<C> f = [] {
    text::RecordText<C> f("IOConfigurationDescriptorCommon Options");
    f.Named(L"IOConfigurationDescriptorCommon", "IOConfigurationDescriptorCommon exception: ", -1);
    // A common text that fails, or names a common mode without a class, is
    // logged and leaves the descriptor empty.
    f.AddCustom(
        "ioCommonDescriptor",
        [](text::OptionSet& o) {
          o.Add<std::wstring>("ioCommonDescriptor", L"", "ioCommonDescriptor");
        },
        [](const text::ParsedText& p, C& common) {
          const std::wstring value = p.Get<std::wstring>("ioCommonDescriptor");
          try {
            const IOCommonDescriptor probe(value);
            if (probe.GetCommonModeID() != IOCommonModeID::AdvGWSync) {
              VM_LOG_AT(p.Where(), 0,
                        "Unknown commonID: " << static_cast<uint32_t>(probe.GetCommonModeID()));
              return;
            }
            common.ioCommonDescriptor = std::make_shared<IOCommonDescriptorAdvGWSync>(value);
          } catch (const std::exception& e) {
            LogSkippedEntry(0, "", e, value, p.Where());
          }
        },
        [](text::TextBuilder& b, const C& common) {
          if (common.ioCommonDescriptor) {
            b.AddNested("ioCommonDescriptor", common.ioCommonDescriptor->ToString());
          }
        });
    return f;
  }();
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// IOConfigurationDescriptor

IOConfigurationDescriptor::IOConfigurationDescriptor(IOConfigurationDescriptorType type)
    : confDescriptorType(type) {}

IOConfigurationDescriptor::IOConfigurationDescriptor(const uint8_t* data, unsigned length)
    : confDescriptorType(IOConfigurationDescriptorType::None) {
  if (length < 2) {
    VM_LOG(0, "_ioLength=" << length << " < 2");
    return;
  }
  ByteReader in(data, length, "IOConfigurationDescriptor");
  ioLength = in.U8();
  confDescriptorType = static_cast<IOConfigurationDescriptorType>(in.U8() >> 7);
}

IOConfigurationDescriptor::IOConfigurationDescriptor(const std::wstring& text)
    : confDescriptorType(IOConfigurationDescriptorType::None) {
  kindOptions().Parse(text, *this);
}

const boost::program_options::options_description&
IOConfigurationDescriptor::GetOptionDescription() {
  return kindOptions().Description();
}

void IOConfigurationDescriptor::Encode(ByteWriter& /*out*/) const {}

std::wstring IOConfigurationDescriptor::ToString() const { return {}; }
std::wstring IOConfigurationDescriptor::ToSimpleString() const { return {}; }

// ---------------------------------------------------------------------------
// Port-specific

IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific(uint8_t id)
    : IOConfigurationDescriptor(IOConfigurationDescriptorType::Specific), ioID(id) {}

IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific(const uint8_t* data,
                                                                     unsigned length)
    : IOConfigurationDescriptor(data, length), ioID(0) {
  if (length < 2) {
    VM_LOG(0, "_ioLength=" << length << " < 2");
    return;
  }
  ByteReader in(data, length, "IOConfigurationDescriptorSpecific");
  ioID = in.PeekU8(1) & 0x7F;
  unsigned position = 2;
  while (position < length) {
    const uint8_t* at = data + position;
    const unsigned available = length - position;
    const IOModeDescriptor probe(at, available);
    const uint32_t needed = probe.GetDescrLength();
    // Each mode is handed every byte left in the descriptor (at least its
    // mode byte, so ADC and DAC modes keep their mode); it reads only its own.
    auto mode = MakeMode(probe.GetModeID(), at, available);
    if (!mode) {
      VM_LOG(0, "Unknown Specific Descriptor modeID");
      break;
    }
    if (available < needed) {
      break;  // cut short: the mode has logged, and it is not kept half read
    }
    ioSpecificDescriptors.push_back(std::move(mode));
    if (needed == 0) {
      break;  // ADC and DAC occupy no bytes: nothing after them can be framed
    }
    position += needed;
  }
}

IOConfigurationDescriptorSpecific::IOConfigurationDescriptorSpecific(const std::wstring& text)
    : IOConfigurationDescriptor(text), ioID(0) {
  // The class decides the kind, whatever keys the text has.
  confDescriptorType = IOConfigurationDescriptorType::Specific;
  portOptions().Parse(text, *this);
}

const boost::program_options::options_description&
IOConfigurationDescriptorSpecific::GetOptionDescription() {
  return portOptions().Description();
}

void IOConfigurationDescriptorSpecific::Encode(ByteWriter& out) const {
  // The body goes to a scratch buffer first, so the length byte states the
  // bytes the modes really wrote and a refused port leaves `out` untouched.
  std::vector<uint8_t> body;
  ByteWriter w(body, "IOConfigurationDescriptorSpecific");
  w.U8(ioID & 0x7F);
  for (const auto& mode : ioSpecificDescriptors) {
    if (mode) {
      mode->Encode(w);
    }
  }
  WriteWithLength(out, body, "IOConfigurationDescriptorSpecific");
}

std::wstring IOConfigurationDescriptorSpecific::ToString() const {
  return portOptions().Text(*this);
}

std::wstring IOConfigurationDescriptorSpecific::ToSimpleString() const {
  std::wstring s;
  for (const auto& mode : ioSpecificDescriptors) {
    if (!mode) continue;
    const std::wstring part = mode->ToSimpleString();
    if (part.empty()) continue;
    if (!s.empty()) s += L"; ";
    s += part;
  }
  return s;
}

// ---------------------------------------------------------------------------
// Common

IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon()
    : IOConfigurationDescriptor(IOConfigurationDescriptorType::Common) {}

IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon(const uint8_t* data,
                                                                 unsigned length)
    : IOConfigurationDescriptor(data, length) {
  const IOCommonDescriptor probe(length >= 1 ? data + 1 : data, length >= 1 ? length - 1 : 0);
  if (probe.GetCommonModeID() != IOCommonModeID::AdvGWSync) {
    VM_LOG(0, "Unknown commonID: " << static_cast<uint32_t>(probe.GetCommonModeID()));
    return;
  }
  // The content lies within both the stated length and the bytes given.
  const unsigned end = std::min<unsigned>(ioLength, length);
  ioCommonDescriptor = end >= 2 ? std::make_shared<IOCommonDescriptorAdvGWSync>(data + 2, end - 2)
                                : std::make_shared<IOCommonDescriptorAdvGWSync>(data, 0u);
}

IOConfigurationDescriptorCommon::IOConfigurationDescriptorCommon(const std::wstring& text)
    : IOConfigurationDescriptor(text) {
  confDescriptorType = IOConfigurationDescriptorType::Common;
  commonOptions().Parse(text, *this);
}

const boost::program_options::options_description&
IOConfigurationDescriptorCommon::GetOptionDescription() {
  return commonOptions().Description();
}

void IOConfigurationDescriptorCommon::Encode(ByteWriter& out) const {
  if (!ioCommonDescriptor) {
    return;
  }
  std::vector<uint8_t> body;
  ByteWriter w(body, "IOConfigurationDescriptorCommon");
  ioCommonDescriptor->Encode(w);
  if (!body.empty()) {
    body[0] = static_cast<uint8_t>(body[0] | 0x80);  // the kind bit
  }
  WriteWithLength(out, body, "IOConfigurationDescriptorCommon");
}

std::wstring IOConfigurationDescriptorCommon::ToString() const {
  return commonOptions().Text(*this);
}

}  // namespace velmora
