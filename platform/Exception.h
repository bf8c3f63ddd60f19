#pragma once
// The one exception base class of the program and its plug-in libraries.
// It lives in the shared platform library so that its type information exists
// once per process: an exception thrown in a plug-in library is caught by the
// program as an Exception.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::string message);
  ~Exception() override;

  const char* what() const noexcept override;
  const std::string& Message() const noexcept { return FMessage; }

private:
  std::string FMessage;
};
