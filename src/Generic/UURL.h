#pragma once
// A URI split into scheme, user, password, host, port, path, document, parameters and fragment.
#include <string>
#include <string_view>
#include <vector>

namespace UURL {

class TURL {
 public:
  explicit TURL(std::string_view AURI = {});

  const std::string& URI() const { return FURI; }
  // Splits the URI; every "\" is read as "/".
  void SetURI(std::string_view Value);

  std::string Protocol;
  std::string Username;
  std::string Password;
  std::string Host;
  std::string Port;
  std::string Path;
  std::string Document;
  std::vector<std::string> Params;  // the query split at "&"
  std::string Bookmark;

 private:
  void Clear();
  std::string FURI;
};

}  // namespace UURL
