// The library's shutdown: every registry emptied in a fixed order, then the
// context destroyed: its I/O threads stopped and, when the connections closed
// in time, joined; the next call builds a new one.
//
// The order matters: the spectra and the long operations go first (they send
// through connections and listen to them), the connections close before the
// sample buffers they fill are dropped, and the I/O threads go last. Every
// step is guarded: an error of one component is logged and the teardown goes
// on, so one failing registry cannot keep the others (and the threads) alive
// at exit.

#include <source_location>
#include <string>
#include <utility>

#include "calc/Calibrate.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryConverter.h"
#include "data/BinaryFiller.h"
#include "data/BinaryMerge.h"
#include "data/DataBuffer.h"
#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "io/ConnectionHandler.h"
#include "io/Context.h"
#include "io/FFTHandler.h"
#include "io/FlashAPI.h"
#include "io/RRPHandler.h"
#include "io/logger/LogReader.h"
#include "io/network/SocketConnection.h"

namespace velmora {

namespace internal {

std::vector<DestructStep> DestructSteps() {
  using Step = DestructStep;
  return {
      Step{"exception terminating FFTHandler: ", [](bool&) { FFTHandler::RemoveAll(); }},
      Step{"exception terminating BinaryFiller: ", [](bool&) { BinaryFiller::RemoveAll(); }},
      Step{"exception terminating BinaryConverter: ", [](bool&) { BinaryConverter::RemoveAll(); }},
      Step{"exception terminating BinaryMerge: ", [](bool&) { BinaryMerge::RemoveAll(); }},
      Step{"exception terminating DownloadAPI: ", [](bool&) { FlashAPI::RemoveAll(L""); }},
      Step{"exception terminating LogReader: ", [](bool&) { LogReader::RemoveAll(); }},
      Step{"exception terminating SocketHandler: ", [](bool&) { SocketConnection::RemoveAll(); }},
      Step{"exception terminating Calibrate: ", [](bool&) { Calibrate::RemoveAll(); }},
      Step{"exception terminating RRPHandler: ", [](bool&) { RRPHandler::RemoveAll(); }},
      Step{"exception terminating PDR: ", [](bool&) { pdr::Enable(false); }},
      // The listener lists go first: a listener registered before the
      // shutdown and never removed would be handed to every later link, and
      // one that outlived the I/O threads (a forwarding link) would be
      // destroyed at exit after its event loop. A step of its own, so that
      // its failure does not keep the links open.
      Step{"exception terminating ConnectionHandler listeners: ",
           [](bool&) { ConnectionHandler::RemoveAllListeners(); }},
      // Only a wait for the closing links that ran out clears the join flag:
      // the I/O threads may still be busy with a connection.
      Step{"exception terminating ConnectionHandler: ",
           [](bool& join) { join = ConnectionHandler::RemoveAll(); }},
      Step{"exception cleaning DataBuffer: ", [](bool&) { DataBuffer::Remove(L""); }},
  };
}

namespace {

// No lock: Destruct, the edit's only reader, runs with no other call into the
// library in flight, so setting the edit (a call into the library) never
// overlaps it; whoever sets one ends the library after the set returns.
DestructStepsEdit stepsEdit;

}  // namespace

DestructStepsEdit SetDestructStepsEdit(DestructStepsEdit edit) {
  return std::exchange(stepsEdit, std::move(edit));
}

}  // namespace internal

namespace {

// Runs `action`; what it throws is logged after `failureMessage`, as the
// shutdown's own line.
template <class Action>
void guarded(const std::string& failureMessage, Action&& action,
             std::source_location where = std::source_location::current()) {
  try {
    action();
  } catch (const std::exception& e) {
    VM_LOG_AT(where, 0, failureMessage << e);
  } catch (...) {
    VM_LOG_AT(where, 0, failureMessage << "unknown exception");
  }
}

}  // namespace

void Destruct() {
  auto steps = internal::DestructSteps();
  if (internal::stepsEdit) internal::stepsEdit(steps);
  bool join = true;
  for (const auto& step : steps) guarded(step.failureMessage, [&] { step.action(join); });

  // The end, whatever the steps did: the context is torn down and
  // destroyed, so no connection outlives the I/O threads, which stop and,
  // when every connection closed, are joined. A step that threw may have
  // left replays or links registered; they go here (with nothing left this
  // finds nothing and does not wait). Without the join the links may still
  // use the loops: those are stopped but kept, and so is the context.
  Context::End(join);
}

}  // namespace velmora
