// A fuzzer with faults planted on purpose, built only to show that fuzz/run-all fails on each kind.
// PLANTED_FAULT picks the fault every input meets: "crash" dereferences null, "leak" loses memory,
// "overflow" overflows an int; unset, the fuzzer finds nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
volatile int* sink;
const std::string fault = std::getenv("PLANTED_FAULT") ? std::getenv("PLANTED_FAULT") : "";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t size) {
    if (fault == "crash") {
        sink = nullptr;
        return *sink;
    }
    if (fault == "leak") {
        auto* lost = static_cast<volatile char*>(std::malloc(64 + size));
        lost[0] = 1;
    }
    if (fault == "overflow") {
        int big = 0x7fffffff;
        big += static_cast<int>(size) + 1;
        return big == 0;
    }
    return 0;
}
