// A fuzzer with faults planted on purpose, built only to show that fuzz/run-all fails on each kind:
// an input starting with "crash" dereferences null, "leak" loses memory, "overflow" overflows an int.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
volatile int* sink;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("crash")) {
        sink = nullptr;
        return *sink;
    }
    if (input.starts_with("leak")) {
        sink = static_cast<int*>(std::malloc(64));
        sink = nullptr;
    }
    if (input.starts_with("overflow")) {
        int big = 0x7fffffff;
        big += static_cast<int>(size);
        return big == 0;
    }
    return 0;
}
