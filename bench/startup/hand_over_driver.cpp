// Runs a command N times, one after the other, and reports the median and
// the spread of its time from exec to exit, and how many runs exited 0.
//   bench_hand_over_driver RUNS PROGRAM [ARG]...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {
double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARG]...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<double> ms;
    int succeeded = 0;
    // The command's own output is not the benchmark's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    for (int r = 0; r < runs; ++r) {
        pid_t pid;
        const double start = nowMs();
        if (posix_spawn(&pid, argv[2], &quiet, nullptr, argv + 2, environ) != 0) {
            std::perror("spawn");
            return 1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ms.push_back(nowMs() - start);
        succeeded += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::sort(ms.begin(), ms.end());
    std::printf("exec->exit median %6.1f ms   min %6.1f   max %6.1f   exit 0: %d of %d\n",
                ms[ms.size() / 2], ms.front(), ms.back(), succeeded, runs);
    return succeeded == runs ? 0 : 1;
}
