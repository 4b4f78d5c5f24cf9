#include "io/Context.h"

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "calc/Calibrate.h"
#include "data/DataBuffer.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/BLEWrapper.h"
#include "io/ConnectionHandler.h"
#include "io/FFTHandler.h"
#include "io/RRPHandler.h"
#include "io/logger/LogReader.h"
#include "io/network/SocketConnection.h"

namespace velmora {

namespace {

// Constant-initialised: a registry reached while the library loads finds it
// ready. Written only by Switch: once by the first context's one-time build,
// then by End, which runs with no other call into the library in flight.
std::atomic<Context*> currentContext{nullptr};

// Runs `step`; what it throws is logged at `where` after `failureMessage`,
// and the teardown goes on. False when it threw.
template <class Step>
bool contextStep(const char* failureMessage, Step&& step, const std::source_location& where) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    VM_LOG_AT(where, 0, failureMessage << e);
  } catch (...) {
    VM_LOG_AT(where, 0, failureMessage << "unknown exception");
  }
  return false;
}

}  // namespace

Context::Context(std::vector<Seam> s)
    : threads(MakeAsyncThreadRegistry(leafLock)),
      sources(MakeSourceTable(leafLock)),
      writers(MakeLogWriterRows(leafLock)),
      buffers(MakeDataBufferRegistry(leafLock)),
      connections(MakeHandlerRegistry(leafLock)),
      reprogramming(MakeReprogramRegistry(leafLock)),
      calibrations(MakeCalibrationRegistry(leafLock)),
      socketLinks(MakeSocketLinkTable(leafLock)),
      replays(MakeReplayRegistry(leafLock)),
      flash(MakeFlashRegistry()),
      merges(MakeMergeRegistry(leafLock)),
      converters(MakeConverterRegistry(leafLock)),
      fills(MakeFillRegistry(leafLock)),
      spectra(MakeFFTState(leafLock)),
      pcap(MakePcapState(leafLock)),
      transformers(MakeTransformerTables(leafLock)),
      deadReckoning(MakeDeadReckoningStore(leafLock)),
      seams(std::move(s)) {}

// The members go in reverse order of declaration: seams (removed when the
// context was ended), dead reckoning's settings, the transformers' tables,
// packet-capture state, spectra, fills, conversions, merges, flash transfers,
// replays, forwarding links, calibrations, firmware-update handlers,
// connections, buffers, writers, sources, threads, the leaf lock. A context that was current has
// been torn down by End by then; one never current was never reached.
Context::~Context() = default;

Context& Context::Current() {
  if (Context* context = currentContext.load(std::memory_order_acquire)) return *context;
  // The first use (as the library loads): built once, by whichever thread
  // comes first; one that comes meanwhile waits for it. From then on there is
  // always a current context.
  static Context* const first = [] {
    auto* context = new Context(LibrarySeams());
    Switch(nullptr, context);
    return context;
  }();
  (void)first;
  return *currentContext.load(std::memory_order_acquire);
}

void Context::Switch(Context* ended, Context* next) {
  if (ended) {
    for (auto seam = ended->seams.rbegin(); seam != ended->seams.rend(); ++seam) {
      if (seam->remove) seam->remove();
    }
  }
  for (const Seam& seam : next->seams) {
    if (seam.install) seam.install();
  }
  currentContext.store(next, std::memory_order_release);
}

bool Context::Teardown(bool join, std::source_location where) {
  // Each registry's operations reach this context, still current: the
  // teardown runs them in the reverse order of construction. After the
  // shutdown's own steps they find nothing; after one of those threw, they
  // do its work.
  contextStep(
      "exception terminating FFTHandler: ", [] { FFTHandler::RemoveAll(); }, where);
  contextStep(
      "exception terminating BinaryFiller: ", [] { RemoveAllFills(); }, where);
  contextStep(
      "exception terminating BinaryConverter: ", [] { RemoveAllConversions(); }, where);
  contextStep(
      "exception terminating BinaryMerge: ", [] { RemoveAllMerges(); }, where);
  contextStep(
      "exception terminating DownloadAPI: ", [] { RemoveAllTransfers(L"", false); }, where);
  contextStep(
      "exception terminating LogReader: ", [] { LogReader::RemoveAll(); }, where);
  contextStep(
      "exception terminating SocketHandler: ", [] { SocketConnection::RemoveAll(); }, where);
  contextStep(
      "exception terminating Calibrate: ", [] { Calibrate::RemoveAll(); }, where);
  contextStep(
      "exception terminating RRPHandler: ", [] { RRPHandler::RemoveAll(); }, where);
  contextStep(
      "exception terminating ConnectionHandler listeners: ",
      [] { ConnectionHandler::RemoveAllListeners(); }, where);
  // A wait for closing links that already ran out is not repeated: the
  // links it waited for still use the loops.
  if (join) {
    contextStep(
        "exception terminating ConnectionHandler: ",
        [&join] {
          join = false;
          join = ConnectionHandler::RemoveAll();
        },
        where);
  }
  contextStep(
      "exception cleaning DataBuffer: ", [] { DataBuffer::Remove(L""); }, where);
  contextStep(
      "exception freeing BLE: ", [] { BLEWrapper::BLEFree(); }, where);
  contextStep(
      "exception stopping the I/O threads: ", [] { AsyncThread::StopAllIOContexts(); }, where);
  // Without the join a connection still closing keeps its thread and its
  // loop: they stay, stopped. The join waits for each thread to leave its
  // loop.
  return join &&
         contextStep(
             "exception joining the I/O threads: ", [] { AsyncThread::DestroyAll(); }, where);
}

void Context::End(bool join, std::unique_ptr<Context> next, std::source_location where) {
  Context& ended = Current();
  if (!ended.Teardown(join, where)) return;
  if (!next) next = std::make_unique<Context>(LibrarySeams());
  Switch(&ended, next.release());
  // Emptied and joined: what a stray call reaches from here on is the next
  // context.
  delete &ended;
}

}  // namespace velmora
