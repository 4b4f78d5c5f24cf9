/*
 * Turns traffic to and from the nodes into updates of the transformer's per-node state and of its
 * validator. Incoming batches are split into single configs and commands; each accepted one is
 * applied to the transformer first and then handed to the validator, so the validator sees state
 * that already includes it. Outgoing configs take the other direction: they only clear validator
 * entries for the types being sent. The listener keeps no node state of its own, as everything is
 * reached through the transformer pointer.
 */
#include "data/TransformListener.h"

#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/RadioConfig.h"

namespace velmora {

namespace {
// The nodes behind a gateway whose slot count changed are asked for their
// radio configuration again this much later than usual.
constexpr uint32_t kGatewaySlotDelayMs = 3000;
// These numbers are compared only within the Device group; the same type number in another group
// gets just the common steps that follow.
constexpr uint8_t kVersionResponse = 3;
constexpr uint8_t kSerialNrResponse = 2;
}  // namespace

// The handlers use this pointer without a null check, so it must be non-null and stay valid for as
// long as callbacks can arrive.
TransformListener::TransformListener(TransformSample* owner) : transformer(owner) {}

// Either batch may be null and is then skipped, but the closing validity check still runs, even
// when only samples came in.
void TransformListener::Received(const std::wstring& /*port*/, uint32_t node,
                                 std::shared_ptr<std::vector<VelmoraConfig>> configs,
                                 std::shared_ptr<std::vector<VelmoraCommands>> commands,
                                 std::shared_ptr<std::vector<Sample>> /*samples*/) const {
  // Every set is merged before any command of the batch is handled, and the
  // validator looks at the node last, when it knows the whole batch.
  if (configs) {
    for (const VelmoraConfig& config : *configs) {
      // Each element is copied into a shared_ptr of its own, so holding on to it does not depend
      // on the batch vector.
      receivedConfig(node, std::make_shared<VelmoraConfig>(config));
    }
  }
  if (commands) {
    for (const VelmoraCommands& command : *commands) {
      receivedCommand(node, std::make_shared<VelmoraCommands>(command));
    }
  }
  transformer->getNodeValidator()->checkValidity(node);
}

void TransformListener::SendConfig(const std::wstring& /*port*/, uint32_t node,
                                   std::shared_ptr<VelmoraConfig> config) const {
  if (!config) {
    return;
  }
  const std::shared_ptr<NodeValidator> validator = transformer->getNodeValidator();
  // Walks the enum by number, which relies on the config types running from 0 to kConfigTypeCount
  // - 1 without gaps.
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    const auto type = static_cast<ConfigType>(t);
    if (!config->HasConfig(type)) {
      continue;
    }
    validator->clearSensorConfig(node, type, 0);
    // A node's sampling follows its radio settings; a gateway samples nothing.
    if (type == ConfigType::RadioConfig && !transformer->getDeviceInfo(node).IsGateway()) {
      // A config holding just RadioConfig thus clears two types for a sensor node but one for a
      // gateway.
      validator->clearSensorConfig(node, ConfigType::GlobalSamplingConfig, 0);
    }
  }
}

// Outgoing commands change no state here; receivedCommand acts on the node's response instead.
void TransformListener::SendCommand(const std::wstring& /*port*/, uint32_t /*node*/,
                                    std::shared_ptr<VelmoraCommands> /*commands*/) const {}

void TransformListener::ReceivedServiceResponse(const std::wstring& /*port*/, uint32_t node,
                                                std::shared_ptr<ServiceResponse> response) const {
  if (!response) {
    return;
  }
  if (response->GetGroup() == ServiceGroup::Device) {
    if (response->GetType() == kVersionResponse) {
      // A response whose class does not match its type number casts to null and leaves the stored
      // identity as it was.
      if (const auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(response)) {
        transformer->setVersion(node, *version);
      }
    } else if (response->GetType() == kSerialNrResponse) {
      if (const auto serial = std::dynamic_pointer_cast<ServiceResponseGetSerialNr>(response)) {
        transformer->setSerialNr(node, *serial);
      }
    }
  }
  // Runs for every non-null response, and has to follow the setters above so that the new identity
  // is the one used.
  transformer->addConfig(node, nullptr);  // re-derive with the new identity
  transformer->getNodeValidator()->ReceivedServiceResponse(node, *response);
}

void TransformListener::receivedConfig(uint32_t node, std::shared_ptr<VelmoraConfig> config) const {
  if (!config) {
    return;
  }
  const DeviceInfo device = transformer->getDeviceInfo(node);
  if (device.hardwareID != ServiceHardwareTypeID::Unknown && device.IsGateway() &&
      config->HasConfig(ConfigType::RadioConfig)) {
    // Has to be read before addConfig below merges the new set, or the slot counts would always
    // match. With 100 slots stored and 50 received the other nodes are cleared; with equal counts,
    // or no radio config stored yet, nothing happens.
    const VelmoraConfig stored = transformer->getConfiguration(node);
    if (stored.HasConfig(ConfigType::RadioConfig) &&
        stored.GetRadioConfig().nSlots != config->GetRadioConfig().nSlots) {
      // The gateway's slot count changed: the nodes behind it re-read theirs.
      for (uint32_t other : transformer->getNodeIDs()) {
        if (!transformer->getDeviceInfo(other).IsGateway()) {
          transformer->getNodeValidator()->clearSensorConfig(other, ConfigType::RadioConfig,
                                                             kGatewaySlotDelayMs);
        }
      }
    }
  }
  transformer->addConfig(node, config);
  // Comes after the merge and before the validator call, so that cached values derived from the
  // old configuration are gone when the validator looks at the node.
  transformer->clearCachedInfo(node);
  transformer->getNodeValidator()->ReceivedConfig(node, *config);
}

void TransformListener::receivedCommand(uint32_t node,
                                        std::shared_ptr<VelmoraCommands> commands) const {
  // Requests and empty commands stop here and do not reach the validator either.
  if (!commands || !commands->GetIsResponse() || !commands->GetCommand()) {
    return;
  }
  const std::shared_ptr<VelmoraCommand> command = commands->GetCommand();
  const uint32_t type = commands->GetType();
  switch (commands->GetGroup()) {
    case VelmoraCommandGroups::Flash:
      if (type == FlashFormat) {
        const auto format = std::dynamic_pointer_cast<FlashFormatResponse>(command);
        // A failed format leaves the known file list in place.
        if (format && format->result) {
          transformer->clearFlashFiles(node);
        }
      } else if (type == FlashListEx) {
        if (const auto listing = std::dynamic_pointer_cast<FlashListExResponse>(command)) {
          transformer->addFlashFiles(node, *listing);
        }
      }
      break;
    case VelmoraCommandGroups::Logging:
      // Start and Stop mark the state whatever their result says.
      if (type == LoggingStart) {
        transformer->setLogging(node, true);
      } else if (type == LoggingStop) {
        transformer->setLogging(node, false);
      } else if (type == LoggingState) {
        if (const auto state = std::dynamic_pointer_cast<LoggingStateResponse>(command)) {
          transformer->setLogging(node, state->loggingActive);
        }
      }
      break;
    // Other groups change nothing in the transformer but still go on to the validator below.
    default: break;
  }
  transformer->getNodeValidator()->ReceivedCommand(node, *commands);
}

}  // namespace velmora
