// Whether this build runs under AddressSanitizer, which keeps its own account of memory and reserves
// more address space than any sensible limit.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VALIDATOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VALIDATOR_ADDRESS_SANITIZER 1
#endif
#endif

namespace travenor::validator {

// How many times longer a test runs in a sanitized (debug) build than in an optimized one; its time
// limits grow by as much, and its timings say nothing of the plugin's cost.
#ifdef VALIDATOR_ADDRESS_SANITIZER
inline constexpr int kBuildSlowness = 5;
#else
inline constexpr int kBuildSlowness = 1;
#endif

}  // namespace travenor::validator
