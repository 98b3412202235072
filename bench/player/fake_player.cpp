// A player for the benchmark: fake_player LOG MILLISECONDS TRACK. Appends
// "start NS" to LOG as it starts, plays for the given time (0: until it is
// stopped), appends "end NS" and ends. NS is the wall clock in nanoseconds.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
void note(const char* log, const char* what)
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::string line =
        std::string(what) + " " + std::to_string(ts.tv_sec * 1000000000LL + ts.tv_nsec) + "\n";
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ssize_t ignored = write(fd, line.data(), line.size());
        (void)ignored;
        close(fd);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    note(argv[1], "start");
    const long ms = std::atol(argv[2]);
    if (ms <= 0) {
        pause();
        return 0;
    }
    timespec length{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&length, &length) != 0) {
    }
    note(argv[1], "end");
    return 0;
}
