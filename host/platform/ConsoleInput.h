// Console lines from a file descriptor, the same way on every platform: whether a person types
// them, a bounded wait for the next bytes (the paced game runs on meanwhile), and the read itself.
#pragma once
#include <chrono>
#include <cstddef>

namespace travenor::host {

bool IsTerminal(int fd);
// True when bytes or the input's end are there to read, false when the wait ran out first.
bool WaitForInput(int fd, std::chrono::milliseconds timeout);
// The bytes read, 0 at the input's end, negative on an error (errno says which).
long ReadInput(int fd, char* buffer, std::size_t size);

}  // namespace travenor::host
