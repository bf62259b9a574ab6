// The work a benchmark counts per item, for the instruction mode of
// tools/bench.sh: valgrind collects only inside measuredCall, and the program
// prints how many items those calls did, so instructions per item compare
// across machines however loaded they are.
#pragma once

#include <cstdio>
#include <type_traits>

namespace vxbench {

struct MeasuredItems {
    long long items = 0;
    ~MeasuredItems() {
        if (items > 0)
            std::fprintf(stderr, "measured items: %lld\n", items);
    }
};
inline MeasuredItems measuredItems;

__attribute__((noinline)) inline void measuredCall(void (*work)(void*), void* arg) {
    work(arg);
    __asm__ volatile("" ::: "memory");
}

// Runs f as counted work of items items.
template <class F> void measure(long long items, F&& f) {
    measuredItems.items += items;
    typedef std::remove_reference_t<F> Work;
    measuredCall([](void* p) { (*static_cast<Work*>(p))(); }, &f);
}

} // namespace vxbench
