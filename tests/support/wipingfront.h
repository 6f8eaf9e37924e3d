#pragma once
// For tests that watch blocks as they are freed: those need the wiping allocator front, which the
// program and these tests link. A sanitizer build brings its own allocator and the front steps
// aside, so there such a test says it is skipped and why; in every other build a missing front is
// a failure.

#include "core/security/usanitizer.h"
#include "core/security/usecurity.h"

#include <gtest/gtest.h>

#define HUSHLEAF_REQUIRE_WIPING_FRONT()                                                            \
  do {                                                                                             \
    if (HUSHLEAF_SANITIZER_ALLOCATOR)                                                              \
      GTEST_SKIP() << "this sanitizer build brings its own allocator, so the wiping allocator "    \
                      "front that these tests watch is not in it; the normal build checks it";     \
    ASSERT_TRUE(WipingFreeLinked()) << "the wiping allocator front is not linked";                 \
  } while (false)
