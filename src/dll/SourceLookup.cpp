/*
 * Finds the data source behind a port name by asking the registries of connections, conversions
 * and replays in turn. One table of step functions drives both searches: First stops at the first
 * transformer, while All gathers one from each kind that has it. FacadeColumnsSource answers most
 * of its queries through the library's free functions, and uses the search itself for the latest
 * timestamp.
 */
#include "dll/SourceLookup.h"

#include "data/BinaryConverter.h"
#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "dll/Velmora.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"

namespace velmora {

namespace {

std::shared_ptr<TransformSample> fromConnection(const std::wstring& name) {
  // A connection removed between the two calls gives an empty transformer
  // (logged by the registry), and the next kind is tried.
  return ConnectionHandler::HasConnection(name) ? ConnectionHandler::getTransformer(name) : nullptr;
}

std::shared_ptr<TransformSample> fromConversion(const std::wstring& name) {
  const std::shared_ptr<BinaryConverter> converter = BinaryConverter::FindConverter(name);
  return converter ? converter->getTransformer() : nullptr;
}

std::shared_ptr<TransformSample> fromReplay(const std::wstring& name) {
  // Finished replays included; the registry adds the "log:" prefix.
  return LogReader::getTransformer(name);
}

using SourceStep = std::shared_ptr<TransformSample> (*)(const std::wstring&);
// The order is the precedence: when a name is both a live connection and a converted file, First
// returns the connection's transformer. A kind added here joins both searches.
constexpr SourceStep kSteps[] = {&fromConnection, &fromConversion, &fromReplay};

}  // namespace

std::shared_ptr<TransformSample> SourceLookup::First(const std::wstring& name) {
  for (const SourceStep step : kSteps) {
    // Later registries are not asked once a step has answered.
    if (auto transformer = step(name)) return transformer;
  }
  return nullptr;
}

std::vector<std::shared_ptr<TransformSample>> SourceLookup::All(const std::wstring& name) {
  std::vector<std::shared_ptr<TransformSample>> found;
  for (const SourceStep step : kSteps) {
    if (auto transformer = step(name)) found.push_back(std::move(transformer));
  }
  return found;
}

std::vector<uint32_t> FacadeColumnsSource::GetNodeIDs(const std::wstring& port) const {
  // The namespace qualifier is needed: an unqualified call would find this member function and
  // recurse without end.
  return velmora::GetNodeIDs(port);
}

VelmoraConfig FacadeColumnsSource::GetConfiguration(const std::wstring& port, uint32_t node) const {
  return velmora::GetConfiguration(port, node);
}

DeviceInfo FacadeColumnsSource::GetDeviceInfo(const std::wstring& port, uint32_t node) const {
  return velmora::GetDeviceInfo(port, node);
}

std::map<uint32_t, Channel> FacadeColumnsSource::GetCustomChannels(uint64_t serialNr) const {
  return TransformSample::getCustomChannels(serialNr);
}

double FacadeColumnsSource::GetSamplingFrequency(const std::wstring& port, uint32_t node,
                                                 ConfigType type, int32_t instance,
                                                 int32_t instanceBit) const {
  // Only the sensor ID is cast to unsigned; instanceBit stays signed so that -1 can still mean any
  // instance.
  return velmora::GetSamplingFrequency(port, node, type, static_cast<uint32_t>(instance),
                                       instanceBit);
}

bool FacadeColumnsSource::ConvertFileIsActive(const std::wstring& port) const {
  const std::shared_ptr<BinaryConverter> converter = BinaryConverter::FindConverter(port);
  // False both for a name without a converter and for a converter that is idle.
  return converter && converter->IsActive();
}

std::optional<double> FacadeColumnsSource::GetLatestTimestamp(const std::wstring& port) const {
  const auto transformer = SourceLookup::First(port);
  // An empty result means no source was found, which keeps it apart from a real timestamp of 0.
  // The local shared_ptr keeps the transformer alive during the call.
  return transformer ? std::optional<double>(transformer->getLatestTimestamp()) : std::nullopt;
}

}  // namespace velmora
