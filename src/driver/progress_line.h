#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// One self-updating status line on the terminal while an iteration command
// runs: "ITERATE: iteration i of n (p%), r it/s, h:mm:ss left".
//
// It is drawn only when the error stream's file descriptor is a terminal and
// is written to that descriptor directly, never through std::cerr (which the
// run sends into "log.txt"), so logs, standard output and statistics files
// never see it. It is redrawn a few times per second at most and erased when
// the command ends (the destructor, also when a script line stops the run).
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // label names the command; total is its iteration count. Draws on fd 2
    // when fd 2 is a terminal and `shown`, otherwise does nothing at all.
    ProgressLine(const char* label, uint64_t total, bool shown = true);
    // Draws on `fd` whatever it is (tests); `interval` is the least time
    // between two redraws.
    ProgressLine(const char* label, uint64_t total, int fd, Clock::duration interval);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `done` iterations are finished; redraws when the interval has passed.
    void advance(uint64_t done) {
        if (fd_ < 0) return;
        done_ = done;
        const Clock::time_point now = Clock::now();
        if (now >= nextDraw_) draw(now);
    }

    // Erases the line, for example before the console prints something else;
    // the next advance draws it again.
    void hide();

    bool active() const { return fd_ >= 0; }

    // The text of the line (without terminal controls) into `out`, cut to
    // `capacity` - 1 characters; returns its length. secondsLeft < 0 means
    // not known yet.
    static std::size_t format(char* out, std::size_t capacity, const char* label, uint64_t done, uint64_t total,
                              double perSecond, double secondsLeft);

private:
    void draw(Clock::time_point now);
    void writeAll(const char* text, std::size_t length) const;

    const char* label_;
    uint64_t total_;
    uint64_t done_ = 0;
    int fd_ = -1;
    std::size_t width_ = 79;
    Clock::duration interval_;
    Clock::time_point start_;
    Clock::time_point nextDraw_;
    bool shown_ = false;
};
