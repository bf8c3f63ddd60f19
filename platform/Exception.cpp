#include "platform/Exception.h"

#include <utility>

Exception::Exception(std::string message) : FMessage(std::move(message)) {}

// Defined here so that the vtable and type information live in this library only.
Exception::~Exception() = default;

const char* Exception::what() const noexcept { return FMessage.c_str(); }
