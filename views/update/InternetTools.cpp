/*
 * Fetches texts with libcurl, either directly through HttpGet or on a TDownloadThread that hands
 * the text to its events. HttpGet takes https addresses, and plain http only for loopback hosts.
 * The thread runs it in Execute, stores the result under a lock and then queues the delivery,
 * which finds the events in a link it shares with the thread object. Existing threads are held in
 * a set and counted, so that FinalizeInternetTools can stop them and shuts libcurl down only when
 * none is left.
 */
#include "views/update/InternetTools.h"

#include "platform/MainThread.h"

#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <set>

namespace {

// Counts thread objects from constructor to destructor, not just those with a transfer under way.
std::atomic<int> runningDownloads{0};
// The download threads that exist, so that shut-down can stop their
// transfers; freed in the main thread only.
std::mutex liveDownloadsLock;
std::set<TDownloadThread*> liveDownloads;
std::once_flag curlStarted;
std::atomic<bool> curlReady{false};

void StartCurl() {
  // Threads that arrive together wait until one of them has started libcurl. A failed start is not
  // repeated: curlReady stays false and HttpGet answers NetworkError.
  std::call_once(curlStarted, [] { curlReady.store(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK); });
}

struct TDownloadBody {
  std::string Text;
  std::size_t Limit = 0;
  bool TooLarge = false;
};

// Takes the bytes while they fit the cap; the first chunk that does not
// ends the transfer (libcurl treats a short count as an error).
std::size_t CollectDownloadBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<TDownloadBody*>(user);
  const std::size_t bytes = size * count;
  // Text never grows beyond Limit, so the subtraction cannot wrap, while adding the sizes could
  // overflow. With a limit of 100 and 90 bytes held, 10 more are taken and 11 end the transfer.
  if (bytes > body->Limit - body->Text.size()) {
    body->TooLarge = true;
    return 0;
  }
  body->Text.append(data, bytes);
  return bytes;
}

// libcurl calls this again and again during a transfer; a result other than 0 aborts it with
// CURLE_ABORTED_BY_CALLBACK. An empty function never cancels.
int DownloadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::function<bool()>*>(user);
  return *cancel && (*cancel)() ? 1 : 0;
}

struct TCurlHandle {
  CURL* Handle = curl_easy_init();
  ~TCurlHandle() {
    if (Handle) curl_easy_cleanup(Handle);
  }
};

}  // namespace

bool IsLoopbackAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || (parsed.scheme() != "http" && parsed.scheme() != "https")) return false;
  const QString host = parsed.host();
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || host == QStringLiteral("::1"))
    return true;
  // 127.0.0.0/8 in dotted decimal, the form QUrl leaves an IPv4 host in.
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4 || parts[0] != QStringLiteral("127")) return false;
  for (const QString& part : parts) {
    bool number = false;
    const int value = part.toInt(&number);
    if (!number || value < 0 || value > 255) return false;
  }
  return true;
}

