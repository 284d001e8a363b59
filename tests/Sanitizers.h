#pragma once

// SLOPEWISE_ASAN() is 1 in a build under AddressSanitizer, whose allocator
// ends the process on a failed allocation instead of throwing: tests that
// exhaust memory on purpose are skipped there. GCC and clang say it in
// different ways. The macro takes parentheses so that `#if SLOPEWISE_ASAN()`
// in a file that forgot this header fails to compile instead of reading 0.
#if defined(__SANITIZE_ADDRESS__)
#define SLOPEWISE_ASAN() 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLOPEWISE_ASAN() 1
#endif
#endif
#ifndef SLOPEWISE_ASAN
#define SLOPEWISE_ASAN() 0
#endif
