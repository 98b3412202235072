// Runs a program N times and reports the median time from exec to its first
// dialog on screen, and the median peak resident set size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string>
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
    for (int p = 2; p < argc; ++p) {
        std::vector<double> ms;
        std::vector<long> rssKb;
        for (int r = 0; r < runs; ++r) {
            int out[2];
            if (pipe(out) != 0)
                return 1;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            posix_spawn_file_actions_addclose(&actions, out[0]);
            char* args[] = {argv[p], nullptr};
            pid_t pid;
            const long long start = now();
            if (posix_spawn(&pid, argv[p], &actions, nullptr, args, environ) != 0) {
                std::perror("spawn");
                return 1;
            }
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
                std::fprintf(stderr, "%s did not report its dialog\n", argv[p]);
                return 1;
            }
            ms.push_back(double(shown - start) / 1e6);
            rssKb.push_back(usage.ru_maxrss);
        }
        std::printf("%-40s exec->shown median %7.1f ms   peak RSS median %7.1f MiB   (%d runs)\n",
                    argv[p], median(ms), double(median(rssKb)) / 1024.0, runs);
    }
    return 0;
}
