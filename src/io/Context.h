#pragma once
// The library's process-wide state in one object: the named I/O threads and
// their loops, the table of data sources by name, the log writer table, the
// sample buffers, the connection registry, the firmware-update handlers, the
// calibrations, the TCP forwarding links, the replay registry, the flash
// transfers, the merges, the conversions, the lost-sample fills, the
// spectra, the packet-capture state, the transformers' shared tables and dead
// reckoning's settings, made in that order when the context is built, and the
// seams it installs in the layers below the facade (its constructor's
// argument) when it becomes current; torn down in the reverse order when it
// ends.
//
// Locks: the tables that are leaves (the I/O threads' registry, the source
// table, the writer table, the sample buffers, the connection registry's closing list and
// waiting listeners, the firmware-update handlers' list and their starts, the calibrations,
// the forwarding links, the merges, the conversions, the fill jobs and the
// identities they left, the spectra, the packet-capture library's entry
// points and adapters, the replays, their listener lists and each replay's
// small state (listeners, transformer, source information), the
// transformers' custom channels and port lists, dead
// reckoning's settings) share the context's one leaf lock. Each is held only
// to enter, remove or copy an entry: never while calling out, destroying what
// an entry held or taking another lock but a clock wakeup's (itself a leaf),
// so no holder of the leaf lock ever waits for it. The parts that hold their
// lock while calling out (connections, flash transfers) keep their own.
//
// One context is current at a time. The registries' static operations reach
// it through Current(), which builds the library's own (LibrarySeams) on
// first use, so the facade needs no initialisation call (the facade makes
// that first use as the library loads, so that its seams are in place before
// a caller's own; building a context starts no thread). Ending it (Destruct)
// makes the next one current at once: a test's, or else a new one of the
// library's; its I/O threads, like every context's, start on first use. A
// test may so run its own context, with its own seams, and show that nothing
// of one context reaches the next.
//
// Teardown (End, for the current context): the spectra stopped, every fill
// job (one that ended by itself too) stopped and joined, every
// conversion, merge and flash transfer stopped and dropped, every replay
// stopped and dropped (each kind takes its sources out of the source table
// itself), the forwarding links stopped, the calibrations and the
// firmware-update handlers dropped, the connections' listeners dropped, every connection closed
// with its closing waited for, the sample buffers dropped, the Bluetooth LE library freed, the I/O
// loops stopped and their threads joined; then the seams give way to the next context's, and the
// parts are released. Each step is guarded: what one throws is logged and the next still runs, so a
// failing registry leaves no connection or thread behind. When a link does not finish closing in
// time, its loops must outlive it: the threads are stopped but not joined, and the context stays
// current (never destroyed under that link). Its seams stay installed until the next context's
// replace them, so no call in between finds a layer unwired.
//
// Lifetime and threads: the current context is never destroyed at the
// process's exit (loops still running then end with the process). It is
// ended only on a thread of no loop and outside every listener, with no
// other call into the library in flight (the GUI calls Destruct at its exit);
// its own threads see it current until their joins. The pointer to the
// current context is read without a lock. The first context is built once,
// by whichever thread first asks (the library as it loads); switching takes
// no lock: it runs only in that build or in End, with no other call into the
// library in flight and the ended context's threads joined, so a seam's slot
// changes under no reader (most seams' slots take no lock; a setter takes at
// most its own leaf lock).

#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

namespace velmora {

struct AsyncThreadRegistry;
struct SourceTable;
struct LogWriterRows;
struct DataBufferRegistry;
struct HandlerRegistry;
struct ReprogramRegistry;
struct CalibrationRegistry;
struct SocketLinkTable;
struct ReplayRegistry;
struct FlashRegistry;
struct MergeRegistry;
struct ConverterRegistry;
struct FillRegistry;
struct FFTState;
struct PcapState;
struct TransformerTables;
namespace pdr {
struct SettingsStore;
}

class Context {
public:
  // A hook installed in a layer below the facade, which cannot reach the
  // facade itself: installed when its context becomes current, in order,
  // removed in reverse when the context ends.
  struct Seam {
    std::function<void()> install;
    std::function<void()> remove;
  };

  explicit Context(std::vector<Seam> seams);
  // Releases the parts in reverse order. The current context is torn down by
  // End first; one never current was never reached and holds nothing.
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The library's own seams (the facade's, defined beside it in
  // dll/FacadeWiring.cpp): what a context built by the library installs.
  static std::vector<Seam> LibrarySeams();

  // The current context, built on first use.
  static Context& Current();
  // Ends the current context. With `join` it is torn down and destroyed, and
  // `next` (or, without one, a new context of the library's) becomes current
  // with its seams in place of the ended one's. Without `join` (or when the
  // teardown could not join the threads) it only frees the Bluetooth LE
  // library and stops the I/O loops, and stays current (a link still closing
  // runs on them; a later AsyncThread::DestroyAll joins them); `next` is
  // dropped unused. A teardown step's failure is logged at `where`.
  static void End(bool join, std::unique_ptr<Context> next = nullptr,
                  std::source_location where = std::source_location::current());

