/*
 * Checks that one thread can lock a Mutex twice through nested AutoMutex scopes, and that four
 * threads adding 20000 each to a plain long under the lock reach exactly 80000.
 */
#include "foundation/AutoMutex.h"
#include "foundation/Mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Mutex, RecursiveAndExclusive) {
    Mutex m;
    {
        AutoMutex outer(m);
        AutoMutex inner(m); // the same thread may lock again
    }
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                AutoMutex lock(m);
                ++counter;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}