// Blocks until the transfer has ended. The text is filled only for Ok and is empty for every other
// result.
TDownloadResult HttpGet(const TDownloadRequest& request, std::string& text, const std::function<bool()>& cancel) {
  text.clear();
  StartCurl();
  if (!curlReady.load()) return TDownloadResult::NetworkError;
  const QUrl url(QString::fromStdString(request.URL), QUrl::StrictMode);
  const bool loopback = IsLoopbackAddress(request.URL);
  // Anything but https goes nowhere, plain http only to this machine.
  if (!url.isValid() || !(url.scheme() == "https" || (loopback && url.scheme() == "http")))
    return TDownloadResult::Refused;

  TCurlHandle curl;
  if (curl.Handle == nullptr) return TDownloadResult::NetworkError;
  CURL* h = curl.Handle;
  TDownloadBody body;
  body.Limit = request.MaxBodySize;
  // The progress callback gets the address of this copy and casts it back to the same type, so it
  // must stay a std::function<bool()> that lives as long as the transfer.
  std::function<bool()> cancelCheck = cancel;
  curl_easy_setopt(h, CURLOPT_URL, request.URL.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
  // Redirects may lead only to https, even when the first address was plain http on this machine.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.MaxRedirects);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeoutMs));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TimeoutMs));
  // Keeps libcurl from using signals for its timeouts, which does not go together with running in
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  // Refuses a body whose announced size is too large before it is loaded; one without an announced
  // size is stopped by CollectDownloadBody.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxBodySize));
  // This machine is reached directly, whatever proxy the environment names.
  if (loopback) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  if (!request.UserAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.UserAgent.c_str());
  if (!request.Referer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, request.Referer.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectDownloadBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  // Must be 0, or libcurl would not call DownloadProgress and cancel would have no effect.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &DownloadProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &cancelCheck);

  const CURLcode code = curl_easy_perform(h);
  // Tested first: when CollectDownloadBody stops the transfer, libcurl reports a mere write error,
  // which would otherwise come out as NetworkError.
  if (body.TooLarge || code == CURLE_FILESIZE_EXCEEDED) return TDownloadResult::TooLarge;
  if (code == CURLE_ABORTED_BY_CALLBACK) return TDownloadResult::Cancelled;
  if (code != CURLE_OK) return TDownloadResult::NetworkError;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return TDownloadResult::HttpStatus;
  text = std::move(body.Text);
  return TDownloadResult::Ok;
}

void InitializeInternetTools() { StartCurl(); }

void FinalizeInternetTools() {
  // Transfers still under way end at their next progress report; nobody
  // waits for them. Such a download keeps libcurl: the process ends soon.
  {
    // The destructor removes its thread from the set under the same lock, so the pointers stay
    // valid during the loop.
    std::lock_guard guard(liveDownloadsLock);
    for (TDownloadThread* thread : liveDownloads) thread->Terminate();
  }
  if (curlReady.load() && runningDownloads.load() == 0) {
    curl_global_cleanup();
    curlReady.store(false);
  }
}

// --- TDownloadThread ---

TDownloadThread::TDownloadThread() : TThread("TDownloadThread"), FLink(std::make_shared<TLink>()) {
  ++runningDownloads;
  {
    std::lock_guard guard(liveDownloadsLock);
    liveDownloads.insert(this);
  }
  Request.Referer = "https://localhost/";
  Request.UserAgent = "TDownloadThread";
}

void TDownloadThread::SetOnDownloaded(TDownloadedEvent event) {
  std::lock_guard guard(FLink->Lock);
  FLink->Downloaded = std::move(event);
}

void TDownloadThread::SetOnFinished(std::function<void()> event) {
  std::lock_guard guard(FLink->Lock);
  FLink->Finished = std::move(event);
}

// A delivery that is already queued then finds no events to call; one that has already copied its
// event still runs it.
void TDownloadThread::DetachEvents() {
  std::lock_guard guard(FLink->Lock);
  FLink->Downloaded = nullptr;
  FLink->Finished = nullptr;
}

TDownloadThread::~TDownloadThread() {
  // Joined first: the count falls only once the thread no longer uses libcurl.
  Terminate();
  WaitFor();
  {
    std::lock_guard guard(liveDownloadsLock);
    liveDownloads.erase(this);
  }
  --runningDownloads;
}

TDownloadResult TDownloadThread::Result() const {
  std::lock_guard guard(FResultLock);
  return FResult;
}

int TDownloadThread::RunningCount() { return runningDownloads.load(); }

void TDownloadThread::Execute() {
  std::string text;
  TDownloadResult result = TDownloadResult::NetworkError;
  try {
    result = HttpGet(Request, text, [this] { return Terminated(); });
  } catch (const std::exception&) {
    text.clear();
  }
  {
    // Stored before the delivery is queued, so an event handler that asks for Result gets the
    // final value.
    std::lock_guard guard(FResultLock);
    FResult = result;
  }
  // From here on the thread only hands over: the link outlives whoever
  // detached from it.
  Queue([link = FLink, text = std::move(text)] {
    TDownloadedEvent downloaded;
    {
      // Copied under the lock but called after it is released, so a handler may itself set or
      // detach events.
      std::lock_guard guard(link->Lock);
      downloaded = link->Downloaded;
    }
    const auto finish = [&link] {
      std::function<void()> finished;
      {
        std::lock_guard guard(link->Lock);
        // Read only now, after the first handler has run, so a detach made there also holds for
        // this event.
        finished = link->Finished;
      }
      if (finished) finished();
    };
    try {
      // Comes for failed transfers too, then with an empty text.
      if (downloaded) downloaded(text);
    } catch (...) {
      // The finished event is raised even when the first handler throws; the exception then
      // travels on.
      finish();
      throw;
    }
    finish();
  });
}
