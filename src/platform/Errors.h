#pragma once
// Errors that carry a message, the way every layer reports failure.
#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened or created.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
};

// A text could not be converted to the value it should hold.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A value lies outside the range its destination can hold.
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

// A read or write of an open file failed.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform
