#pragma once
// Errors of reading and writing whole files.

#include "platform/Exception.h"

// A failed input/output operation; ErrorCode is the system's error number.
class EInOutError : public Exception {
public:
  EInOutError(std::string message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

class EStreamError : public Exception {
public:
  using Exception::Exception;
};

// A file could not be opened for reading.
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A file could not be created or written.
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
