#pragma once
// The stop request of the long job (a conversion, a merge) running on the
// calling thread. The job's worker installs its std::stop_token for the run;
// the places where a job may end early (a record read or merged, a byte of a
// damaged stretch a reader skips) call Check, which leaves the job by
// throwing JobStopped once a stop was requested. On a thread without an
// installed token (a replay, the lost-sample fill) Check never throws.
//
// The token is kept per thread so that code deep inside a job (the reader, a
// progress listener called on the job's thread) reaches it without every call
// in between carrying it.

#include <stop_token>

namespace velmora {

// Thrown by JobStop::Check. Not a std::exception on purpose: the handlers
// that log and skip a damaged record or a failing listener must let a stop
// pass on to the job.
struct JobStopped {};

class JobStop {
public:
  // Installs `token` for this thread until destroyed; the token installed
  // before comes back then.
  explicit JobStop(std::stop_token token);
  ~JobStop();
  JobStop(const JobStop&) = delete;
  JobStop& operator=(const JobStop&) = delete;

  // The token installed on this thread; one that never stops when none is.
  static std::stop_token Token();
  // Throws JobStopped when this thread's job was asked to stop.
  static void Check();

private:
  std::stop_token previous;
};

}  // namespace velmora
