#pragma once
// Quiesces the library when an outside program that used the flat interface
// ends. A C program has no teardown call: it returns from main, and the
// process's static objects are destroyed while the library's threads still
// run (a port's delayed close on "Serial", listener calls on "Listen", a
// link's reader decoding a last message), and those threads reach the
// connection registry, the sample buffers and the record layouts after they
// were freed. The guard runs what Destruct does before any static object is
// destroyed.
//
// It is a thread-local object of the process's initial thread. The C++
// runtime destroys the calling thread's thread-local objects when it calls
// exit (returning from main does), before it destroys any object of static
// storage. An exit handler (std::atexit) runs only after every static object
// made after its installation is destroyed, and the library makes its
// registries and layouts on first use, after any first call could install
// it: some would be gone before the handler stopped the threads.
//
// Not covered: a process ended by exit on another thread than its initial
// one (the initial thread's objects are not destroyed then). The initial
// thread ending alone (pthread_exit) tears the library down too.

namespace velmora {

class FlatExitGuard {
public:
  // Arms the guard when the calling thread is the process's initial thread
  // (once; later calls cost a thread-local flag). Every flat entry point
  // calls it before it reaches the library.
  static void Arm();

  FlatExitGuard(const FlatExitGuard&) = delete;
  FlatExitGuard& operator=(const FlatExitGuard&) = delete;

private:
  FlatExitGuard() = default;
  // Runs Destruct; logs and swallows whatever it throws (the thread is
  // ending the process).
  ~FlatExitGuard();
};

}  // namespace velmora
