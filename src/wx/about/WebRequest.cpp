/*
 * Runs one HTTPS download on a worker thread and reports its states to the owner through a poster
 * function. Start makes the curl multi handle, posts Active and launches Run, which drives the
 * transfer and posts one final state; Cancel sets a flag and wakes the wait. Posted events share
 * ownership of the Shared block, so they can outlive the request, and its attached flag tells them
 * whether the request is still there. A request can be started once.
 */
#include "wx/about/WebRequest.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

#include "data/Utils.h"

// What the posted events and the worker share with the request: posted
// events outlive it in the owner's queue, and the handler may destroy the
// request while it runs.
struct WebRequest::Shared {
  Handler handler;
  std::atomic<bool> attached{true};  // false once the request is being destroyed
  std::atomic<bool> cancel{false};
  CURLM* multi = nullptr;  // made by Start, freed by the destructor after the join
};

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct WebRequestTransfer {
  const std::atomic<bool>* cancel = nullptr;
  std::string body;
  bool tooLarge = false;
};

size_t WebRequestWrite(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<WebRequestTransfer*>(user);
  const size_t bytes = size * count;
  if (transfer.body.size() + bytes > WebRequest::kMostBodyBytes) {
    transfer.tooLarge = true;
    return 0;  // any other count than given ends the transfer
  }
  transfer.body.append(data, bytes);
  return bytes;
}

// A nonzero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which Run checks
// together with the cancel flag.
int WebRequestProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<WebRequestTransfer*>(user)->cancel->load() ? 1 : 0;
}

}  // namespace

WebRequest::WebRequest(std::string url, Poster poster, Handler handler, std::string caFile)
    : url_(std::move(url)),
      caFile_(std::move(caFile)),
      poster_(std::move(poster)),
      shared_(std::make_shared<Shared>()) {
  shared_->handler = std::move(handler);
}

WebRequest::~WebRequest() {
  // Cleared first so that events still queued, or posted by the worker before the join, do nothing
  // when they run later.
  shared_->attached = false;
  Cancel();
  if (worker_.joinable()) worker_.join();
  // Freed only after the join, because the worker uses the handle until it ends.
  if (shared_->multi) curl_multi_cleanup(shared_->multi);
}

void WebRequest::Start() {
  if (started_) return;
  started_ = true;
  InitCurlOnce();
  // Made before the thread starts, so that Cancel can wake the worker from its first wait onwards.
  shared_->multi = curl_multi_init();
  // Posted before the worker exists, so Active is handed to the poster ahead of the final state.
  Deliver({State::Active, 0, {}, {}});
  worker_ = std::thread([this] { Run(); });
}

void WebRequest::Cancel() {
  shared_->cancel = true;
  if (shared_->multi) curl_multi_wakeup(shared_->multi);
}

void WebRequest::Deliver(Event event) {
  // The raw self pointer is used only after attached has been read as true, which requires events
  // and the destructor to run on the same thread. That thread cannot be the worker, since a
  // handler that destroys the request would then join itself.
  poster_([shared = shared_, self = this, event = std::move(event)]() {
    if (!shared->attached) return;
    self->state_ = event.state;
    // The handler may destroy the request: it is the shared state's copy
    // that runs, and nothing of the request is touched after it.
    const Handler handler = shared->handler;
    handler(event);
  });
}

void WebRequest::Run() {
  velmora::utils::nameThisThread(L"WebRequest");
  Event event;
  event.state = State::Failed;
  CURLM* multi = shared_->multi;
  CURL* easy = multi ? curl_easy_init() : nullptr;
  if (!easy) {
    event.error = "the transfer library could not be set up";
    Deliver(std::move(event));
    return;
  }
  WebRequestTransfer transfer;
  transfer.cancel = &shared_->cancel;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMostRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, kTransferSeconds);
  // Keeps curl's timeouts from using signals, which do not suit a multithreaded program.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMostBodyBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequestWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  // Progress callbacks are off by default; without this line the cancel callback would not be
  // called.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &WebRequestProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);

  curl_multi_add_handle(multi, easy);
  int running = 1;
  CURLMcode waited = CURLM_OK;
  while (running != 0 && waited == CURLM_OK && !shared_->cancel) {
    waited = curl_multi_perform(multi, &running);
    if (running != 0 && waited == CURLM_OK && !shared_->cancel) {
      // Sleeps for at most 1000 ms, less when there is traffic or Cancel wakes it.
      waited = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
  bool done = false;
  CURLcode result = CURLE_OK;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
      done = true;
      result = message->data.result;
    }
  }
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &event.status);
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);

  // A transfer that finished before the cancel took effect keeps its own result; Cancelled is
  // reported only for one that was cut short.
  if (!done || result == CURLE_ABORTED_BY_CALLBACK) {
    if (shared_->cancel) {
      event.state = State::Cancelled;
    } else {
      event.error = waited != CURLM_OK ? curl_multi_strerror(waited) : "the transfer did not end";
    }
  } else if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    // Tested before the general error because the write callback's refusal surfaces as a write
    // error, whose text would not name the limit.
    event.error = "the response is larger than " + std::to_string(kMostBodyBytes) + " bytes";
  } else if (result != CURLE_OK) {
    event.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
  } else if (event.status == 401 || event.status == 407) {
    // Curl reports CURLE_OK for HTTP error statuses with these options, so they are sorted out
    // from here on.
    event.state = State::Unauthorized;
  } else if (event.status >= 400) {
    event.error = "the server answered " + std::to_string(event.status);
    event.body = std::move(transfer.body);
  } else {
    event.state = State::Completed;
    event.body = std::move(transfer.body);
  }
  Deliver(std::move(event));
}
