/*
 * Both passes swap the list out under the mutex, join with it released, then append the handles
 * they could not join, so a long join never blocks Add and workers added meanwhile stay in the
 * list.
 */
#include "data/RetiredWorkers.h"

#include <boost/chrono/duration.hpp>

namespace velmora {

RetiredWorkers::~RetiredWorkers() { JoinAll(); }

void RetiredWorkers::Add(boost::thread&& worker) {
  if (!worker.joinable()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  workers_.push_back(std::move(worker));
}

void RetiredWorkers::JoinFinished() {
  std::vector<boost::thread> kept;
  std::vector<boost::thread> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(workers_);
  }
  for (auto& worker : taken) {
    // A thread cannot join itself, so its own handle is kept; the zero timeout only polls, leaving
    // a running thread joinable for a later pass.
    if (worker.get_id() == boost::this_thread::get_id() ||
        !worker.try_join_for(boost::chrono::milliseconds(0))) {
      kept.push_back(std::move(worker));
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& worker : kept) workers_.push_back(std::move(worker));
}

void RetiredWorkers::JoinAll() {
  std::vector<boost::thread> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(workers_);
  }
  std::vector<boost::thread> kept;
  for (auto& worker : taken) {
    if (worker.get_id() == boost::this_thread::get_id()) {
      kept.push_back(std::move(worker));
    } else {
      worker.join();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& worker : kept) workers_.push_back(std::move(worker));
}

}  // namespace velmora
