#pragma once
// Outside bytes into a node connection as its link hands them over: an
// external byte pipe link reads them (frame cutting, header chains, the
// received-traffic road, transport handlers, service answers and data
// payloads). Shared by the mutation test and the libFuzzer target.

#include <cstdint>
#include <memory>
#include <vector>

#include "dll/ConnectionSettings.h"
#include "dll/ExternalConnSettings.h"
#include "io/ConnectionHandler.h"
#include "io/ExternalConnHandler.h"
#include "io/QDPConnection.h"

namespace velmora::test {

// What the link writes (acknowledgements, requests of validation) goes
// nowhere.
class DroppingWriter : public ExternalConnWriter {
public:
  void Write(const std::vector<uint8_t>&) override {}
};

// A started connection of a pipe link named `port` that writes into
// `writer`.
inline std::shared_ptr<QDPConnection> MakeInputLink(const std::wstring& port,
                                                    std::shared_ptr<ExternalConnWriter> writer) {
  ConnectionSettings settings(port, ConnectionType::External);
  settings.Link<ExternalConnSettings>().writer = std::move(writer);
  settings.keepAliveInterval = 0;
  settings.reconnectInterval = 0;
  return ConnectionHandler::MakeLink<ExternalConnHandler>(settings);
}

// The bytes as one read, then again in two reads split in the middle (a
// frame cut by the link's transfer).
inline void FeedConnectionInput(QDPConnection& connection, const uint8_t* data, size_t size) {
  const auto link = connection.LinkAs<ExternalConnHandler>();
  const auto reader = link ? link->GetReader() : nullptr;
  if (!reader) return;
  reader->Read(std::vector<uint8_t>(data, data + size));
  const size_t half = size / 2;
  reader->Read(std::vector<uint8_t>(data, data + half));
  reader->Read(std::vector<uint8_t>(data + half, data + size));
}

}  // namespace velmora::test
