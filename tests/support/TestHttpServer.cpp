/*
 * Serves scripted HTTP answers on a loopback port and records the requests it could read. Each
 * worker accepts a connection and reads one request; a CONNECT turns the connection into a TLS
 * session, where a second request is read. Answer finds the handler for the target, and Respond
 * sends the result whole, in drips, repeated or without end. One lock guards the routes, the
 * record and the certificate choice, while handlers run outside it. The destructor raises
 * stopping_, wakes the accepting workers and joins them before closing the socket.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/TestCertificateAuthority.h"

namespace testsupport {

// One client connection: the plain socket, or the TLS session inside a tunnel.
class TConnection {
 public:
  explicit TConnection(int fd) : fd_(fd) {}
  ~TConnection() {
    if (tls_ != nullptr) {
      // SSL_shutdown may only follow a completed handshake. One call sends the close notice
      // without waiting for the peer's.
      if (SSL_is_init_finished(tls_)) SSL_shutdown(tls_);
      SSL_free(tls_);
    }
    // A refused handshake leaves its reasons in this thread's error queue.
    ERR_clear_error();
  }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // Turns the connection into the server side of a TLS session; false when the handshake fails
  // (the client refused the certificate).
  bool StartTls(SSL_CTX* context) {
    // The session is kept even when the handshake fails; the destructor frees it.
    tls_ = SSL_new(context);
    return tls_ != nullptr && SSL_set_fd(tls_, fd_) == 1 && SSL_accept(tls_) == 1;
  }

  // Bytes read, or 0 when the peer has closed or failed.
  size_t Receive(char* buffer, size_t size) {
    const ssize_t got = tls_ != nullptr ? SSL_read(tls_, buffer, static_cast<int>(size))
                                        : ::recv(fd_, buffer, size, 0);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

  // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round sends
  // from the remaining 5904. False means the connection can take no more.
  bool SendAll(const char* data, size_t size) {
    while (size > 0) {
      const ssize_t sent = tls_ != nullptr ? SSL_write(tls_, data, static_cast<int>(size))
                                           : ::send(fd_, data, size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      size -= static_cast<size_t>(sent);
    }
    return true;
  }

  // Waits up to the pause; true when the peer sent something or closed meanwhile.
  bool PeerStirs(std::chrono::milliseconds pause) {
    pollfd peer{fd_, POLLIN, 0};
    // poll returns 0 only when the pause ran out, so data, a close and an error all count as
    // stirring.
    return ::poll(&peer, 1, static_cast<int>(pause.count())) != 0;
  }

 private:
  // Borrowed: AcceptLoop closes it after Serve returns, by which time this object's destructor has
  // sent any TLS close notice.
  int fd_;
  SSL* tls_ = nullptr;
};

namespace {

// Connections are served by a fixed pool; each worker takes one connection at a time.
constexpr int kWorkers = 48;

std::string Lower(std::string text) {
  // tolower is undefined for negative values, so characters pass through unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Three bytes form 24 bits, cut into four 6-bit digits; a rest of one or two bytes is padded with
// '='. "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
std::string Base64(const std::string& text) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 because size() - 2 would wrap around for texts shorter than two bytes.
  for (; i + 2 < text.size(); i += 3) {
    const unsigned v =
        (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
  }
  if (i + 1 == text.size()) {
    const unsigned v = (unsigned char)text[i] << 16;
    out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == text.size()) {
    const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
  }
  return out;
}

// Reads the head and the body (by Content-Length) of one request; false on a broken request.
bool ReadRequest(TConnection& connection, THttpRequest& request) {
  std::string data;
  char buffer[4096];
  size_t headEnd;
  // The search covers all data so far, since the blank line may be split between two reads.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const size_t got = connection.Receive(buffer, sizeof buffer);
    if (got == 0) return false;
    data.append(buffer, got);
  }
  size_t lineEnd = data.find("\r\n");
  const std::string requestLine = data.substr(0, lineEnd);
  // The first and last spaces bound the target, so "GET /a b HTTP/1.0" yields "/a b". With no
  // space, or just one, the request is broken.
  const size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  request.method = requestLine.substr(0, sp1);
  request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  request.version = requestLine.substr(sp2 + 1);
  // lineEnd stands on the line break before the next header. The last header's break is at
  // headEnd, which ends the loop; with no headers the two are equal from the start.
  while (lineEnd < headEnd) {
    const size_t next = data.find("\r\n", lineEnd + 2);
    const std::string line = data.substr(lineEnd + 2, next - lineEnd - 2);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const size_t value = line.find_first_not_of(' ', colon + 1);
      request.headers.emplace_back(line.substr(0, colon),
                                   value == std::string::npos ? "" : line.substr(value));
    }
    lineEnd = next;
  }
  // Reading the head may already have brought in part of the body.
  request.body = data.substr(headEnd + 4);
  // A missing header gives an empty string, which strtoul turns into 0, so no body is awaited.
  const size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
  while (request.body.size() < length) {
    const size_t got = connection.Receive(buffer, sizeof buffer);
    if (got == 0) return false;
    request.body.append(buffer, got);
  }
  return true;
}

}  // namespace

std::string THttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // Header names are compared without regard to case, and the first match wins.
    if (Lower(key) == Lower(name)) return value;
  }
  return {};
}

THttpResponse THttpResponse::Ok(std::string body, std::string contentType) {
  THttpResponse response;
  response.body = std::move(body);
  response.headers.emplace_back("Content-Type", std::move(contentType));
  return response;
}

THttpResponse THttpResponse::Slow(std::string body, size_t dripBytes,
                                  std::chrono::milliseconds dripPause, std::string contentType) {
  THttpResponse response = Ok(std::move(body), std::move(contentType));
  response.dripBytes = dripBytes;
  response.dripPause = dripPause;
  return response;
}

// There is no total to announce, so Content-Length is left out and the client learns the end only
// from the closed connection.
THttpResponse THttpResponse::Endless(std::string piece, std::string contentType) {
  THttpResponse response = Ok(std::move(piece), std::move(contentType));
  response.sendContentLength = false;
  response.endless = true;
  return response;
}

// Respond announces the piece's size times the count: 1000 bytes repeated 50 times make a length
// of 50000, while only one piece is held.
THttpResponse THttpResponse::Repeated(std::string piece, size_t times, std::string contentType) {
  THttpResponse response = Ok(std::move(piece), std::move(contentType));
  response.repeat = times;
  return response;
}

THttpResponse THttpResponse::Status(int status, std::string reason) {
  THttpResponse response;
  response.status = status;
  response.reason = std::move(reason);
  response.headers.emplace_back("Content-Type", "text/html");
  return response;
}

THttpResponse THttpResponse::Redirect(int status, std::string location) {
  THttpResponse response = Status(status, "Moved");
  response.headers.emplace_back("Location", std::move(location));
  return response;
}

TestHttpServer::TestHttpServer() {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port was left at 0, so the system picks a free one, and getsockname reads back which.
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listen_, 256) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listen_);
    // The destructor does not run when a constructor throws, so the socket had to be closed here.
    throw std::runtime_error("test server: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  // The flag is raised before the shutdown, so a worker woken from accept finds it set. The socket
  // is closed only after the joins, as its number could otherwise be reused while a worker still
  // accepts on it.
  stopping_ = true;
  ::shutdown(listen_, SHUT_RDWR);
  for (auto& worker : workers_) worker.join();
  ::close(listen_);
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::Route(const std::string& target, THttpResponse response) {
  // The handler owns a copy of the response and returns a new copy for each request.
  Route(target, [response](const THttpRequest&) { return response; });
}

void TestHttpServer::Route(const std::string& target, THttpHandler handler) {
  std::lock_guard guard(lock_);
  // Routing a target again replaces its handler; a request that has already fetched the old one
  // finishes with it.
  routes_[target] = std::move(handler);
}

void TestHttpServer::RouteWithLogin(const std::string& target, const std::string& user,
                                    const std::string& password, THttpResponse response) {
  // The exact header value a client must send: user "a" with password "b" gives "Basic YTpi".
  const std::string expected = "Basic " + Base64(user + ":" + password);
  Route(target, [expected, response](const THttpRequest& request) {
    if (request.Header("Authorization") == expected) return response;
    THttpResponse challenge = THttpResponse::Status(401, "Unauthorized");
    challenge.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
    challenge.body = "login needed";
    return challenge;
  });
}

void TestHttpServer::UseCertificates(std::shared_ptr<TestCertificateAuthority> authority,
                                     std::string certificateHost) {
  std::lock_guard guard(lock_);
  // A null authority falls back to the trusted one and an empty host to the host asked for.
  // Another host name lets a test present a certificate that does not match.
  authority_ = std::move(authority);
  certificateHost_ = std::move(certificateHost);
}

std::vector<THttpRequest> TestHttpServer::Requests() const {
  // The copy is taken under the lock because workers may append meanwhile.
  std::lock_guard guard(lock_);
  return requests_;
}

size_t TestHttpServer::RequestCount() const {
  std::lock_guard guard(lock_);
  return requests_.size();
}

void TestHttpServer::AcceptLoop() {
  // TLS writes to a closed peer raise SIGPIPE (the library writes without MSG_NOSIGNAL); blocked
  // in the server's threads it only makes the write fail.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stopping_) {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // After the destructor's shutdown accept fails with EINVAL; other failures, such as a client
      // that gave up early, are retried.
      if (stopping_ || errno == EINVAL || errno == EBADF) return;
      continue;
    }
    // Closing after one exchange also marks the end of an answer sent without Content-Length.
    Serve(fd);
    ::close(fd);
  }
}

THttpResponse TestHttpServer::Answer(const THttpRequest& request) {
  // The handler is copied under the lock and called after its release, so a slow one does not hold
  // up other workers and may itself call Route or RequestCount.
  THttpHandler handler;
  {
    std::lock_guard guard(lock_);
    // Recorded before the lookup, so requests answered with 404 are counted as well.
    requests_.push_back(request);
    std::string target = request.target;
    // A proxy request names its host: "http://host:port/path" is routed as "http://host/path"
    // when only the host was scripted (https alike).
    const size_t scheme = target.find("://");
    if (routes_.count(target) == 0 && target.rfind("http", 0) == 0 && scheme != std::string::npos) {
      const size_t slash = target.find('/', scheme + 3);
      const size_t colon = target.find(':', scheme + 3);
      if (colon < slash) target.erase(colon, slash - colon);
    }
    if (auto it = routes_.find(target); it != routes_.end()) handler = it->second;
  }
  if (!handler) return THttpResponse::Status(404, "Not Found");
  return handler(request);
}

void TestHttpServer::Serve(int fd) {
  TConnection connection(fd);
  THttpRequest request;
  // A broken request is neither recorded nor answered; the connection is just closed.
  if (!ReadRequest(connection, request)) return;
  if (request.method == "CONNECT") {
    ServeTunnel(connection, request);
  } else {
    Respond(connection, Answer(request));
  }
}

void TestHttpServer::ServeTunnel(TConnection& connection, const THttpRequest& connect) {
  std::shared_ptr<TestCertificateAuthority> authority;
  std::string certificateHost;
  {
    std::lock_guard guard(lock_);
    // The CONNECT has its own entry, so a fetch through a tunnel normally leaves two requests in
    // the record.
    requests_.push_back(connect);
    authority = authority_;
    certificateHost = certificateHost_;
  }
  // Called outside the lock, as the first use has to make keys.
  if (!authority) authority = TrustedAuthority();
  // "host:port": the address inside the tunnel names the port only when it is not 443.
  std::string hostPort = connect.target;
  const size_t colon = hostPort.rfind(':');
  const std::string host = hostPort.substr(0, colon);
  if (colon != std::string::npos && hostPort.substr(colon) == ":443") hostPort.erase(colon);
  if (certificateHost.empty()) certificateHost = host;

  const std::string established = "HTTP/1.0 200 Connection established\r\n\r\n";
  // The client waits for this plain-text reply before it starts the handshake, so it must go out
  // before StartTls.
  if (!connection.SendAll(established.data(), established.size())) return;
  if (!connection.StartTls(authority->ServerContext(certificateHost))) return;
  THttpRequest request;
  if (!ReadRequest(connection, request)) return;
  // Inside the tunnel the request line carries just the path; the full address gives it the form
  // that routes use for proxy requests.
  request.target = "https://" + hostPort + request.target;
  Respond(connection, Answer(request));
}

void TestHttpServer::Respond(TConnection& connection, const THttpResponse& response) {
  std::string head = "HTTP/1.0 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  if (response.sendContentLength) {
    head += "Content-Length: " + std::to_string(response.body.size() * response.repeat) + "\r\n";
  }
  head += "\r\n";
  if (!connection.SendAll(head.data(), head.size())) return;
  // Without dripping the whole body is one piece, so the inner loop runs once a round.
  const size_t piece = response.dripBytes == 0 ? response.body.size() : response.dripBytes;
  for (size_t round = 0; round < response.repeat || response.endless; ++round) {
    // Without the check for an empty body, an endless answer would spin here and send nothing.
    if (stopping_ || response.body.empty()) return;
    // A body of 10 bytes dripped by 4 goes out as 4, 4 and 2, with a pause before the second and
    // third piece; the first piece of a round has none.
    for (size_t at = 0; at < response.body.size() && !stopping_; at += piece) {
      // The drip pauses on the peer: a closed connection or the server's end cuts it short.
      if (at > 0 && connection.PeerStirs(response.dripPause)) return;
      const size_t size = std::min(piece, response.body.size() - at);
      // A failed send is also what ends an endless answer once the client has gone.
      if (!connection.SendAll(response.body.data() + at, size)) return;
    }
  }
}

}  // namespace testsupport
