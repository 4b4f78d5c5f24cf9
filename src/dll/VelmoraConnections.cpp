// The facade's connection functions: opening, updating and closing links,
// their listeners, writes to nodes and the links' logging. Each forwards to
// the connection registry, which locks itself.

#include "data/TransformSample.h"
#include "dll/Velmora.h"
#include "io/ConnectionHandler.h"

namespace velmora {

bool ConnectionUpdate(const ConnectionSettings& settings) {
  return ConnectionHandler::AddConnection(settings);
}

bool ConnectionRemove(const std::wstring& name) {
  return ConnectionHandler::RemoveConnection(name);
}

bool ConnectionFind(const std::wstring& name) { return ConnectionHandler::HasConnection(name); }

void ConnectionAddListener(std::shared_ptr<StreamListener> listener, const std::wstring& name) {
  ConnectionHandler::AddListener(name, listener);
}

void ConnectionRemoveListener(std::shared_ptr<StreamListener> listener, const std::wstring& name) {
  ConnectionHandler::RemoveListener(name, listener);
}

// The transformer is asked for without testing the name first: an unknown
// name is logged by the registry, and the direct write then logs the
// attempt and refuses it.
bool SendConfiguration(const std::wstring& name, const VelmoraConfig& config, uint32_t node) {
  if (const auto transformer = ConnectionHandler::getTransformer(name)) {
    return transformer->sendConfiguration(node, config);
  }
  return ConnectionHandler::WriteConfig(name, config, node);
}

bool SendCommand(const std::wstring& name, const VelmoraCommands& commands, uint32_t node) {
  if (const auto transformer = ConnectionHandler::getTransformer(name)) {
    return transformer->sendCommand(node, commands);
  }
  return ConnectionHandler::WriteCommand(name, commands, node);
}

bool SendServiceRequest(const std::wstring& name, const ServiceRequest& request, uint32_t node) {
  return ConnectionHandler::WriteServiceRequest(name, request, node);
}

// The registry hands accepted settings on to the source's dead reckoning.
bool LoggingUpdate(const std::wstring& name, const LogWriterSettings& settings) {
  return ConnectionHandler::SetLoggingSettings(name, settings);
}

std::wstring LoggingCheckFileName(const std::wstring& name, const LogWriterSettings& settings) {
  return ConnectionHandler::CheckFileName(name, settings);
}

void SetAutoUpdateSensorSamplingRate(bool on) {
  TransformSample::setAutoUpdateSensorSamplingRate(on);
}

}  // namespace velmora
