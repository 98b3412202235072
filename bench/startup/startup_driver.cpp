// Runs programs N times each, interleaved (one run of each in turn, so a
// machine that slows down or speeds up meanwhile touches all alike), and
// reports each one's median time from exec to its first dialog on screen
// and median peak resident set size, and both as a ratio to the first
// program's (the floor); then each program's ratios to every program named
// before it, so one run holds a program against more than one floor.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
long long now()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int programs = argc - 2;
    std::vector<std::vector<double>> ms(static_cast<std::size_t>(programs));
    std::vector<std::vector<long>> rssKb(static_cast<std::size_t>(programs));
    for (int r = 0; r < runs; ++r) {
        for (int p = 0; p < programs; ++p) {
            int out[2];
            if (pipe(out) != 0)
                return 1;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            posix_spawn_file_actions_addclose(&actions, out[0]);
            char* program = argv[p + 2];
            char* args[] = {program, nullptr};
            pid_t pid;
            const long long start = now();
            if (posix_spawn(&pid, program, &actions, nullptr, args, environ) != 0) {
                std::perror("spawn");
                return 1;
            }
            posix_spawn_file_actions_destroy(&actions);
            close(out[1]);
            std::string text;
            char buffer[256];
            for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
                text.append(buffer, size_t(n));
            close(out[0]);
            int status;
            rusage usage;
            wait4(pid, &status, 0, &usage);
            long long shown = 0;
            if (std::sscanf(text.c_str(), "shown %lld", &shown) != 1) {
                std::fprintf(stderr, "%s did not report its dialog\n", program);
                return 1;
            }
            ms[size_t(p)].push_back(double(shown - start) / 1e6);
            rssKb[size_t(p)].push_back(usage.ru_maxrss);
        }
    }
    const double floorMs = median(ms[0]);
    const double floorRss = double(median(rssKb[0]));
    for (int p = 0; p < programs; ++p) {
        const double m = median(ms[size_t(p)]);
        const double rss = double(median(rssKb[size_t(p)]));
        std::printf("%-28s exec->shown median %7.1f ms (%.2fx)   peak RSS median %6.1f MiB (%.2fx)   %d runs\n",
                    basename(argv[p + 2]), m, m / floorMs, rss / 1024.0, rss / floorRss, runs);
    }
    for (int p = 2; p < programs; ++p) {
        for (int q = 1; q < p; ++q) {
            const double m = median(ms[size_t(p)]) / median(ms[size_t(q)]);
            const double rss = double(median(rssKb[size_t(p)])) / double(median(rssKb[size_t(q)]));
            std::printf("%-28s to %-28s exec->shown %.3fx   peak RSS %.3fx\n", basename(argv[p + 2]),
                        basename(argv[q + 2]), m, rss);
        }
    }
    return 0;
}
