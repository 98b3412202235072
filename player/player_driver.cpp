#include "player/player_driver.h"

#include "platform/doscalls.h"
#include "player/mpg123_replies.h"
#include "player/mpv_replies.h"
#include "resources/texts.h"

#include <QJsonArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono;
using Clock = PlayClock;

// The longest line kept; a longer one is skipped to its end (mpg123's tag
// lines are the longest a player sends, far below this).
constexpr size_t LINE_LIMIT = 16 * 1024;
// More than this much output in one second is a flood.
constexpr size_t FLOOD_BYTES_PER_SECOND = 512 * 1024;
// Lines in a row that are no answer of the player's.
constexpr int GARBAGE_LIMIT = 8;
// The most waiting to go to a player that does not read.
constexpr size_t OUTPUT_LIMIT = 64 * 1024;
// How long a player has to come up (mpg123's banner) and to answer.
constexpr auto READY_BOUND = seconds(3);
constexpr auto ANSWER_BOUND = seconds(3);
// How often the position is asked for while the track plays; at once after
// a start, a seek or a pause. Between two answers the time runs on by the
// clock, which keeps time with the player's output to far better than the
// half second that counts, so a rare question costs the fewest wake-ups.
constexpr auto POSITION_POLL = seconds(15);
// A report differing from the clock's by less than this is not announced.
constexpr auto REPORT_TOLERANCE = milliseconds(150);

std::atomic<double> g_startVolume{1.0};

std::mutex& registryLock()
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}
// Never destroyed: a driver left at exit keeps its thread to the end.
std::map<ULONG, std::shared_ptr<PlayerDriver>>& registry()
{
    static auto& drivers = *new std::map<ULONG, std::shared_ptr<PlayerDriver>>;
    return drivers;
}

std::string fixed(double value, int digits)
{
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return std::string(text, written.ptr);
}

double secondsOf(Clock::duration d)
{
    return duration<double>(d).count();
}

Clock::duration durationOf(double secondsValue)
{
    return duration_cast<Clock::duration>(duration<double>(std::max(0.0, secondsValue)));
}

std::string text(const char* english)
{
    return localText(english);
}

}  // namespace

// The thread's own state: the protocol of one player, the buffers, the
// deadlines.
class PlayerDriver::Run {
public:
    explicit Run(PlayerDriver& driver) : d_(driver) {}

    void start()
    {
        const Clock::time_point now = Clock::now();
        readyBy_ = now + READY_BOUND;
        if (d_.kind_ == DriverKind::Mpg123) {
            // The path goes byte for byte; only a byte that would end or cut
            // the command is refused.
            if (!fitsOneMpg123Command(d_.fullPath_)) {
                fail(text(QT_TRANSLATE_NOOP("Quaverly", "the file's name cannot be given to the player")));
                return;
            }
            // The volume before the track, so it starts at it.
            send("SILENCE\n", false);
            send("VOLUME " + fixed(volume_ * 100.0, 1) + "\n", false);
            // Answered by the stream's facts, or by the end of a track that
            // has none, or by an error; a player silent after it has failed.
            send("LOAD " + d_.fullPath_ + "\n", true);
            loadAnswered_ = false;
            nextPoll_ = now + POSITION_POLL;
        } else {
            askPosition(now);
        }
    }

    // One pass after poll: read, act, send. False once the thread is done.
    bool step(bool readable)
    {
        const Clock::time_point now = Clock::now();
        if (readable && !readChannel(now))
            return false;
        if (failed_)
            return false;
        takeWishes(now);
        checkDeadlines(now);
        if (failed_)
            return false;
        if (!flush())
            return false;
        return true;
    }

    // Milliseconds until the next deadline; -1 for none.
    int timeout() const
    {
        std::optional<Clock::time_point> next;
        auto consider = [&](std::optional<Clock::time_point> t) {
            if (t && (!next || *t < *next))
                next = t;
        };
        if (!ready_)
            consider(readyBy_);
        if (unansweredSince_)
            consider(*unansweredSince_ + ANSWER_BOUND);
        if (ended_)
            consider(endedAt_ + ANSWER_BOUND);
        if (running())
            consider(nextPoll_);
        if (!next)
            return -1;
        const auto left = ceil<milliseconds>(*next - Clock::now()).count();
        return int(std::clamp<long long>(left, 0, 60000));
    }

