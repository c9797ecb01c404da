/*
 * Runs a listening thread that polls for connections and hands each one to a new thread, which
 * reads the request head, calls the test's handler and writes back what it returned. Each
 * connection carries one request and is then closed. The handler is called from those threads,
 * possibly several at once, so what it shares with the test must be atomic or locked. Destruction
 * raises a stop flag, then joins the listening thread before the answering ones. A second class
 * supplies URLs whose connections are refused.
 */
#pragma once

// A small HTTP/1.1 server for tests, on 127.0.0.1 at a port the system
// picks, answering each request on a thread of its own from a handler the
// test gives. Stopped (and its port closed) when it goes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quavis::testing {

struct HttpRequest {
  std::string method, path;
  std::map<std::string, std::string> headers;  // names in lower case
};

// The server itself adds Content-Length and Connection after these headers, so a handler leaves
// those two out.
struct HttpAnswer {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Announces twice the body's size: 10 bytes sent are declared as 20.
  bool cut_short = false;         // Content-Length says more than is sent
  int delay_ms = 0;               // before the answer
  // Negative means unset, so 0 is a claim too; a claim overrides cut_short.
  long long claimed_length = -1;  // a Content-Length other than the body's
};

class HttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpRequest&)>;

  explicit HttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads the choice back.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the listener is ready and the members Accept() uses have been
    // constructed.
    accepter_ = std::thread([this] { Accept(); });
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  ~HttpServer() {
    stopping_ = true;
    // After this join no thread can be added to answering_, so the loop below sees them all.
    // Answer() never takes mutex_, so joining under the lock cannot deadlock.
    accepter_.join();
    ::close(listener_);
    std::lock_guard lock(mutex_);
    for (std::thread& t : answering_) t.join();
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_; }

 private:
  void Accept() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      // The 50 ms timeout is what lets the loop notice stopping_ when no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::lock_guard lock(mutex_);
      answering_.emplace_back([this, client] { Answer(client); });
    }
  }

  void Answer(int client) {
    std::string in;
    char buffer[4096];
    while (in.find("\r\n\r\n") == std::string::npos) {
      pollfd p{client, POLLIN, 0};
      // A client silent for 2 seconds is given up, so its thread can end and the destructor's join
      // can return.
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      in.append(buffer, static_cast<size_t>(n));
    }
    HttpRequest request;
    const size_t line_end = in.find("\r\n");
    const std::string line = in.substr(0, line_end);
    const size_t space = line.find(' ');
    request.method = line.substr(0, space);
    // For "GET /feed HTTP/1.1" the spaces are at 3 and 9, so 5 characters from index 4 give
    // "/feed".
    request.path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    for (size_t at = line_end + 2; at < in.size();) {
      const size_t end = in.find("\r\n", at);
      // An empty line ends the headers; a request body is not parsed.
      if (end == std::string::npos || end == at) break;
      const std::string header = in.substr(at, end - at);
      const size_t colon = header.find(':');
      if (colon != std::string::npos) {
        std::string name = header.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A repeated header keeps its last value.
        request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
      }
      at = end + 2;
    }
    // Counted before the handler and the delay, so a test can see a request whose answer is still
    // pending.
    ++requests_;
    const HttpAnswer answer = handler_(request);
    // Sleeps in 10 ms steps so that a long delay does not hold up the destructor.
    for (int waited = 0; waited < answer.delay_ms && !stopping_; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
    for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
    const long long length = answer.claimed_length >= 0 ? answer.claimed_length
                             : answer.cut_short ? static_cast<long long>(answer.body.size()) * 2
                                                : static_cast<long long>(answer.body.size());
    out += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    // HEAD still gets the Content-Length of the body it is not sent.
    if (request.method != "HEAD") out += answer.body;
    for (size_t done = 0; done < out.size();) {
      // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE that
      // would end the test program.
      const ssize_t n = ::send(client, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread accepter_;
  std::mutex mutex_;
  std::vector<std::thread> answering_;
};

// A port on 127.0.0.1 where nothing listens, held while the object lives:
// bound without listening, so a connection is refused and no other program
// can take the port meanwhile, as one could once it was closed.
class RefusingPort {
 public:
  RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  // A copy would close the same descriptor a second time.
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  ~RefusingPort() { ::close(socket_); }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace quavis::testing
