#ifndef QOR_STRINGS_TESTING_THREADCLOCK_H_
#define QOR_STRINGS_TESTING_THREADCLOCK_H_

#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace Qor::Testing {

// The CPU time that threads spend, on their own clocks, so that the other load of a busy
// machine falls outside what is measured.
class ThreadClock {
public:
    // The calling thread's CPU time, in seconds.
    static double now()
    {
        timespec clock{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &clock);
        return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) * 1e-9;
    }

    // The calling thread's CPU time that work takes, in seconds.
    template <typename Work>
    static double seconds_of(Work &&work)
    {
        const double start = now();
        work();
        return now() - start;
    }

    // The searches of a list, in its order, served to several threads through one shared
    // index, the threads released together: the CPU time of all of them, in seconds.
    static double shared_list_seconds(int threads, std::size_t searches,
                                      const std::function<void(std::size_t)> &search)
    {
        std::atomic<std::size_t> next{0};
        return all_threads_seconds(threads, [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < searches;)
                search(i);
        });
    }

    // Work run once by each of several threads at once, the threads released together: the
    // CPU time of all of them, in seconds.
    static double all_threads_seconds(int threads, const std::function<void()> &work)
    {
        std::vector<double> cpu_of(std::size_t(threads), 0.0);
        std::vector<std::thread> running;
        std::latch started(threads);
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&, t] {
                started.arrive_and_wait();
                cpu_of[std::size_t(t)] = seconds_of(work);
            });
        for (std::thread &thread : running)
            thread.join();
        double cpu = 0.0;
        for (double seconds : cpu_of)
            cpu += seconds;
        return cpu;
    }
};

} // namespace Qor::Testing

#endif
