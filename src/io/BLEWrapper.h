#pragma once
// The Bluetooth LE transport under the Bluetooth LE link: finds the paired
// devices that offer the nodes' serial-port service, opens one, discovers the
// service's six characteristics, subscribes to the two the device notifies
// (tx: incoming bytes, rts: flow control), and moves bytes both ways with two
// worker threads. The send thread writes queued bytes in chunks of the link's
// payloadSize while the device's rts value is 0; the receive thread hands
// the notified bytes to the link.
//
// All GATT access goes through the process-wide backend (platform::
// BLEBackend): BlueZ on the system bus unless replaced with SetBackend.
//
// Life: Create makes a wrapper for one open attempt; Connect opens it once;
// Disconnect closes it for good (a closed wrapper never reopens; bytes sent
// to it stay queued until it is destroyed and Send answers false). Owners
// hold the handle Create returns: when the last one lets go, the wrapper is
// disconnected and destroyed, which joins the worker threads. Disconnect and
// the last release may run on a worker (an error the send thread reports can
// lead straight to a close): Disconnect then only tells both threads to end,
// and the last release hands the close and the object to the "Serial" thread,
// which joins them. No worker is ever detached.
//
// Threads: the owner's threads (Connect, Disconnect, Send, SettingsChanged),
// the send thread, the receive thread, and the backend's thread, which runs
// GattCallback. Both worker threads wait on condition variables while they
// have nothing to do: the send thread is woken by Send, an rts
// notification, SettingsChanged and Disconnect; the receive thread by
// notified bytes and Disconnect.
//
// One open and one close, kept as the wrapper's life state (under
// queueMutex) rather than a lock held across them: a close waits for an open
// in progress to end, and a second close for the first, so two closes never
// overlap; a close that comes first refuses the open. Neither holds a lock
// while it calls the backend or joins a thread.
//
// Locks: queueMutex alone (both queues, rtsValue, the send thread's
// wake-ups, the life state and whether received bytes are held), held only
// for a short step, never while a backend operation or the host's
// HandleIncoming runs. Under queueMutex the send thread asks the host for
// payloadSize, so the host's settings lock comes after queueMutex and the
// host must not call into the wrapper while holding it. The backend may hold
// its dispatch lock while GattCallback takes queueMutex.

#include <atomic>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/platform/BLEBackend.h"

namespace velmora {

using platform::BLEDeviceEntry;

// What the wrapper needs of the link it serves.
class BLEWrapperHost {
public:
  virtual ~BLEWrapperHost() = default;
  // The address of the device to open ("E0:D4:F5:A1:B2:C3", matched exactly).
  virtual std::wstring BLEMacAddress() const = 0;
  // The chunk size; read afresh for every chunk, 0 sends nothing.
  virtual uint32_t BLEPayloadSize() const = 0;
  // Received bytes with no error (receive thread), or no bytes with the
  // error of a failing transport (send thread). No wrapper lock is held.
  virtual bool HandleIncoming(const std::vector<uint8_t>& bytes,
                              const boost::system::error_code& error) = 0;
};

class BLEWrapper {
public:
  // Consecutive failed chunk writes that are borne silently; each further one
  // is reported to the host.
  static constexpr int32_t kSilentSendFailures = 5;

  // ---- the process-wide library ----
  // Makes the backend usable, once; true when it is. Logs at threshold -1
  // "BluetoothApis library not available" or "BluetoothApi function(s) not
  // initialized" when it is not, and tries again on the next call.
  static bool BLEInit();
  // Ends the backend's use (at library shutdown) and clears the initialised
  // flag, so nothing of a freed backend is used: the next BLEInit loads again.
  static void BLEFree();
  // The paired devices that offer the serial-port service; empty when
  // BLEInit fails. Each is logged at threshold 0 "Found <name> - <path>".
  static std::vector<BLEDeviceEntry> GetBLEDevicesList();
  // Replaces the backend (the one held is freed first when it was loaded).
  // Wrappers made before keep theirs.
  static void SetBackend(std::shared_ptr<platform::BLEBackend> backend);
  static std::shared_ptr<platform::BLEBackend> GetBackend();

  // A wrapper for one open attempt of `host`, which must outlive the
  // wrapper's open state (its Disconnect joins the threads that call it).
  static std::shared_ptr<BLEWrapper> Create(BLEWrapperHost& host);
  ~BLEWrapper();
  BLEWrapper(const BLEWrapper&) = delete;
  BLEWrapper& operator=(const BLEWrapper&) = delete;

