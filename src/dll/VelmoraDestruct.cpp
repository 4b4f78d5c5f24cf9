// The library's shutdown: every registry emptied in a fixed order, then the
// I/O threads stopped and, when the connections closed in time, joined.
//
// The order matters: the spectra and the long operations go first (they send
// through connections and listen to them), the connections close before the
// sample buffers they fill are dropped, and the I/O threads go last. Steps up
// to the sample buffers are guarded: an error of one component is logged and
// the teardown goes on, so one failing registry cannot keep the others (and
// the threads) alive at exit.

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "calc/Calibrate.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryConverter.h"
#include "data/BinaryFiller.h"
#include "data/BinaryMerge.h"
#include "data/DataBuffer.h"
#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "io/BLEWrapper.h"
#include "io/ConnectionHandler.h"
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
      // The join flag stays true when this step throws: only a wait for the
      // closing links that ran out says the I/O threads may still be busy
      // with a connection. The listener lists go first: a listener
      // registered before the shutdown and never removed would be handed to
      // every later link, and one that outlived the I/O threads (a
      // forwarding link) would be destroyed at exit after its event loop.
      Step{"exception terminating ConnectionHandler: ",
           [](bool& join) {
             ConnectionHandler::RemoveAllListeners();
             join = ConnectionHandler::RemoveAll();
           }},
      Step{"exception cleaning DataBuffer: ", [](bool&) { DataBuffer::Remove(L""); }},
      Step{"", [](bool&) { BLEWrapper::BLEFree(); }},
      Step{"", [](bool&) { AsyncThread::StopAllIOContexts(); }},
      // The I/O threads get a moment to leave their event loops.
      Step{"", [](bool&) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }},
      Step{"",
           [](bool& join) {
             // Without the join a connection that is still closing keeps its
             // thread; the threads are stopped, and the process is exiting.
             if (join) AsyncThread::DestroyAll();
           }},
  };
}

namespace {

std::mutex editMutex;  // a leaf: guards the edit only
DestructStepsEdit stepsEdit;

}  // namespace

DestructStepsEdit SetDestructStepsEdit(DestructStepsEdit edit) {
  std::lock_guard<std::mutex> lock(editMutex);
  return std::exchange(stepsEdit, std::move(edit));
}

}  // namespace internal

void Destruct() {
  auto steps = internal::DestructSteps();
  {
    std::lock_guard<std::mutex> lock(internal::editMutex);
    if (internal::stepsEdit) internal::stepsEdit(steps);
  }
  bool join = true;
  for (const auto& step : steps) {
    if (step.failureMessage.empty()) {
      step.action(join);
      continue;
    }
    try {
      step.action(join);
    } catch (const std::exception& e) {
      VM_LOG(0, step.failureMessage << e);
    }
  }
}

}  // namespace velmora
