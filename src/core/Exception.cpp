#include "core/Exception.h"

// Out of line so that the return address is the raising function's code.
__attribute__((noinline)) Exception::Exception(const std::string& message)
    : std::runtime_error(message), raisedAt_(__builtin_return_address(0))
{
}
