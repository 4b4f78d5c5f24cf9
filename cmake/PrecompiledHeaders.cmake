# Precompiled headers: the standard library and Boost headers that most units
# of a target include, parsed once per target instead of once per unity batch.
# They hold no header of this project, so editing a project header rebuilds
# no precompiled header. Pass -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to build
# without them (each unit must still include what it uses; the unity build
# hides a missing include just the same).
set(VELMORA_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstring>
  <deque> <filesystem> <fstream> <functional> <iomanip> <iostream> <limits> <list> <map>
  <memory> <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread>
  <unordered_map> <utility> <variant> <vector>)

# The library: Asio's context, posting and timers (the I/O threads), Boost.Thread,
# the circular buffers and the options machinery behind the record texts.
set(VELMORA_CORE_PCH ${VELMORA_PCH_STD}
  <boost/asio/io_context.hpp> <boost/asio/post.hpp> <boost/asio/steady_timer.hpp>
  <boost/circular_buffer.hpp> <boost/program_options.hpp> <boost/system/error_code.hpp>
  <boost/thread/thread.hpp>)

# The test programs add GoogleTest and what the concurrency tests wait with.
set(VELMORA_TEST_PCH ${VELMORA_CORE_PCH} <future> <latch> <gtest/gtest.h>)
