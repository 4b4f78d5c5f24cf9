#pragma once
// The library's process-wide state in one object: the named I/O threads and
// their loops, the table of data sources by name, the log writer table, the
// sample buffers, the connection registry and the replay registry, made in
// that order when the context is built and torn down in the reverse order
// when it is destroyed.
//
// One context is current at a time. The registries' static operations reach
// it through Current(), which builds one on first use, so the facade needs
// no initialisation call; after Destruct ended it, the next call builds a
// fresh one. A test may end the current context and install one it built,
// to show that nothing of one context reaches the next.
//
// Teardown (End, for the current context): every replay stopped
// and dropped, the connections' listeners dropped, every connection closed
// with its closing waited for, the sample buffers and sources dropped, the
// Bluetooth LE library freed, the I/O loops stopped and their threads joined.
// Each step is guarded: what one throws is logged and the next still runs,
// so a failing registry leaves no connection or thread behind. When a link
// does not finish closing in time, its loops must outlive it: the threads are
// stopped but not joined, and the context's parts are kept (never destroyed)
// instead of being destroyed under that link.
//
// Lifetime and threads: the current context is never destroyed at the
// process's exit (loops still running then end with the process). It is
// ended only on a thread of no loop and outside every listener, with no
// other call into the library in flight (the GUI calls Destruct at its exit);
// its own threads see it current until their joins. The pointer to the
// current context is read without a lock; building and ending it take a leaf
// lock of their own, never held while a part is made or torn down.

#include <memory>
#include <source_location>

namespace velmora {

struct AsyncThreadRegistry;
struct SourceTable;
struct LogWriterRows;
struct DataBufferRegistry;
struct HandlerRegistry;
struct ReplayRegistry;

class Context {
public:
  Context();
  // Releases the parts in reverse order. The current context is torn down by
  // End first; one never current was never reached and holds nothing.
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The current context, built on first use.
  static Context& Current();
  // Ends the current context: with `join`, tears it down and destroys it, and
  // the next call builds a new one; without, only frees the Bluetooth LE
  // library and stops the I/O loops, keeping the context (a link still
  // closing runs on them; a later AsyncThread::DestroyAll joins them). A
  // teardown step's failure is logged at `where`.
  static void End(bool join, std::source_location where = std::source_location::current());
  // Makes `context` current. The current one, if any, must have been ended
  // first; returns false (and keeps `context` unused) otherwise.
  static bool Install(std::unique_ptr<Context> context);

  AsyncThreadRegistry& Threads() { return *threads; }
  SourceTable& Sources() { return *sources; }
  LogWriterRows& Writers() { return *writers; }
  DataBufferRegistry& Buffers() { return *buffers; }
  HandlerRegistry& Connections() { return *connections; }
  ReplayRegistry& Replays() { return *replays; }

  // Each owner of a part makes and destroys it, keeping its type to itself.
  template <class T>
  using Part = std::unique_ptr<T, void (*)(T*)>;

private:
  // The steps above; true when every link closed and the threads were joined.
  bool Teardown(bool join, std::source_location where);

  // In the order of construction; the destructor releases them in reverse.
  Part<AsyncThreadRegistry> threads;
  Part<SourceTable> sources;
  Part<LogWriterRows> writers;
  Part<DataBufferRegistry> buffers;
  Part<HandlerRegistry> connections;
  Part<ReplayRegistry> replays;
};

// Made by the part's owner (AsyncThread.cpp, SourceRegistry.cpp, ...).
Context::Part<AsyncThreadRegistry> MakeAsyncThreadRegistry();
Context::Part<SourceTable> MakeSourceTable();
Context::Part<LogWriterRows> MakeLogWriterRows();
Context::Part<DataBufferRegistry> MakeDataBufferRegistry();
Context::Part<HandlerRegistry> MakeHandlerRegistry();
Context::Part<ReplayRegistry> MakeReplayRegistry();

}  // namespace velmora