    bool wantsToWrite() const { return !output_.empty(); }
    bool failed() const { return failed_; }
    bool played() const { return played_; }
    bool ready() const { return ready_; }
    const std::string& failure() const { return failure_; }

private:
    // ---- Channel ----------------------------------------------------------------

    bool readChannel(Clock::time_point now)
    {
        char chunk[8192];
        for (int rounds = 0; rounds < 8; ++rounds) {
            const ssize_t got = recv(d_.channel_, chunk, sizeof chunk, 0);
            if (got == 0)
                return false;  // the player's end
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            if (now - floodWindow_ >= seconds(1)) {
                floodWindow_ = now;
                floodBytes_ = 0;
            }
            floodBytes_ += size_t(got);
            if (floodBytes_ > FLOOD_BYTES_PER_SECOND) {
                fail(text(QT_TRANSLATE_NOOP("Quaverly", "the player floods its output")));
                return true;
            }
            take(std::string_view(chunk, size_t(got)), now);
            if (failed_)
                return true;
        }
        return true;
    }

    void take(std::string_view data, Clock::time_point now)
    {
        while (!data.empty()) {
            const size_t newline = data.find('\n');
            const std::string_view piece = data.substr(0, newline);
            if (!skipping_) {
                if (line_.size() + piece.size() > LINE_LIMIT) {
                    line_.clear();
                    skipping_ = true;
                    garbage();
                } else {
                    line_.append(piece);
                }
            }
            if (newline == std::string_view::npos)
                return;
            data.remove_prefix(newline + 1);
            if (!skipping_) {
                if (!line_.empty() && line_.back() == '\r')
                    line_.pop_back();
                onLine(line_, now);
            }
            line_.clear();
            skipping_ = false;
            if (failed_)
                return;
        }
    }

    bool flush()
    {
        while (!output_.empty()) {
            const ssize_t sent = sendNow(output_.data(), output_.size());
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            output_.erase(0, size_t(sent));
        }
        return true;
    }

