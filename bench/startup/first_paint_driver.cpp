// Runs programs N times each, interleaved (one run of each in turn), and
// times each run from exec to the first paint of its dialog as the X server
// sees it: the driver is an X client of its own that hears of every new
// top-level window (SubstructureNotify on the root), watches each with a
// Damage object, and takes the first damage to the first mapped top-level
// window that is not override-redirect as the first paint. The map of that
// window is timed too, and each run's peak RSS. A program ends itself once
// its dialog is on screen (shown_probe.h); a run whose dialog was never
// painted is an error. Events are timed when the driver reads them: a
// driver kept off the processor meanwhile reads the map and the paint
// together (a map-to-paint near 0 ms) and times both late, on any program
// alike, which the medians ride out.
//
// Reports for each program the median exec->map, exec->first paint and
// map->first paint with quartiles and min-max, and the median peak RSS;
// then each program against every one named before it (the first is the
// floor): the ratio of the medians, and the spread of the ratios run by run
// (each run against the other's run of the same round).
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <poll.h>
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
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

struct Spread {
    double min, q1, median, q3, max;
};

Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const auto at = [&](double f) { return v[size_t(f * double(v.size() - 1) + 0.5)]; };
    return {v.front(), at(0.25), at(0.5), at(0.75), v.back()};
}

struct Run {
    double mapMs = -1;
    double paintMs = -1;
    long rssKb = 0;
};

// One X connection for all runs: the watched windows' Damage objects live
// as long as their windows, which end with their program.
class PaintWatch {
public:
    bool open()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "cannot connect to the X server\n");
            return false;
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            std::fprintf(stderr, "the X server has no DAMAGE extension\n");
            return false;
        }
        damageEvent_ = damage->first_event;
        std::free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        sync();
        return true;
    }

    int fd() const { return xcb_get_file_descriptor(connection_); }

    void startRun(long long start)
    {
        start_ = start;
        dialog_ = 0;
        run_ = Run{};
    }

    // Handles every event that has arrived, timed at its arrival.
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event, now());
            std::free(event);
        }
    }

    // Every event the server made before this call has arrived after it.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    Run run() const { return run_; }

private:
    void handle(xcb_generic_event_t* event, long long at)
    {
        const double ms = double(at - start_) / 1e6;
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            // Watched from its creation, so its first drawing is seen.
            auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent != root_)
                break;
            const xcb_damage_damage_t damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection_);
            break;
        }
        case XCB_MAP_NOTIFY: {
            auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (dialog_ == 0 && !mapped->override_redirect && mapped->event == root_) {
                dialog_ = mapped->window;
                run_.mapMs = ms;
            }
            break;
        }
        case 0:
            // Errors: a Damage object on an input-only window (one the
            // toolkit keeps for itself) is refused, and not needed.
            break;
        default:
            if ((event->response_type & 0x7f) == damageEvent_ + XCB_DAMAGE_NOTIFY) {
                auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (damaged->drawable == dialog_ && run_.paintMs < 0)
                    run_.paintMs = ms;
            }
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    long long start_ = 0;
    xcb_window_t dialog_ = 0;
    Run run_;
};

// Starts the program with its standard output on a pipe, handles X events
// until the program has closed its output and ended, and returns the run.
bool runOnce(PaintWatch& watch, char* program, Run& result)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* args[] = {program, nullptr};
    pid_t pid;
    const long long start = now();
    watch.startRun(start);
    if (posix_spawn(&pid, program, &actions, nullptr, args, environ) != 0) {
        std::perror("spawn");
        return false;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    for (bool open = true; open;) {
        pollfd fds[] = {{watch.fd(), POLLIN, 0}, {out[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        watch.drain();
        if (fds[1].revents) {
            char buffer[256];
            open = read(out[0], buffer, sizeof buffer) > 0;
        }
    }
    close(out[0]);
    int status;
    rusage usage;
    wait4(pid, &status, 0, &usage);
    // Its last requests are processed and their events here.
    watch.sync();
    watch.drain();
    result = watch.run();
    result.rssKb = usage.ru_maxrss;
    if (result.mapMs < 0 || result.paintMs < 0) {
        std::fprintf(stderr, "%s: no %s seen\n", program, result.mapMs < 0 ? "map" : "paint of its dialog");
        return false;
    }
    return true;
}

void printSpread(const char* what, const Spread& s, const char* unit)
{
    std::printf("  %-22s median %7.2f%s  quartiles %7.2f-%-7.2f  min-max %7.2f-%.2f\n", what, s.median, unit, s.q1,
                s.q3, s.min, s.max);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS FLOOR PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int programs = argc - 2;
    PaintWatch watch;
    if (runs < 1 || !watch.open())
        return 2;
    std::vector<std::vector<Run>> results(static_cast<size_t>(programs));
    for (int r = 0; r < runs; ++r) {
        for (int p = 0; p < programs; ++p) {
            Run run;
            if (!runOnce(watch, argv[p + 2], run))
                return 1;
            results[size_t(p)].push_back(run);
        }
    }
    const auto column = [&](int p, auto field) {
        std::vector<double> v;
        for (const Run& run : results[size_t(p)])
            v.push_back(field(run));
        return v;
    };
    const auto paint = [](const Run& r) { return r.paintMs; };
    const auto rss = [](const Run& r) { return double(r.rssKb) / 1024.0; };
    // Programs are named by their place in the list, as one program can run
    // from two builds.
    for (int p = 0; p < programs; ++p) {
        std::printf("#%d %s (%d runs)\n", p + 1, argv[p + 2], runs);
        printSpread("exec->map", spreadOf(column(p, [](const Run& r) { return r.mapMs; })), " ms");
        printSpread("exec->first paint", spreadOf(column(p, paint)), " ms");
        printSpread("map->first paint", spreadOf(column(p, [](const Run& r) { return r.paintMs - r.mapMs; })),
                    " ms");
        printSpread("peak RSS", spreadOf(column(p, rss)), " MiB");
    }
    // Each program against every one before it, the first being the floor.
    for (int p = 1; p < programs; ++p) {
        for (int q = 0; q < p; ++q) {
            std::vector<double> paintRatio, rssRatio;
            for (int r = 0; r < runs; ++r) {
                paintRatio.push_back(results[size_t(p)][size_t(r)].paintMs / results[size_t(q)][size_t(r)].paintMs);
                rssRatio.push_back(double(results[size_t(p)][size_t(r)].rssKb) /
                                   double(results[size_t(q)][size_t(r)].rssKb));
            }
            const Spread paints = spreadOf(paintRatio);
            const Spread memory = spreadOf(rssRatio);
            std::printf("#%d to #%d: exec->first paint %.3fx (of the medians); run by run median %.3fx, "
                        "quartiles %.3fx-%.3fx, min-max %.3fx-%.3fx; peak RSS %.3fx (of the medians), "
                        "run by run %.3fx-%.3fx\n",
                        p + 1, q + 1, spreadOf(column(p, paint)).median / spreadOf(column(q, paint)).median,
                        paints.median, paints.q1, paints.q3, paints.min, paints.max,
                        spreadOf(column(p, rss)).median / spreadOf(column(q, rss)).median, memory.min, memory.max);
        }
    }
    return 0;
}
