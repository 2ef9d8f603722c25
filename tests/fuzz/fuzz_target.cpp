// One libFuzzer program: QUORVAN_FUZZ_ENTRY names the entry of fuzz_entries.h it runs.
#include <cstdio>
#include <cstdlib>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failures = quorvan::fuzz::QUORVAN_FUZZ_ENTRY(data, size);
    if (!failures.empty()) {
        std::fprintf(stderr, "==quorvan fuzz check failed==\n%s", failures.c_str());
        std::fflush(stderr);
        std::abort();
    }
    return 0;
}
