/*
 * Keeps one stop token per thread; nested JobStop objects must end in reverse order, as each puts
 * back its predecessor's token.
 */
#include "data/JobStop.h"

#include <utility>

namespace velmora {

namespace {

thread_local std::stop_token current;

}  // namespace

JobStop::JobStop(std::stop_token token) : previous(std::exchange(current, std::move(token))) {}

JobStop::~JobStop() { current = std::move(previous); }

std::stop_token JobStop::Token() { return current; }

void JobStop::Check() {
  if (current.stop_requested()) throw JobStopped{};
}

}  // namespace velmora
