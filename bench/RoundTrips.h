#pragma once

#include <cstddef>

// Counts this process's round trips to its servers: data received on a
// socket after something was sent on one ends a round trip.
// The drivers' own socket calls are seen because this program defines send,
// sendto, recv and recvfrom itself, passing each on to the C library.
namespace roundtrips {

size_t count();

} // namespace roundtrips
