#pragma once

#include <cstddef>

// Counts this process's round trips to its servers: each send on a socket
// after data was received on one (or the first send) starts a round trip.
// The drivers' own socket calls are seen because this program defines send,
// sendto, recv and recvfrom itself, passing each on to the C library.
namespace roundtrips {

size_t count();

} // namespace roundtrips
