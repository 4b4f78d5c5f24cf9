// Outside bytes as the data payload of one message: the walk over its
// sub-messages, the samples timed and filled, the orientation engine's sensor
// choice, and the command responses (node status, I/O event samples, and the
// flash and logging answers handed on to the source's subscribers).
//
// The first input byte picks the node (bit 0: node 0, whose sample messages
// are skipped) and whether the transformer interpolates (bit 1); the rest is
// the payload. The same transformer decodes every input, so per-node state
// carries over as it does on a live link.
//
// Properties: nothing reads outside the payload or crashes; the decoder never
// throws; the returned position is within the payload; the subscribers of
// flash and logging answers get only answers of their group.
//
// Seeds: sample messages, configuration sets and command containers written
// with the library's own writers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/SampleMessages.h"
#include "data/MessageOrigin.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/IOConfigCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/ConnectionSettings.h"
#include "io/CommandAnswerListener.h"
#include "io/ReceivePipeline.h"
#include "io/headers/QDPHeader.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

constexpr uint32_t kNode = 5;

// A subscriber of one group's answers, as the flash transfers and the fill
// jobs have them.
CommandAnswerListener::Route Expect(VelmoraCommandGroups group, const char* what) {
  return [group, what](const std::wstring&, uint32_t, const VelmoraCommands& r) {
    const auto command = r.GetCommand();
    Check(command != nullptr && command->IsResponse() && command->GetGroup() == group, what);
  };
}

Bytes commandBytes(const VelmoraCommands& container) {
  Bytes out(container.GetEncodedSize());
  container.GetBytes(out.data());
  return out;
}

SeedList Seeds() {
  const std::vector<uint32_t> triples{0, 1, 2};
  const Bytes sample = test::words({100, -200, 300, 10, 20, -30, 400, 500, 600});
  VelmoraConfig set = *test::motionNodeConfig(200);
  auto input = std::make_shared<IOConfigTriggerInputEvent>(
      L"--modeID=3 --messageID=1 --ioID=2 --frameNumber=100 --phaseShift=0.25");
  auto read = std::make_shared<IOConfigInputReadResponse>(
      L"--modeID=5 --messageID=0 --ioID=1 --state=true --error=false");
  auto status =
      std::make_shared<ServiceStatusResponse>(L"--batVoltage=800", ServiceStatusMeasurementID);
  // A flash check response, re-written through its container.
  const Bytes flashBytes{4, 0xE2, 0x02, 0x01};
  const VelmoraCommands flashCheck(flashBytes.data(), static_cast<uint32_t>(flashBytes.size()));
  const Bytes responses =
      test::concat({commandBytes(flashCheck), commandBytes(VelmoraCommands(input)),
                    commandBytes(VelmoraCommands(read)), commandBytes(VelmoraCommands(status))});
  const Bytes samples = test::sampleMessage(triples, {sample, sample});
  return {WithSelector(0, samples), WithSelector(2, test::concat({samples, set.GetBytes()})),
          WithSelector(0, test::concat({samples, responses})), WithSelector(1, responses)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TransformSample* transformer = [] {
    auto* t = new TransformSample(L"fuzz", SourceKind::Serial);
    t->setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
    t->addConfig(kNode, test::motionNodeConfig(200));
    return t;
  }();
  static TransformSample* interpolating = [] {
    auto* t = new TransformSample(L"fuzz-interpolating", SourceKind::Serial);
    t->setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
    t->addConfig(kNode, test::motionNodeConfig(50));
    t->enableInterpolation();
    return t;
  }();
  static uint32_t sn = 0;
  Input in(data, size);
  const uint8_t selector = in.U8();
  const Bytes payload = in.Rest();
  const uint32_t node = (selector & 1) != 0 ? 0 : kNode;
  TransformSample& t = (selector & 2) != 0 ? *interpolating : *transformer;
  std::vector<Sample> samples;
  std::vector<VelmoraConfig> configs;
  std::vector<VelmoraCommands> commands;
  sn += 40;
  try {
    const size_t pos = ReceivePipeline::RunData(
        payload, 0, payload.size(), MessageOrigin::Record(node, sn), t, samples, configs, commands);
    Check(pos <= payload.size(), "position beyond the payload");
  } catch (const std::exception& e) {
    Fail("the decoder threw", e.what());
  }
  static const CommandAnswerListener flash(
      VelmoraCommandGroups::Flash, Expect(VelmoraCommandGroups::Flash, "not a flash answer"));
  static const CommandAnswerListener logging(
      VelmoraCommandGroups::Logging, Expect(VelmoraCommandGroups::Logging, "not a logging answer"));
  const auto kept = std::make_shared<std::vector<VelmoraCommands>>(std::move(commands));
  for (const CommandAnswerListener* l : {&flash, &logging}) {
    l->Received(L"fuzz", node, nullptr, kept, nullptr);
  }
  return 0;
}
