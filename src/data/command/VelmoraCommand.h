#pragma once
// The base of every node command message and the shared machinery of the
// message classes:
//
// - VelmoraCommand: the six faces (group, type, direction, bytes, text) plus
//   the encoded size, so that no writer ever has to guess the caller's room.
// - BoolValue, the one-byte result that the plain responses carry.
// - CommandFaces / EmptyCommand / ValueCommand: the faces of a message class
//   built from one field list (text::RecordText) and one payload codec
//   (ByteReader/ByteWriter), so each class states only what is its own.
// - CommandFactory / TypedGroup: the type tables of the groups with a type
//   byte and their parsers from frames and from the container's text.

#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/RecordText.h"

namespace velmora {

namespace po = boost::program_options;

enum class VelmoraCommandGroups : uint8_t {
  Service = 1,
  Flash = 2,
  Logging = 3,
  RemoteIO = 4,
  IOConfig = 5,
  Scheduler = 6,
  None = 255,  // what an empty command container answers
};

struct VelmoraCommand {
  virtual VelmoraCommandGroups GetGroup() const = 0;
  virtual uint8_t GetType() const = 0;
  virtual bool IsResponse() const = 0;
  // Writes the payload (exactly GetEncodedSize() bytes) and returns its count.
  // The caller provides the room; ask GetEncodedSize() first.
  virtual uint32_t GetBytes(uint8_t* out) const;
  virtual std::wstring ToString() const = 0;

  // The number of bytes GetBytes writes.
  uint32_t GetEncodedSize() const;
  // The payload in a vector of its own size.
  std::vector<uint8_t> Encoded() const;

  // Writes the payload into a bounded writer.
  virtual void Encode(ByteWriter& out) const = 0;

protected:
  VelmoraCommand() = default;
  VelmoraCommand(const uint8_t* /*data*/, uint32_t /*length*/) {}
  explicit VelmoraCommand(const std::wstring& /*text*/) {}
  VelmoraCommand(const VelmoraCommand&) = default;
  VelmoraCommand& operator=(const VelmoraCommand&) = default;
  virtual ~VelmoraCommand() = default;
};

using CommandPtr = std::shared_ptr<VelmoraCommand>;

// The base of the messages of one group: the group, and copies allowed.
template <VelmoraCommandGroups Group>
struct GroupCommand : VelmoraCommand {
  VelmoraCommandGroups GetGroup() const override { return Group; }
  ~GroupCommand() override = default;
  GroupCommand(const GroupCommand&) = default;
  GroupCommand(GroupCommand&&) = default;
  GroupCommand& operator=(const GroupCommand&) = default;
  GroupCommand& operator=(GroupCommand&&) = default;

protected:
  GroupCommand() = default;
  using VelmoraCommand::VelmoraCommand;
};

// Declares the base of a group whose frames carry a type byte (TypedGroup):
// the group's name of a type and its parsers. They are defined in the group's
// own source, so that the lines their parsers log name the group's Parse.
#define VM_TYPED_COMMAND_GROUP(Class, Group)                                       \
  struct Class : ::velmora::GroupCommand<::velmora::VelmoraCommandGroups::Group> { \
    static std::wstring GetName(uint32_t type);                                    \
    static ::velmora::CommandPtr Parse(const uint8_t* frame, uint32_t length);     \
    static ::velmora::CommandPtr Parse(const std::wstring& containerText);         \
                                                                                   \
  protected:                                                                       \
    Class() = default;                                                             \
    using GroupCommand::GroupCommand;                                              \
  }

namespace command {

// Parses a message's own text against its option set, logging (threshold -1,
// as coming from `where`, the message's text constructor) and rethrowing a
// failure as "<className> exception: <reason>".
text::ParsedText ParseMessageText(const std::wstring& text, const po::options_description& desc,
                                  const char* className,
                                  std::source_location where = std::source_location::current());

// "<name> request, unexpected size=<n>, required size=<required>" (or
// "response"), thrown as std::runtime_error.
[[noreturn]] void ThrowSize(const std::wstring& typeName, bool response, uint32_t length,
                            const std::string& required);
// "<className>, unexpected size=<n>, required size=<required>", thrown as
// std::runtime_error (the wording of the groups without a type byte).
[[noreturn]] void ThrowClassSize(const char* className, size_t length, size_t required);

// A zero-terminated UTF-8 text: the bytes up to the first zero byte (which is
// consumed) or up to the end.
std::wstring ReadZeroTerminated(ByteReader& in);
void WriteZeroTerminated(ByteWriter& out, const std::wstring& text);

// The class name of a record or message D (D::kName), which opens its text.
template <class D>
std::wstring ClassName() {
  return std::wstring(D::kName, D::kName + std::char_traits<char>::length(D::kName));
}
// "Allowed <D::kName> options", the caption of D's option list.
template <class D>
std::string Caption() {
  return std::string("Allowed ") + D::kName + " options";
}
// D's option list holding the options of the parts it is made of, in order.
template <class D, class... Parts>
po::options_description OptionsOf(const Parts&... parts) {
  text::OptionSet set(Caption<D>());
  (set.AddAll(parts), ...);
  return set.Description();
}

}  // namespace command

// The one-byte result of the plain responses: any non-zero byte is true.
struct BoolValue {
  bool result = false;

  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
  static const po::options_description GetOptionDescription();

