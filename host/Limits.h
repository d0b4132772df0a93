// Every bound the host puts on what a console line, a script, a plugin or a peer can make it do, in one
// place: no input may make the host allocate without bound or spin forever. The README lists them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace travenor::host::limits {

// ---- Console lines and scripts.

// ---- The simulated match.

// ---- The online link.

}  // namespace travenor::host::limits
