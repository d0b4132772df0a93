// An hour of game time with the plugin loaded: the host's memory must stay flat once it has settled.
#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "validator/Sanitizer.h"
#ifdef VALIDATOR_ADDRESS_SANITIZER
// The sanitizer runtime's own count (GCC ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "validator/Breadcrumb.h"
#include "validator/Sandbox.h"

namespace travenor::validator {
namespace {

constexpr long kTicksPerMinute = 120L * 60;
constexpr long kHalfHour = 30 * kTicksPerMinute;
// What the heap may still grow by in the second half hour: bounded records (the console's history
// among them) may still be filling, but a record kept without bound grows by tens of megabytes.
constexpr std::size_t kToleratedBytes = 2u << 20;

// Bytes the process holds on its heap. The resident size is no measure: the allocator keeps freed
// pages, and AddressSanitizer keeps freed blocks in quarantine.
std::size_t HeapInUse() {
#ifdef VALIDATOR_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
    // The C runtime's heap, block by block: Windows keeps no running total.
    _HEAPINFO entry{};
    std::size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += entry._size;
    return used;
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::string Megabytes(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

void PlayHalfHour(Sandbox& box, const char* which) {
    for (long tick = 0; tick < kHalfHour; ++tick) {
        if (tick % kTicksPerMinute == 0)
            Step("minute " + std::to_string(tick / kTicksPerMinute + 1) + " of the " + which + " half hour of a 4v4");
        box.game().tick();
    }
}

Outcome FlatMemory(const RunContext& context) {
    Sandbox box(context);
    if (!box.loadBesideCompanion(context.plugin)) return Fail("load failed: " + box.lastLine());
    sim::MatchOptions options;
    options.carsPerTeam = 4;
    box.game().startMatch(options);
    if (!box.host().execute("frames 120")) return Fail("the host would not draw frames: " + box.lastLine());
    PlayHalfHour(box, "first");
    const std::size_t settled = HeapInUse();
    PlayHalfHour(box, "second");
    const std::size_t end = HeapInUse();
    if (end > settled + kToleratedBytes)
        return Fail("its host's heap grew from " + Megabytes(settled) + " to " + Megabytes(end) +
                    " in the second half hour of a 4v4 match: something it does is kept without bound");
    const sim::Observations& seen = box.game().observed;
    return Pass("an hour of a 4v4 match left its host's heap flat (" + Megabytes(settled) + " after half an hour, " +
                Megabytes(end) + " after the hour; " + std::to_string(seen.issued.total()) +
                " console lines queued, " + std::to_string(seen.registrations.total()) + " registrations)");
}
const TestDeclaration kFlatMemory{{"flat-memory", 1,
                                 "an hour of game time in a 4v4 with frames drawn: the host's heap in use may not grow more than 2 MiB in the second half hour",
                                 &FlatMemory, 120, 0, 100}};

}  // namespace

}  // namespace travenor::validator
