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
