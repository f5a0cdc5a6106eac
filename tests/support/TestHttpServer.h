#pragma once
// An in-process HTTP/1.0 server on 127.0.0.1 (port 0) for tests: each request gets a scripted
// response (status, headers, body, an optional slow drip of the body), chosen by its path. As a
// forward proxy it serves virtual hosts: a request for "http://www.example.com/a" through the
// server is answered by the route "http://www.example.com/a", so host logic is tested without DNS.
// A CONNECT opens a TLS tunnel with a certificate for the named host; the requests inside it are
// logged and routed by their full address ("https://www.example.com/a").
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class TestCertificateAuthority;
class TConnection;

struct THttpRequest {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The value of a header (name compared without case), or "".
  std::string Header(const std::string& name) const;
};

struct THttpResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool sendContentLength = true;
  // Slow drip: the body goes out in pieces of dripBytes with dripPause between them.
  size_t dripBytes = 0;
  std::chrono::milliseconds dripPause{0};
  // The body is sent again and again until the client hangs up.
  bool endless = false;
  // The body is sent this many times in a row; the length counts them all.
  size_t repeat = 1;

  static THttpResponse Ok(std::string body, std::string contentType = "text/html");
  // A 200 answer whose body drips out in pieces of dripBytes with dripPause between them.
  static THttpResponse Slow(std::string body, size_t dripBytes, std::chrono::milliseconds dripPause,
                            std::string contentType = "text/html");
  // A 200 answer without a length whose body repeats piece without end.
  static THttpResponse Endless(std::string piece, std::string contentType = "text/html");
  // A 200 answer whose body is piece sent times times: a large body from a small piece.
  static THttpResponse Repeated(std::string piece, size_t times, std::string contentType);
  static THttpResponse Status(int status, std::string reason);
  static THttpResponse Redirect(int status, std::string location);
};

using THttpHandler = std::function<THttpResponse(const THttpRequest&)>;

class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path) const;

  // Answers requests for a path ("/a?b"), or through the proxy for a full address
  // ("http://host/a"). Unrouted requests get 404.
  void Route(const std::string& target, THttpResponse response);
  void Route(const std::string& target, THttpHandler handler);
  // Answers with 401 and a Basic challenge unless the request carries user and password.
  void RouteWithLogin(const std::string& target, const std::string& user,
                      const std::string& password, THttpResponse response);

  // The tunnels' certificates come from the authority (by default the one the test process
  // trusts) and name the host of the CONNECT, or certificateHost when it is set.
  void UseCertificates(std::shared_ptr<TestCertificateAuthority> authority,
                       std::string certificateHost = "");

  std::vector<THttpRequest> Requests() const;
  size_t RequestCount() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  void ServeTunnel(TConnection& connection, const THttpRequest& connect);
  void Respond(TConnection& connection, const THttpResponse& response);
  THttpResponse Answer(const THttpRequest& request);

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  std::map<std::string, THttpHandler> routes_;
  std::vector<THttpRequest> requests_;
  std::shared_ptr<TestCertificateAuthority> authority_;
  std::string certificateHost_;
  std::vector<std::thread> workers_;
};

}  // namespace testsupport
