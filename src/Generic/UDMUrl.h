#pragma once
// A download address as the download job needs it: HTTP GET, HTTP POST ("post|URL|data") or FTP
// (ftp://user:password@host:port/path).
#include <string>
#include <string_view>

namespace UDMUrl {

enum TUrlConnectType { uctUnknown = 0, uctHTTP = 1, uctFTP = 2 };
enum THtpOperationType { hotGet = 0, hotPost = 1 };

class TUrl {
 public:
  explicit TUrl(std::string_view aURL);

  const std::string& FullUrl() const { return FFullUrl; }
  // Parses the address. Parts that the new address does not set keep their old values.
  void SetFullUrl(std::string_view Value);

  TUrlConnectType ConnectType = uctUnknown;
  THtpOperationType HTTPOperation = hotGet;
  std::string HTTPResultUrl;
  std::string HTTPPostParams;
  std::string FTPHost;
  int FTPPort = 21;
  std::string FTPUserName = "anonymous";
  std::string FTPPassword;
  std::string FTPFilePath;
  std::string FTPOnlyFileName;

 private:
  void ParseFtp(std::string_view rest);
  std::string FFullUrl;
};

}  // namespace UDMUrl