  AsyncThreadRegistry& Threads() { return *threads; }
  SourceTable& Sources() { return *sources; }
  LogWriterRows& Writers() { return *writers; }
  DataBufferRegistry& Buffers() { return *buffers; }
  HandlerRegistry& Connections() { return *connections; }
  ReprogramRegistry& Reprogramming() { return *reprogramming; }
  CalibrationRegistry& Calibrations() { return *calibrations; }
  SocketLinkTable& SocketLinks() { return *socketLinks; }
  ReplayRegistry& Replays() { return *replays; }
  FlashRegistry& Flash() { return *flash; }
  MergeRegistry& Merges() { return *merges; }
  ConverterRegistry& Converters() { return *converters; }
  FillRegistry& Fills() { return *fills; }
  FFTState& Spectra() { return *spectra; }
  PcapState& Pcap() { return *pcap; }
  TransformerTables& Transformers() { return *transformers; }
  pdr::SettingsStore& DeadReckoning() { return *deadReckoning; }

  // Each owner of a part makes and destroys it, keeping its type to itself.
  template <class T>
  using Part = std::unique_ptr<T, void (*)(T*)>;

private:
  // The steps above; true when every link closed and the threads were joined.
  bool Teardown(bool join, std::source_location where);
  // Makes `next` current in place of `ended` (none at first use), removing
  // the ended one's seams and installing the next's.
  static void Switch(Context* ended, Context* next);

  // Built first, released last: the leaf tables below refer to it.
  std::mutex leafLock;
  // In the order of construction; the destructor releases them in reverse.
  Part<AsyncThreadRegistry> threads;
  Part<SourceTable> sources;
  Part<LogWriterRows> writers;
  Part<DataBufferRegistry> buffers;
  Part<HandlerRegistry> connections;
  Part<ReprogramRegistry> reprogramming;
  Part<CalibrationRegistry> calibrations;
  Part<SocketLinkTable> socketLinks;
  Part<ReplayRegistry> replays;
  Part<FlashRegistry> flash;
  Part<MergeRegistry> merges;
  Part<ConverterRegistry> converters;
  Part<FillRegistry> fills;
  Part<FFTState> spectra;
  Part<PcapState> pcap;
  Part<TransformerTables> transformers;
  Part<pdr::SettingsStore> deadReckoning;
  const std::vector<Seam> seams;
};

// Made by the part's owner (AsyncThread.cpp, SourceRegistry.cpp, ...); a
// leaf table is handed the context's leaf lock.
Context::Part<AsyncThreadRegistry> MakeAsyncThreadRegistry(std::mutex& leaf);
Context::Part<SourceTable> MakeSourceTable(std::mutex& leaf);
Context::Part<LogWriterRows> MakeLogWriterRows(std::mutex& leaf);
Context::Part<DataBufferRegistry> MakeDataBufferRegistry(std::mutex& leaf);
Context::Part<HandlerRegistry> MakeHandlerRegistry(std::mutex& leaf);
Context::Part<ReprogramRegistry> MakeReprogramRegistry(std::mutex& leaf);
Context::Part<CalibrationRegistry> MakeCalibrationRegistry(std::mutex& leaf);
Context::Part<SocketLinkTable> MakeSocketLinkTable(std::mutex& leaf);
Context::Part<ReplayRegistry> MakeReplayRegistry(std::mutex& leaf);
Context::Part<FlashRegistry> MakeFlashRegistry();
Context::Part<MergeRegistry> MakeMergeRegistry(std::mutex& leaf);
Context::Part<ConverterRegistry> MakeConverterRegistry(std::mutex& leaf);
Context::Part<FillRegistry> MakeFillRegistry(std::mutex& leaf);
Context::Part<FFTState> MakeFFTState(std::mutex& leaf);
Context::Part<PcapState> MakePcapState(std::mutex& leaf);
Context::Part<TransformerTables> MakeTransformerTables(std::mutex& leaf);
Context::Part<pdr::SettingsStore> MakeDeadReckoningStore(std::mutex& leaf);

// The teardown steps of the parts whose owners, the log jobs, sit above this
// layer: each stops its jobs, waits for their workers and drops them, as the
// shutdown's own step does (BinaryConverter.cpp, BinaryMerge.cpp,
// BinaryFiller.cpp: the fills' step also joins the workers of the jobs that
// ended by themselves, so none outlives the I/O loops).
void RemoveAllConversions();
void RemoveAllFills();
void RemoveAllMerges();
// Aborts the flash transfers of `source` (every source when empty) and waits
// for their workers (FlashAPI.cpp). `forGood` refuses every later transfer
// of the process, as the library's shutdown does; a context's own end stops
// only its own transfers.
void RemoveAllTransfers(const std::wstring& source, bool forGood);

}  // namespace velmora