    ssize_t sendNow(const char* data, size_t size)
    {
        return ::send(d_.channel_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    // Queues a command; one that wants an answer starts the answer's bound.
    void send(const std::string& command, bool answered)
    {
        if (output_.size() + command.size() > OUTPUT_LIMIT) {
            fail(text(QT_TRANSLATE_NOOP("Quaverly", "the player stopped answering")));
            return;
        }
        output_ += command;
        if (answered && !unansweredSince_)
            unansweredSince_ = Clock::now();
    }

    std::int64_t sendMpv(const QJsonArray& command)
    {
        const std::int64_t id = ++lastRequest_;
        send(mpvCommandLine(id, command), true);
        return id;
    }

    // ---- What the player says -----------------------------------------------------

    void answered()
    {
        unansweredSince_.reset();
        garbageRun_ = 0;
    }

    void garbage()
    {
        if (++garbageRun_ >= GARBAGE_LIMIT)
            fail(text(QT_TRANSLATE_NOOP("Quaverly", "the player's answers cannot be understood")));
    }

    void onLine(const std::string& line, Clock::time_point now)
    {
        if (d_.kind_ == DriverKind::Mpg123)
            onMpg123Line(line, now);
        else
            onMpvLine(line, now);
    }

    void onMpg123Line(const std::string& line, Clock::time_point now)
    {
        using Kind = Mpg123Reply::Kind;
        const Mpg123Reply reply = parseMpg123Line(line);
        if (reply.kind == Kind::Garbage) {
            garbage();
            return;
        }
        // Until the load is answered, no other line answers anything.
        if (loadAnswered_ || reply.kind == Kind::Stream || reply.kind == Kind::Error ||
            (reply.kind == Kind::State && reply.state == 0)) {
            loadAnswered_ = true;
            answered();
        } else {
            garbageRun_ = 0;
        }
        switch (reply.kind) {
        case Kind::Banner:
            ready_ = true;
            // It reads the load from now on.
            if (!loadAnswered_)
                unansweredSince_ = now;
            break;
        case Kind::Stream:
            streamSeen_ = true;
            sampleRate_ = reply.sampleRate;
            askPosition(now);
            break;
        case Kind::Sample:
            if (sampleRate_ > 0 && !ended_) {
                positionSeen_ = true;
                positionIs(durationOf(double(reply.samples) / double(sampleRate_)), now, false);
            }
            break;
        case Kind::Frame:
            if (!ended_) {
                positionSeen_ = true;
                positionIs(durationOf(reply.seconds), now, false);
            }
            break;
        case Kind::Jump: seekConfirmed(now); break;
        case Kind::State:
            if (reply.state == 1 || reply.state == 2) {
                pauseInFlight_ = false;
                pausedIs(reply.state == 1, now);
            } else if (reply.state == 0 && ready_) {
                trackEnded(streamSeen_ && positionSeen_,
                           lastError_.empty()
                               ? text(QT_TRANSLATE_NOOP("Quaverly", "not an MPEG audio file"))
                               : lastError_);
                // It stays alive idle after the track: it is told to go.
                send("QUIT\n", false);
            }
            break;
        case Kind::Error:
            // "No stream opened" answers a question asked while no track
            // was open (before its stream was found, after its end); it
            // says nothing of the track.
            if (!ended_ && reply.text.rfind("No stream opened", 0) != 0)
                lastError_ = withoutSourceLocation(reply.text);
            break;
        default: break;
        }
    }

    void onMpvLine(const std::string& line, Clock::time_point now)
    {
        using Kind = MpvMessage::Kind;
        const MpvMessage message = parseMpvLine(line);
        if (message.kind == Kind::Garbage) {
            garbage();
            return;
        }
        garbageRun_ = 0;
        ready_ = true;
        if (message.kind == Kind::Reply) {
            answered();
            if (message.requestId == positionRequest_) {
                positionRequest_ = 0;
                if (message.success && message.number && !ended_)
                    positionIs(durationOf(*message.number), now, false);
            } else if (message.requestId == pauseRequest_) {
                pauseRequest_ = 0;
                pauseInFlight_ = false;
                if (message.success)
                    pausedIs(pauseSent_, now);
            } else if (message.requestId == seekRequest_ && !message.success) {
                // A seek refused (a file that cannot seek): nothing moved.
                seekRequest_ = 0;
                seekInFlight_.reset();
            }
            return;
        }
        if (message.event == "seek") {
            seekConfirmed(now);
        } else if (message.event == "file-loaded") {
            // mpv refuses a seek until its file is loaded: a seek asked for
            // earlier (at the track's start) waits until now.
            streamSeen_ = true;
        } else if (message.event == "playback-restart") {
            askPosition(now);
        } else if (message.event == "end-file") {
            if (message.reason == "eof")
                trackEnded(true, {});
            else if (message.reason == "error")
                trackEnded(false, mpvErrorText(message.fileError));
        }
    }

    static std::string mpvErrorText(const std::string& fileError)
    {
        if (fileError == "unrecognized file format")
            return text(QT_TRANSLATE_NOOP("Quaverly", "not an MPEG audio file"));
        if (fileError == "loading failed")
            return text(QT_TRANSLATE_NOOP("Quaverly", "the file cannot be found"));
        if (fileError == "audio output initialization failed")
            return text(QT_TRANSLATE_NOOP("Quaverly", "no audio output could be opened"));
        return fileError;
    }

    void trackEnded(bool played, std::string failure)
    {
        if (ended_)
            return;
        ended_ = true;
        endedAt_ = Clock::now();
        nextPoll_.reset();
        played_ = played;
        if (!played)
            failure_ = std::move(failure);
    }

    // ---- Position, pause, seek, volume -------------------------------------------

    bool running() const { return ready_ && !ended_ && !pausedAck_; }

    // The position at a moment, from what the player said.
    void positionIs(Clock::duration position, Clock::time_point now, bool always)
    {
        bool announce = always || !known_;
        if (!announce) {
            const Clock::duration clock = base_ + (running() ? now - baseAt_ : Clock::duration{});
            announce = clock - position > REPORT_TOLERANCE || position - clock > REPORT_TOLERANCE;
        }
        known_ = true;
        base_ = position;
        baseAt_ = now;
        if (announce)
            publish();
    }

    Clock::duration positionNow(Clock::time_point now) const
    {
        return base_ + (running() ? now - baseAt_ : Clock::duration{});
    }

    // The player acknowledged a pause or its end.
    void pausedIs(bool paused, Clock::time_point now)
    {
        if (paused == pausedAck_)
            return;
        // The time stood or ran from the acknowledgement on; the answer to
        // the question asked now corrects it.
        base_ = positionNow(now);
        baseAt_ = now;
        pausedAck_ = paused;
        publish();
        askPosition(now);
    }

    void seekConfirmed(Clock::time_point now)
    {
        if (!seekInFlight_)
            return;
        const Clock::duration target = *seekInFlight_;
        seekInFlight_.reset();
        seekRequest_ = 0;
        ++seeks_;
        known_ = true;
        base_ = target;
        baseAt_ = now;
        publish();
        askPosition(now);
    }

    void askPosition(Clock::time_point now)
    {
        nextPoll_ = now + POSITION_POLL;
        if (ended_ || positionAsked())
            return;
        if (d_.kind_ == DriverKind::Mpg123) {
            if (ready_)
                send("SAMPLE\n", true);
        } else {
            positionRequest_ = sendMpv(QJsonArray{QStringLiteral("get_property"), QStringLiteral("time-pos")});
        }
    }

    bool positionAsked() const { return d_.kind_ == DriverKind::Mpv && positionRequest_ != 0; }

    void takeWishes(Clock::time_point now)
    {
        {
            std::lock_guard lock(d_.lock_);
            if (d_.endPlayer_ && !endSent_) {
                endSent_ = true;
                output_.clear();  // nothing else matters any more
                send(d_.kind_ == DriverKind::Mpg123 ? std::string("QUIT\n")
                                                    : mpvCommandLine(++lastRequest_, QJsonArray{QStringLiteral("quit")}),
                     false);
            }
        }
        if (endSent_)
            return;
        // Before the player is up, what is wanted waits; after the track's
        // end nothing more is sent.
        if (ended_ || !ready_)
            return;
        bool wantPaused;
        std::optional<Clock::duration> seek;
        std::optional<double> volume;
        {
            std::lock_guard lock(d_.lock_);
            wantPaused = d_.wantPaused_;
            // A seek waits while another is on its way or until the player
            // can take one.
            if (!seekInFlight_ && streamSeen_) {
                seek = d_.seekTarget_;
                d_.seekTarget_.reset();
            }
            volume = d_.volume_;
            d_.volume_.reset();
        }
        if (volume) {
            if (d_.kind_ == DriverKind::Mpg123)
                send("VOLUME " + fixed(*volume * 100.0, 1) + "\n", true);
            else
                sendMpv(QJsonArray{QStringLiteral("set_property"), QStringLiteral("volume"),
                                   mpvVolumeFor(*volume)});
        }
        // mpg123's PAUSE is a toggle: sent only when the acknowledged state
        // differs and no PAUSE is on its way.
        if (wantPaused != pausedAck_ && !pauseInFlight_ && (streamSeen_ || d_.kind_ == DriverKind::Mpv)) {
            pauseInFlight_ = true;
            pauseSent_ = wantPaused;
            if (d_.kind_ == DriverKind::Mpg123)
                send("PAUSE\n", true);
            else
                pauseRequest_ = sendMpv(QJsonArray{QStringLiteral("set_property"),
                                                   QStringLiteral("pause"), wantPaused});
        }
        if (seek) {
            seekInFlight_ = *seek;
            const std::string secondsText = fixed(secondsOf(*seek), 3);
            if (d_.kind_ == DriverKind::Mpg123)
                send("JUMP " + secondsText + "s\n", true);
            else
                seekRequest_ = sendMpv(QJsonArray{QStringLiteral("seek"), secondsOf(*seek),
                                                  QStringLiteral("absolute")});
        }
        if (nextPoll_ && now >= *nextPoll_) {
            if (running())
                askPosition(now);
            else
                nextPoll_ = now + POSITION_POLL;
        }
    }

    void checkDeadlines(Clock::time_point now)
    {
        if (!ready_ && now >= readyBy_) {
            fail(d_.kind_ == DriverKind::Mpg123
                     ? text(QT_TRANSLATE_NOOP("Quaverly", "no audio output could be opened"))
                     : text(QT_TRANSLATE_NOOP("Quaverly", "the player stopped answering")));
            return;
        }
        if (unansweredSince_ && now - *unansweredSince_ >= ANSWER_BOUND && ready_)
            fail(text(QT_TRANSLATE_NOOP("Quaverly", "the player stopped answering")));
        // A player that stays after its track's end is ended; how the track
        // went is told as it was.
        if (ended_ && now - endedAt_ >= ANSWER_BOUND)
            failed_ = true;
    }

    void publish()
    {
        bool announce = false;
        {
            std::lock_guard lock(d_.lock_);
            d_.report_ = DriverReport{known_, base_, baseAt_, pausedAck_, seeks_};
            announce = !d_.reportAnnounced_;
            d_.reportAnnounced_ = true;
        }
        if (announce && d_.onReport_)
            d_.onReport_();
    }

    void fail(std::string why)
    {
        if (failed_ || ended_)
            return;
        failed_ = true;
        failure_ = std::move(why);
    }

    PlayerDriver& d_;
    double volume_ = d_.startVolume_;
    std::string line_;
    bool skipping_ = false;
    std::string output_;
    Clock::time_point floodWindow_{};
    size_t floodBytes_ = 0;
    int garbageRun_ = 0;
    Clock::time_point readyBy_;
    std::optional<Clock::time_point> unansweredSince_;
    std::optional<Clock::time_point> nextPoll_;
    bool ready_ = false;
    bool streamSeen_ = false;  // mpg123 told the stream's facts; mpv loaded its file
    bool positionSeen_ = false;
    long sampleRate_ = 0;
    bool ended_ = false;
    bool endSent_ = false;
    bool loadAnswered_ = true;
    Clock::time_point endedAt_{};
    bool played_ = false;
    bool failed_ = false;
    std::string failure_;
    std::string lastError_;
    bool pausedAck_ = false;
    bool pauseInFlight_ = false;
    bool pauseSent_ = false;
    std::optional<Clock::duration> seekInFlight_;
    std::uint64_t seeks_ = 0;
    bool known_ = false;
    Clock::duration base_{};
    Clock::time_point baseAt_{};
    std::int64_t lastRequest_ = 0;
    std::int64_t positionRequest_ = 0;
    std::int64_t pauseRequest_ = 0;
    std::int64_t seekRequest_ = 0;
};

PlayerDriver::PlayerDriver(DriverKind kind, int channel, ULONG session, std::string fullPath,
                           double volume, std::function<void()> onReport)
    : kind_(kind), channel_(channel), session_(session), fullPath_(std::move(fullPath)),
      onReport_(std::move(onReport))
{
    startVolume_ = std::clamp(volume, 0.0, 1.0);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { loop(); });
}

PlayerDriver::~PlayerDriver()
{
    {
        std::lock_guard lock(lock_);
        quit_ = true;
    }
    if (wake_ >= 0)
        eventfd_write(wake_, 1);
    if (thread_.joinable())
        thread_.join();
    if (wake_ >= 0)
        close(wake_);
    close(channel_);
}

void PlayerDriver::loop()
{
    Run run(*this);
    run.start();
    bool going = !run.failed();
    while (going) {
        pollfd fds[2] = {{channel_, short(POLLIN | (run.wantsToWrite() ? POLLOUT : 0)), 0},
                         {wake_, POLLIN, 0}};
        const int rc = poll(fds, 2, run.timeout());
        if (rc < 0 && errno != EINTR)
            break;
        if (fds[1].revents) {
            eventfd_t ignored;
            eventfd_read(wake_, &ignored);
            std::lock_guard lock(lock_);
            if (quit_)
                break;
        }
        going = run.step(fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    }
    // A player that failed is ended; its session's end follows.
    if (run.failed())
        DosStopSession(STOP_SESSION_SPECIFIED, session_);
    std::lock_guard lock(lock_);
    outcome_ = DriverOutcome{true, run.played(), run.ready(), run.failure()};
    ended_.notify_all();
}

void PlayerDriver::setPaused(bool paused)
{
    {
        std::lock_guard lock(lock_);
        wantPaused_ = paused;
    }
    eventfd_write(wake_, 1);
}

void PlayerDriver::endPlayer()
{
    {
        std::lock_guard lock(lock_);
        endPlayer_ = true;
    }
    eventfd_write(wake_, 1);
}

void PlayerDriver::seekTo(PlayClock::duration position)
{
    {
        std::lock_guard lock(lock_);
        seekTarget_ = std::max(position, PlayClock::duration::zero());
    }
    eventfd_write(wake_, 1);
}

void PlayerDriver::setVolume(double linear)
{
    {
        std::lock_guard lock(lock_);
        volume_ = std::clamp(linear, 0.0, 1.0);
    }
    eventfd_write(wake_, 1);
}

DriverReport PlayerDriver::report()
{
    std::lock_guard lock(lock_);
    reportAnnounced_ = false;
    return report_;
}

DriverOutcome PlayerDriver::outcome(std::chrono::milliseconds bound)
{
    std::unique_lock lock(lock_);
    ended_.wait_for(lock, bound, [this] { return outcome_.finished; });
    return outcome_;
}

std::optional<std::string> drivenFailureText(DriverKind kind, const DriverOutcome& outcome,
                                             USHORT exitStatus, const std::string& errorLine)
{
    if (!outcome.failure.empty())
        return outcome.failure;
    if (outcome.played)
        return std::nullopt;
    if (kind == DriverKind::Mpg123 && !outcome.ready) {
        // Before its banner: 255 when no output could be opened, 1 when the
        // parameters were refused (its error line tells which).
        if (exitStatus == 255)
            return text(QT_TRANSLATE_NOOP("Quaverly", "no audio output could be opened"));
    }
    if (!errorLine.empty())
        return withoutSourceLocation(errorLine);
    if (exitStatus != 0)
        return std::string();  // the exit status tells it
    return text(QT_TRANSLATE_NOOP("Quaverly", "the player ended before the end of the track"));
}

void keepDriver(ULONG session, std::shared_ptr<PlayerDriver> driver)
{
    std::lock_guard lock(registryLock());
    registry()[session] = std::move(driver);
}

std::shared_ptr<PlayerDriver> driverOf(ULONG session)
{
    std::lock_guard lock(registryLock());
    auto it = registry().find(session);
    return it == registry().end() ? nullptr : it->second;
}

void forgetDriver(ULONG session)
{
    std::shared_ptr<PlayerDriver> last;
    {
        std::lock_guard lock(registryLock());
        auto it = registry().find(session);
        if (it == registry().end())
            return;
        last = std::move(it->second);
        registry().erase(it);
    }
    // Ended outside the lock: its thread may take a moment.
}

void forgetAllDrivers()
{
    std::map<ULONG, std::shared_ptr<PlayerDriver>> last;
    {
        std::lock_guard lock(registryLock());
        last.swap(registry());
    }
}

void setStartVolume(double linear)
{
    g_startVolume = std::clamp(linear, 0.0, 1.0);
}

double startVolume()
{
    return g_startVolume;
}
