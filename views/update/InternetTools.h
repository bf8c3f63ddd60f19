#pragma once
// One HTTP GET in a thread of its own, for the update check.
//
// The request goes through libcurl: certificates and host names checked,
// plain http only for a loopback host, redirects followed a few times and
// only to https, connect and total time-outs, the body capped by the write
// callback, no cookies and no credentials. Only a complete answer with
// status 200 within the cap counts; anything else gives an empty text.
//
// The answer reaches the main thread through Queue, never Synchronize, so a
// program that closes never waits on the network. The events live in a link
// the thread shares with the main thread: DetachEvents, called from the main
// thread when the object that set them goes, makes the answer fall on the
// floor; the thread itself never calls into its owner.

#include "framework/vcl/Thread.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Why a download gave no text (for the tests and the log).
enum class TDownloadResult { NotRun, Ok, Refused, NetworkError, HttpStatus, TooLarge, Cancelled };

struct TDownloadRequest {
  std::string URL;
  std::string Referer;
  std::string UserAgent;
  std::int64_t ConnectTimeoutMs = 15000;
  std::int64_t TimeoutMs = 15000;
  std::size_t MaxBodySize = 16 * 1024;
  long MaxRedirects = 3;
};

// Runs the request in the calling thread. text is the body of a complete
// status-200 answer, else empty. cancel, when set, is asked now and then and
// ends the transfer when it answers true.
TDownloadResult HttpGet(const TDownloadRequest& request, std::string& text,
                        const std::function<bool()>& cancel = {});
// True for http:// and https:// addresses of a loopback host
// ("localhost", 127.0.0.0/8, "::1"), the only ones that may use plain http.
bool IsLoopbackAddress(const std::string& url);

// Makes libcurl ready (once, from the main thread before the first
// download) and lets it go at shut-down when no download runs any more.
void InitializeInternetTools();
void FinalizeInternetTools();

class TDownloadThread : public TThread {
public:
  using TDownloadedEvent = std::function<void(const std::string& text)>;

  // Suspended, with an empty address and its own referer and user agent.
  TDownloadThread();

  TDownloadRequest Request;
  // Set both before Start, from the main thread. Downloaded gets the text
  // (empty on failure), Finished follows it; both run in the main thread.
  void SetOnDownloaded(TDownloadedEvent event);
  void SetOnFinished(std::function<void()> event);
  // Main thread: neither event runs from now on.
  void DetachEvents();
  // The shared link (tests watch whether events are still attached).
  struct TLink {
    std::mutex Lock;
    TDownloadedEvent Downloaded;
    std::function<void()> Finished;
  };
  std::shared_ptr<TLink> Link() const { return FLink; }

  // The result of the finished download (Execute writes it before the
  // answer is queued).
  TDownloadResult Result() const;
  ~TDownloadThread() override;

  // Download threads made and not yet freed (a thread that frees itself
  // goes after its answer was handed over), in any thread.
  static int RunningCount();

protected:
  void Execute() override;

private:
  std::shared_ptr<TLink> FLink;
  mutable std::mutex FResultLock;
  TDownloadResult FResult = TDownloadResult::NotRun;
};
