#include "core/Exception.h"

// Out of line so that the return address is the raising function's code.
__attribute__((noinline)) Exception::Exception(const std::string& message)
    : Exception(message, __builtin_return_address(0))
{
}

Exception::Exception(const std::string& message, const void* raisedAt)
    : std::runtime_error(message), raisedAt_(raisedAt)
{
}

__attribute__((noinline)) EAbort::EAbort() : Exception("Operation aborted", __builtin_return_address(0)) {}