  // Whether received bytes reach the host as soon as the device notifies
  // them, or wait (queued, in order) until ReleaseDelivery: a host that opens
  // under the lock its receive gate only tries would otherwise drop them.
  enum class Delivery { AtOnce, Held };
  // Opens the device of the host's macAddress, discovers, subscribes and
  // starts both threads. On failure `errorText` holds "Device not found." or
  // "Cannot initialize connection." (also for a wrapper closed first, or
  // opened already); on success it is emptied. A failed open may be tried
  // again. A thread that cannot start raises the thread library's resource
  // error.
  bool Connect(std::wstring& errorText, Delivery delivery = Delivery::AtOnce);
  // Lets the bytes held since a Connect with Delivery::Held go to the host.
  void ReleaseDelivery();
  // Stops and joins both threads (not the calling one), ends every
  // registration, frees the discovery records and closes the device, after
  // an open in progress has ended. Always true; a second call waits for the
  // first and finds nothing to do.
  bool Disconnect();
  // Queues bytes for the send thread and wakes it. False (nothing queued)
  // once the wrapper is closed.
  bool Send(const std::vector<uint8_t>& bytes);
  // The host's settings changed: the send thread looks at payloadSize again.
  void SettingsChanged();
  // True once Disconnect has begun.
  bool IsClosed() const { return stopping.load(); }

  // The backend's value-change callback; `context` is the wrapper.
  static void GattCallback(platform::GattEventType type, const void* eventParameter, void* context);

  // ---- observation, for tests ----
  // Waits until the send thread is waiting with every wake-up seen, that is,
  // until it has nothing it may do; false after `timeout` or when it is not
  // running.
  bool WaitUntilSendIdle(std::chrono::milliseconds timeout);
  size_t QueuedBytes() const;

private:
  explicit BLEWrapper(BLEWrapperHost& host);

  static std::vector<BLEDeviceEntry> listDevices(
      const std::shared_ptr<platform::BLEBackend>& backend);

  // Connect's steps, once the open is this wrapper's one.
  bool open(std::wstring& errorText);
  enum class Life { Unopened, Opening, Opened, Closing, Closed };
  // Moves the life state on and wakes a close waiting for it.
  void settle(Life next);
  bool OpenDevice(const BLEDeviceEntry& entry);
  bool GetServices();
  bool GetCharacteristics();
  bool GetDescriptor(const std::optional<platform::GattCharacteristic>& characteristic,
                     std::optional<platform::GattDescriptor>& descriptor);
  bool ReadCharValue(const std::optional<platform::GattCharacteristic>& characteristic,
                     std::vector<uint8_t>& bytes);
  bool WriteCharValue(const std::optional<platform::GattCharacteristic>& characteristic,
                      const std::vector<uint8_t>& bytes);
  void ProcessSend();
  void ProcessReceive();
  void wakeSender();  // queueMutex held
  void startThreads();
  void stopThread(std::thread& thread);
  // The close after the threads were told to stop: joins them (not the
  // calling one), ends the registrations, clears the records, closes the
  // device. By the one close (life Closing), or in the destructor.
  void release();

  BLEWrapperHost& handler;
  // Taken at Connect: the backend this wrapper opened its device with.
  std::shared_ptr<platform::BLEBackend> backend;

  std::atomic<bool> stopping{false};

  // Written by Connect (life Opening) before the threads start and by the
  // close (life Closing) after they ended; the send thread reads deviceHandle and rxChar,
  // GattCallback (while registered) txChar and rtsChar.
  int32_t sendFailures = 0;  // send thread only
  platform::BLEDeviceHandle deviceHandle = platform::kInvalidDevice;
  std::vector<platform::GattService> services;
  std::vector<platform::GattCharacteristic> characteristics;
  std::list<std::vector<platform::GattDescriptor>> descriptorBuffers;
  std::optional<platform::GattService> serialService;
  std::optional<platform::GattCharacteristic> infoChar, brspModeChar, rxChar, txChar, ctsChar,
      rtsChar;
  std::optional<platform::GattDescriptor> txDescriptor, rtsDescriptor;
  std::vector<platform::BLEEventHandle> eventHandles;

  // The queues of both worker threads, the send thread's wake-ups and the
  // life state.
  mutable std::mutex queueMutex;
  Life life = Life::Unopened;  // queueMutex
  std::condition_variable lifeChanged;
  std::condition_variable sendWake;
  std::condition_variable sendIdleChanged;  // observation only
  std::vector<uint8_t> sendQueue;           // queueMutex
  uint8_t rtsValue = 0;                     // queueMutex
  uint64_t sendWakes = 0;                   // queueMutex: wake-ups issued
  uint64_t sendWakesSeen = 0;               // queueMutex: wake-ups the waiting thread has seen
  bool sendWaiting = false;                 // queueMutex
  std::thread sendThread;

  std::condition_variable receiveWake;
  std::vector<uint8_t> receiveQueue;  // queueMutex
  bool deliveryHeld = false;          // queueMutex: Delivery::Held until ReleaseDelivery
  std::thread receiveThread;
};

}  // namespace velmora
