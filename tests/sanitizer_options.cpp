// The sanitizers' settings of every test program, built in: the test discovery cannot hand a
// test more than one variable of its environment. Allocations keep their whole stack, so the
// leak suppressions can name the library entry points the program called.
#include "tests/harness/harness.h"

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:malloc_context_size=256"; }
extern "C" const char* __lsan_default_options() {
    return "suppressions=" TEST_SOURCE_DIR "/lsan.supp:print_suppressions=0";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
