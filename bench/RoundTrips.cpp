#include "RoundTrips.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>

namespace {

std::atomic<size_t> trips{0};
// Whether something was sent since data last arrived: the next data to
// arrive ends a trip. A message that gets no answer (closing a prepared
// statement) rides along with the next request.
std::atomic<bool> asked{false};

void sent()
{
    asked = true;
}

ssize_t received(ssize_t bytes)
{
    if (bytes > 0 && asked.exchange(false))
        ++trips;
    return bytes;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

size_t roundtrips::count()
{
    return trips;
}

extern "C" {

ssize_t send(int socket, const void* buffer, size_t length, int flags)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t, int)>("send");
    sent();
    return real(socket, buffer, length, flags);
}

ssize_t sendto(int socket, const void* buffer, size_t length, int flags, const struct sockaddr* to,
               socklen_t toLength)
{
    static const auto real =
        next<ssize_t (*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t)>("sendto");
    sent();
    return real(socket, buffer, length, flags, to, toLength);
}

ssize_t recv(int socket, void* buffer, size_t length, int flags)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, int)>("recv");
    return received(real(socket, buffer, length, flags));
}

ssize_t recvfrom(int socket, void* buffer, size_t length, int flags, struct sockaddr* from, socklen_t* fromLength)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, int, struct sockaddr*, socklen_t*)>("recvfrom");
    return received(real(socket, buffer, length, flags, from, fromLength));
}

} // extern "C"
