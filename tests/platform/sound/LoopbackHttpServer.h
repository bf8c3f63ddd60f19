#pragma once
// A small HTTP server on the loopback address for the sound tests: it serves
// one body to every connection, one connection at a time. Held, it answers
// no request until Release; without length it sends no Content-Length (the
// body's end is where it closes); dripping, it sends the answer one byte per
// interval, as a server that hardly sends at all.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct TLoopbackHttpOptions {
  bool Held = false;
  bool WithLength = true;
  // Milliseconds between the bytes of the answer; 0 sends it at once.
  int DripMs = 0;
};

class TLoopbackHttpServer {
public:
  explicit TLoopbackHttpServer(std::string body, TLoopbackHttpOptions options = {})
      : FBody(std::move(body)), FOptions(options), FHeld(options.Held) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    ::listen(FSocket, 4);
    FThread = std::thread([this] { Serve(); });
  }
  ~TLoopbackHttpServer() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
      FHeld = false;
    }
    FChanged.notify_all();
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FThread.join();
  }
  TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
  TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

  std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }
  const std::string& Body() const { return FBody; }
  bool RequestSeen() const { return FRequestSeen; }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FHeld = false;
    }
    FChanged.notify_all();
  }

private:
  void Serve() {
    while (true) {
      const int client = ::accept(FSocket, nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      ::recv(client, request, sizeof request, 0);
      FRequestSeen = true;
      std::unique_lock<std::mutex> lock(FMutex);
      FChanged.wait(lock, [this] { return !FHeld || FStop; });
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nConnection: close\r\n";
      if (FOptions.WithLength) reply += "Content-Length: " + std::to_string(FBody.size()) + "\r\n";
      reply += "\r\n" + FBody;
      std::size_t sent = 0;
      while (sent < reply.size() && !FStop) {
        const std::size_t chunk = FOptions.DripMs > 0 ? 1 : reply.size() - sent;
        lock.unlock();
        const ssize_t n = ::send(client, reply.data() + sent, chunk, MSG_NOSIGNAL);
        lock.lock();
        if (n <= 0) break;
        sent += std::size_t(n);
        if (FOptions.DripMs > 0)
          FChanged.wait_for(lock, std::chrono::milliseconds(FOptions.DripMs), [this] { return FStop; });
      }
      const bool stopping = FStop;
      lock.unlock();
      ::close(client);
      if (stopping) return;
    }
  }

  std::string FBody;
  TLoopbackHttpOptions FOptions;
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FHeld;
  bool FStop = false;
  std::atomic<bool> FRequestSeen = false;
  int FSocket = -1;
  int FPort = 0;
  std::thread FThread;
};
