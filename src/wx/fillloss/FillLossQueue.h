// The lost-sample filling window's job queue without its window or the
// library: one file is filled at a time, the first job being the active one.
// A timer tick (every 200 ms while jobs are queued) moves the queue at most
// one step: carries out the stop requests, starts the first job, gives up an
// aborted one after kFillLossAbortTicks ticks, or lets a done one leave the
// queue (stopped in the library, its node identities forgotten, exported
// when asked). A job that ends by abort or failure is exported like a
// finished one.
//
// The queue never calls the library: a tick says which calls to make, and a
// start's answer comes back through Started, so every rule here decides
// over plain values.
//
// Window-free (wxBase only); on the GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

// The timer's first period after a job was queued to an idle queue, and its
// period while jobs are queued.
inline constexpr int kFillLossFirstTickMilliseconds = 50;
inline constexpr int kFillLossTickMilliseconds = 200;
// Ticks an aborted job waits for the library's last report.
inline constexpr int32_t kFillLossAbortTicks = 25;

struct FillLossItem {
  enum State : int32_t { kPending = 0, kFilling = 1, kAborting = 2, kDone = 3 };

  FillLossItem(wxString file, wxString port, bool convert)
      : logFile(std::move(file)), portName(std::move(port)), exportAfter(convert) {}

  // Appends a message for the details list; setStatus makes it the job's
  // status line too.
  void AddMessage(const wxString& text, bool setStatus);

  wxString logFile;  // full path
  wxString portName;
  bool exportAfter = false;
  wxString statusText;
  std::vector<wxString> pendingMessages;
  int32_t jobState = kPending;
  int32_t abortTicks = 0;
};

// A line for the main window's status list.
struct FillLossStatusLine {
  int level = 0;
  wxString text;
  bool operator==(const FillLossStatusLine&) const = default;
};

class FillLossQueue {
public:
  // Queues a file unless a queued job fills the same file; true when queued.
  bool Add(const wxString& file, const wxString& port, bool exportAfter);

  bool Empty() const { return items_.empty(); }
  const std::deque<FillLossItem>& Items() const { return items_; }
  // The active job; null with an empty queue.
  FillLossItem* First() { return items_.empty() ? nullptr : &items_.front(); }
  const FillLossItem* First() const { return items_.empty() ? nullptr : &items_.front(); }
  // Every file queued since the queue was last found empty.
  const std::vector<wxString>& Batch() const { return batch_; }
  // An empty port: any job is queued; else a job fills through the port.
  bool Active(const wxString& port) const;
  // The source label: the active file's name and its position in the batch.
  wxString SourceLabel() const;

  // Stop: with one job nothing is asked and it is aborted; with several the
  // question (Yes: all, No: the active one, Cancel: none).
  enum class StopChoice { All, First, None };
  std::optional<wxString> StopQuestion() const;
  inline static const char* const kStopCaption = "Cancel Fill-Loss...";
  void RequestStop(StopChoice choice);

  // One tick's calls, in this order: the stops, the identities to forget,
  // the exports, then the start (answered through Started).
  struct Tick {
    bool idle = false;  // the queue was empty: the timer is not restarted
    std::vector<FillLossStatusLine> status;
    std::vector<wxString> stops;
    std::vector<wxString> forget;
    std::vector<wxString> exports;
    bool clearBar = false;
    bool start = false;  // start the first job (FillLossIsActive, then FillLossStart)
    bool guiUpdate = false;
  };
  Tick OnTick();
  // The start's answer: the first job fills, or is done at once.
  std::vector<FillLossStatusLine> Started(bool started);

  // Whether a report of this source belongs to the active job (its full
  // path, letter case and all).
  bool Accepts(const wxString& source) const;
  // A message of the active job; its end ("Finished", "Aborted") makes it
  // done. guiUpdate: the controls follow.
  struct Handled {
    std::vector<FillLossStatusLine> status;
    bool guiUpdate = false;
  };
  Handled HandleMessage(const wxString& text, bool setStatus);

private:
  std::deque<FillLossItem> items_;
  std::vector<wxString> batch_;
  std::vector<wxString> abortRequests_;
};
