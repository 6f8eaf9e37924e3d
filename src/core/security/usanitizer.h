#pragma once
// Whether a sanitizer replaces the allocator in this build (AddressSanitizer or MemorySanitizer,
// under GCC or clang). Such a build brings its own malloc and free, so the wiping allocator front
// (uwipingfree.cpp) steps aside there.

#if defined(__SANITIZE_ADDRESS__)
#define HUSHLEAF_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define HUSHLEAF_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef HUSHLEAF_SANITIZER_ALLOCATOR
#define HUSHLEAF_SANITIZER_ALLOCATOR 0
#endif
