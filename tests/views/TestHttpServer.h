#pragma once
// A small HTTP server for one test: listens on 127.0.0.1 at a port the
// system picks, answers each connection with the next scripted reply (404
// when none is left) in a thread of its own, and records the request heads.
// A reply may stall instead: the connection is held open, unanswered, until
// the server goes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace viewstest {

class TTestHttpServer {
public:
  struct TReply {
    std::string Raw;
    bool Stall = false;
  };

  TTestHttpServer() {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(FListen, 8) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  ~TTestHttpServer() {
    FStop.store(true);
    if (FThread.joinable()) FThread.join();
    for (int held : FHeld) ::close(held);
    if (FListen >= 0) ::close(FListen);
  }
  TTestHttpServer(const TTestHttpServer&) = delete;
  TTestHttpServer& operator=(const TTestHttpServer&) = delete;

  bool IsValid() const { return FPort != 0; }
  int Port() const { return FPort; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }

  void AddReply(TReply reply) {
    std::lock_guard guard(FLock);
    FReplies.push_back(std::move(reply));
  }
  // The request heads received so far (request line and header lines).
  std::vector<std::string> Requests() const {
    std::lock_guard guard(FLock);
    return FRequests;
  }

  static std::string Answer(int status, const std::string& body, const std::string& extraHeaders = std::string()) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
  }

private:
  void Serve() {
    while (!FStop.load()) {
      pollfd listening{FListen, POLLIN, 0};
      if (::poll(&listening, 1, 20) <= 0) continue;
      const int connection = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      const std::string head = ReadHead(connection);
      TReply reply{Answer(404, ""), false};
      {
        std::lock_guard guard(FLock);
        FRequests.push_back(head);
        if (!FReplies.empty()) {
          reply = FReplies.front();
          FReplies.pop_front();
        }
      }
      if (reply.Stall) {
        FHeld.push_back(connection);
        continue;
      }
      std::size_t sent = 0;
      while (sent < reply.Raw.size()) {
        const ssize_t n = ::send(connection, reply.Raw.data() + sent, reply.Raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(connection, SHUT_WR);
      ::close(connection);
    }
  }

  std::string ReadHead(int connection) {
    std::string head;
    char buffer[1024];
    while (!FStop.load() && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      pollfd reading{connection, POLLIN, 0};
      if (::poll(&reading, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    return head;
  }

  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  mutable std::mutex FLock;
  std::deque<TReply> FReplies;
  std::vector<std::string> FRequests;
  std::vector<int> FHeld;  // the server thread's only, read after the join
};

}  // namespace viewstest