  BoolValue& operator=(const BoolValue&) = default;
  BoolValue& operator=(BoolValue&&) = default;

protected:
  BoolValue(const uint8_t* data, uint32_t length);
  explicit BoolValue(const std::wstring& text);
  BoolValue(const BoolValue&) = default;
  BoolValue(BoolValue&&) = default;
  ~BoolValue() = default;

  static const text::RecordText<BoolValue>& Text();
};

namespace command {
// "<D::kName> --key=value ...": the text of a record or message D (D::kName,
// D::Text()).
template <class D>
std::wstring RecordString(const D& r) {
  text::TextBuilder b(ClassName<D>());
  D::Text().Write(b, r);
  return b.Str();
}

// The option list of a message D whose base B carries part of its identity
// (the scheduler's subtype, the I/O port's mode and message): B's options
// first, and B's text (" --key=value ...", without a class name) in front of
// D's own keys. B's description and text are for its messages only, so B
// makes this a friend.
template <class D, class B>
text::RecordText<D> MessageText() {
  text::RecordText<D> f(Caption<D>());
  f.Base(B::GetOptionDescription());
  f.BaseText([](const D& r) { return r.B::ToString(); });
  return f;
}
}  // namespace command

// The text faces of a record that messages carry (a file item, a timed
// event...). D provides kName and Text(); its text constructor calls
// FromText, which then is where its log lines come from.
template <class D>
struct CommandRecord {
  std::wstring ToString() const { return command::RecordString(static_cast<const D&>(*this)); }
  static const po::options_description GetOptionDescription() { return D::Text().Description(); }
  bool operator==(const CommandRecord&) const = default;

protected:
  void FromText(const std::wstring& text,
                std::source_location constructor = std::source_location::current()) {
    D::Text().Read(command::ParseMessageText(text, D::Text().Description(), D::kName, constructor),
                   static_cast<D&>(*this));
  }
};

// Faces of a message class D of group base G. D provides:
//   static constexpr const char* kName;            the class name
//   static const text::RecordText<D>& Text();           its options, in text order
//   void Decode(ByteReader&);                       reads the payload
//   void Encode(ByteWriter&) const override;        writes the payload
// and calls FromBytes / FromText in its constructors, which are then where
// their log lines come from. A class whose decoding logs declares
//   void Decode(ByteReader&, const std::source_location& constructor);
// instead and logs at `constructor`.
template <class D, class G>
struct CommandFaces : G {
  std::wstring ToString() const override { return command::RecordString(Self()); }
  static const po::options_description GetOptionDescription() { return D::Text().Description(); }

protected:
  CommandFaces() = default;
  using G::G;  // the group base's constructors (identity bytes, subtype...)
  void FromBytes(const uint8_t* data, uint32_t length,
                 std::source_location constructor = std::source_location::current()) {
    ByteReader in(data, length, D::kName);
    if constexpr (requires(D& d) { d.Decode(in, constructor); }) {
      Self().Decode(in, constructor);
    } else {
      Self().Decode(in);
    }
  }
  void FromText(const std::wstring& text,
                std::source_location constructor = std::source_location::current()) {
    const text::ParsedText parsed =
        command::ParseMessageText(text, D::Text().Description(), D::kName, constructor);
    D::Text().Read(parsed, Self());
  }
  static std::string Caption() { return command::Caption<D>(); }

private:
  D& Self() { return static_cast<D&>(*this); }
  const D& Self() const { return static_cast<const D&>(*this); }
};

// Declares the constructors from bytes and text and the identity of a class
// built on CommandFaces.
#define VM_COMMAND_FACES(Class, TypeId, Response)           \
  VM_COMMAND_FACES_WITHOUT_DECODE(Class, TypeId, Response); \
  void Decode(::velmora::ByteReader& in)

// As VM_COMMAND_FACES, for a class that declares the logging Decode itself
// (void Decode(ByteReader&, const std::source_location& constructor)).
#define VM_COMMAND_FACES_WITHOUT_DECODE(Class, TypeId, Response)                 \
  static constexpr const char* kName = #Class;                                   \
  Class(const uint8_t* data, uint32_t length) { this->FromBytes(data, length); } \
  explicit Class(const std::wstring& text) { this->FromText(text); }             \
  uint8_t GetType() const override { return TypeId; }                            \
  bool IsResponse() const override { return Response; }                          \
  static const ::velmora::text::RecordText<Class>& Text();                       \
  void Encode(::velmora::ByteWriter& out) const override

// A message without payload or options: any bytes and any text build it.
template <class D, class G, uint8_t TypeId, bool Response>
struct EmptyCommand : G {
  EmptyCommand() = default;
  EmptyCommand(const uint8_t* /*data*/, uint32_t /*length*/) {}
  explicit EmptyCommand(const std::wstring& /*text*/) {}
  uint8_t GetType() const override { return TypeId; }
  bool IsResponse() const override { return Response; }
  std::wstring ToString() const override { return command::ClassName<D>(); }
  void Encode(ByteWriter& /*out*/) const override {}
  static const po::options_description GetOptionDescription() { return command::OptionsOf<D>(); }
};

// A message that carries nothing but a value record V (the one-byte result,
// a clock value): V's bytes, text and options, behind D's class name. V
// provides the byte and text constructors, Encode, ToString and
// GetOptionDescription.
template <class D, class G, class V, uint8_t TypeId, bool Response>
struct ValueCommand : G, V {
  ValueCommand(const uint8_t* data, uint32_t length) : V(data, length) {}
  explicit ValueCommand(const std::wstring& text) : V(text) {}
  uint8_t GetType() const override { return TypeId; }
  bool IsResponse() const override { return Response; }
  uint32_t GetBytes(uint8_t* out) const override { return G::GetBytes(out); }
  std::wstring ToString() const override { return command::ClassName<D>() + V::ToString(); }
  void Encode(ByteWriter& out) const override { V::Encode(out); }
  static const po::options_description GetOptionDescription() {
    return command::OptionsOf<D>(V::GetOptionDescription());
  }

protected:
  ValueCommand() = default;  // where V has a default (a clock value: the current time)
};

// A response that carries nothing but a BoolValue result.
template <class D, class G, uint8_t TypeId>
using BoolResponse = ValueCommand<D, G, BoolValue, TypeId, true>;

// A message of group base `Group` without payload or options, and a response
// that carries only the plain one-byte result: one line per message class.
#define VM_EMPTY_COMMAND(Class, Group, TypeId, Response)                         \
  struct Class final : ::velmora::EmptyCommand<Class, Group, TypeId, Response> { \
    static constexpr const char* kName = #Class;                                 \
    using EmptyCommand::EmptyCommand;                                            \
  }
#define VM_BOOL_RESPONSE(Class, Group, TypeId)                         \
  struct Class final : ::velmora::BoolResponse<Class, Group, TypeId> { \
    static constexpr const char* kName = #Class;                       \
    using ValueCommand::ValueCommand;                                  \
  }

// One type of a group with a type byte: how its request and response are
// built from payload bytes and from their own text.
struct CommandFactory {
  uint8_t type;
  const wchar_t* name;  // the group's name of the type ("" for none)
  CommandPtr (*requestFromBytes)(const uint8_t*, uint32_t);
  CommandPtr (*responseFromBytes)(const uint8_t*, uint32_t);
  CommandPtr (*requestFromText)(const std::wstring&);
  CommandPtr (*responseFromText)(const std::wstring&);
};

template <class T>
CommandPtr MakeFromBytes(const uint8_t* data, uint32_t length) {
  return std::make_shared<T>(data, length);
}
template <class T>
CommandPtr MakeFromText(const std::wstring& text) {
  return std::make_shared<T>(text);
}
template <class Request, class Response>
constexpr CommandFactory Factory(uint8_t type, const wchar_t* name) {
  return {type,
          name,
          &MakeFromBytes<Request>,
          &MakeFromBytes<Response>,
          &MakeFromText<Request>,
          &MakeFromText<Response>};
}

// A group whose frames carry a type byte (groups 1 to 4). Its parsers log as
// coming from `where`, the group's own Parse.
struct TypedGroup {
  VelmoraCommandGroups group;
  const char* readerName;   // "velmora::ServiceCommand::Parse", in the reader's errors
  const char* unknownText;  // "unknown service command, type="
  const char* textPrefix;   // "ServiceCommand::Parse exception: "
  std::span<const CommandFactory> types;

  const CommandFactory* Find(uint32_t type) const;
  std::wstring GetName(uint32_t type) const;
  CommandPtr Parse(const uint8_t* frame, uint32_t length,
                   std::source_location where = std::source_location::current()) const;
  CommandPtr Parse(const std::wstring& containerText,
                   std::source_location where = std::source_location::current()) const;
};

// The options a group parser reads from the command container's text form.
struct ContainerText {
  uint32_t group = 255;
  uint32_t type = 255;
  bool response = false;
  std::wstring command;
};
// Parses a container text; a failure is logged at threshold 0 as coming from
// `where` (the group's Parse) and rethrown as "<prefix><reason>".
ContainerText ReadContainerText(const std::wstring& text, const char* prefix,
                                std::source_location where = std::source_location::current());

}  // namespace velmora
