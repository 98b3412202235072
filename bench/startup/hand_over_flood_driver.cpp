// Floods the running Quaverly's hand-over socket as a process of the same
// user can, and reports what it cost Quaverly: its peak RSS against its
// idle RSS, and how long its main thread kept a probe waiting. The probe
// hands over a message meant for another data folder every 2 ms and times
// the answer (a refusal, or "busy"), which only the main thread gives.
//   bench_hand_over_flood_driver SOCKET PID held N | unfinished N
// held: N connections that send nothing; unfinished: N messages that state
// 4 MiB and stop one byte short, each sent as far as Quaverly reads it.
// The flood lasts 3 s after its connections are made.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string socketPath;

int connectNow()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void putUint32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

// A whole message for a data folder no Quaverly runs for: always refused.
std::string probeMessage()
{
    std::string body(1, '\0');
    const std::string folder = "/nonexistent/quaverly-bench-probe";
    putUint32(body, std::uint32_t(folder.size()));
    body += folder;
    putUint32(body, 0);
    std::string message = "QVHAND02";
    putUint32(message, std::uint32_t(12 + body.size()));
    return message + body;
}

long kib(int pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == std::string(field) + ":") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

struct Probe {
    std::atomic<bool> stop{false};
    std::vector<double> ms;
    int unanswered = 0;
    int queueFull = 0;
};

void probe(Probe& p)
{
    const std::string message = probeMessage();
    while (!p.stop) {
        const auto start = Clock::now();
        const int fd = connectNow();
        if (fd < 0) {
            ++p.queueFull;
        } else {
            [[maybe_unused]] ssize_t n = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 10000) == 1)
                p.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            else
                ++p.unanswered;
            ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void report(const char* phase, Probe& p)
{
    std::sort(p.ms.begin(), p.ms.end());
    const auto at = [&](double q) { return p.ms.empty() ? 0.0 : p.ms[size_t(q * double(p.ms.size() - 1))]; };
    std::printf("%-8s probe answers %5zu  median %6.2f ms  p99 %6.2f ms  max %7.2f ms  "
                "unanswered %d  queue full %d\n",
                phase, p.ms.size(), at(0.5), at(0.99), p.ms.empty() ? 0.0 : p.ms.back(), p.unanswered,
                p.queueFull);
}

// Connections made within 3 s, retried while the listening queue is full.
std::vector<int> connectMany(int n)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> fds;
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (int(fds.size()) < n && Clock::now() < end) {
        const int fd = connectNow();
        if (fd >= 0)
            fds.push_back(fd);
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return fds;
}

// Sends each connection as much of its unfinished message as it takes,
// until the deadline.
long long feedUnfinished(const std::vector<int>& fds, Clock::time_point end)
{
    constexpr std::uint32_t LENGTH = 4u << 20;
    std::string head = "QVHAND02";
    putUint32(head, LENGTH);
    const std::string zeros(65536, '\0');
    std::vector<std::uint32_t> sent(fds.size(), 0);
    std::vector<bool> open(fds.size(), true);
    long long total = 0;
    while (Clock::now() < end) {
        std::vector<pollfd> waiting;
        std::vector<size_t> which;
        for (size_t i = 0; i < fds.size(); ++i)
            if (open[i] && sent[i] < LENGTH - 1) {
                waiting.push_back({fds[i], POLLOUT, 0});
                which.push_back(i);
            }
        if (waiting.empty())
            break;
        if (::poll(waiting.data(), waiting.size(), 100) <= 0)
            continue;
        for (size_t k = 0; k < waiting.size(); ++k) {
            if (!(waiting[k].revents & (POLLOUT | POLLERR | POLLHUP)))
                continue;
            const size_t i = which[k];
            const std::string& data = sent[i] < head.size() ? head : zeros;
            const size_t offset = sent[i] < head.size() ? sent[i] : 0;
            const size_t want = std::min<size_t>(data.size() - offset, LENGTH - 1 - sent[i]);
            const ssize_t n = ::send(fds[i], data.data() + offset, want, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent[i] += std::uint32_t(n);
                total += n;
            } else if (n < 0 && errno != EAGAIN) {
                open[i] = false;
            }
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SOCKET PID held|unfinished N\n", argv[0]);
        return 2;
    }
    socketPath = argv[1];
    const int pid = std::atoi(argv[2]);
    const std::string mode = argv[3];
    const int n = std::atoi(argv[4]);

    const long idle = kib(pid, "VmRSS");
    {
        std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
        clear << "5\n";  // the peak RSS from here on
    }
    Probe quiet;
    std::thread idleProbe(probe, std::ref(quiet));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    quiet.stop = true;
    idleProbe.join();
    report("idle", quiet);

    Probe flooded;
    std::thread floodProbe(probe, std::ref(flooded));
    const std::vector<int> fds = connectMany(n);
    const auto end = Clock::now() + std::chrono::seconds(3);
    long long bytes = 0;
    if (mode == "unfinished")
        bytes = feedUnfinished(fds, end);
    std::this_thread::sleep_until(end);
    flooded.stop = true;
    floodProbe.join();
    report(mode.c_str(), flooded);
    const long peak = kib(pid, "VmHWM");
    std::printf("connections made %zu of %d, bytes sent %lld; RSS idle %ld KiB, peak %ld KiB (%.2fx); "
                "Quaverly %s\n",
                fds.size(), n, bytes, idle, peak, idle > 0 ? double(peak) / double(idle) : 0.0,
                ::kill(pid, 0) == 0 ? "alive" : "GONE");
    for (int fd : fds)
        ::close(fd);
    return 0;
}
