#pragma once
// Settings of an external byte pipe: a host program carries the connection's
// bytes. The host implements ExternalConnWriter (the library calls it to
// send); the library implements ExternalConnReader (the host calls it with
// what it received).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace boost::program_options {
class options_description;
}

namespace velmora {

struct ExternalConnWriter : public std::enable_shared_from_this<ExternalConnWriter> {
  ExternalConnWriter() = default;
  // A copy never shares ownership with its source.
  ExternalConnWriter(const ExternalConnWriter&) = default;
  ExternalConnWriter& operator=(const ExternalConnWriter&) = default;
  virtual ~ExternalConnWriter();
  // Sends one framed message over the host's link; never entered twice at once
  // for one link.
  virtual void Write(const std::vector<uint8_t>& bytes) = 0;
};

struct ExternalConnReader : public std::enable_shared_from_this<ExternalConnReader> {
  ExternalConnReader() = default;
  ExternalConnReader(const ExternalConnReader&) = default;
  ExternalConnReader& operator=(const ExternalConnReader&) = default;
  virtual ~ExternalConnReader();
  // Hands bytes that the host received to the connection.
  virtual void Read(const std::vector<uint8_t>& bytes) = 0;
};

struct ExternalConnSettings {
  ExternalConnSettings() = default;
  ExternalConnSettings(const std::wstring& name, std::shared_ptr<ExternalConnWriter> writer);
  // Only the name travels as text: no writer, no reader.
  explicit ExternalConnSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  std::wstring name;                           // the connection's name
  std::shared_ptr<ExternalConnWriter> writer;  // supplied by the host
  std::shared_ptr<ExternalConnReader> reader;  // filled by the library in the link's copy
};

}  // namespace velmora
