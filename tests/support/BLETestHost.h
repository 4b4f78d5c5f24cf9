#pragma once
// The link side of a Bluetooth LE wrapper in tests: the address and chunk
// size it asks for, and what it is handed (received bytes, transport errors),
// with waits for both. An optional reaction runs on the reporting thread
// after each error is recorded.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "io/BLEWrapper.h"

namespace velmora::test {

class BLETestHost : public BLEWrapperHost {
public:
  explicit BLETestHost(std::wstring macAddress) : mac(std::move(macAddress)) {}

  std::wstring BLEMacAddress() const override {
    std::lock_guard<std::mutex> guard(mutex);
    return mac;
  }
  uint32_t BLEPayloadSize() const override {
    std::lock_guard<std::mutex> guard(mutex);
    return payloadSize;
  }
  bool HandleIncoming(const std::vector<uint8_t>& bytes,
                      const boost::system::error_code& error) override {
    std::function<void()> reaction;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (error) {
        errors.push_back(error);
        reaction = onError;
      } else {
        received.insert(received.end(), bytes.begin(), bytes.end());
        ++deliveries;
      }
    }
    changed.notify_all();
    if (reaction) reaction();
    return true;
  }

  void SetPayloadSize(uint32_t size) {
    std::lock_guard<std::mutex> guard(mutex);
    payloadSize = size;
  }
  void SetMacAddress(const std::wstring& address) {
    std::lock_guard<std::mutex> guard(mutex);
    mac = address;
  }
  void OnError(std::function<void()> reaction) {
    std::lock_guard<std::mutex> guard(mutex);
    onError = std::move(reaction);
  }
  bool WaitForBytes(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return received.size() >= n; });
  }
  bool WaitForErrors(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return errors.size() >= n; });
  }
  std::vector<uint8_t> Received() const {
    std::lock_guard<std::mutex> guard(mutex);
    return received;
  }
  // How many calls handed bytes over.
  size_t Deliveries() const {
    std::lock_guard<std::mutex> guard(mutex);
    return deliveries;
  }
  std::vector<boost::system::error_code> Errors() const {
    std::lock_guard<std::mutex> guard(mutex);
    return errors;
  }

private:
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::wstring mac;
  uint32_t payloadSize = 20;
  std::vector<uint8_t> received;
  size_t deliveries = 0;
  std::vector<boost::system::error_code> errors;
  std::function<void()> onError;
};

}  // namespace velmora::test
