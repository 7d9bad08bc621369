/*
 * Turns iteration counts into one status line rewritten in place on a file descriptor.
 * Construction settles the descriptor, the width and the start time; advance in the header calls
 * draw once a redraw is due, draw puts the text from format behind the erase sequence, and
 * writeAll sends both in one buffer. A descriptor of -1 makes the object inert, and hide, also run
 * by the destructor, takes away a line still showing.
 */
#include "driver/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

constexpr char kErase[] = "\r\033[K";
constexpr std::chrono::milliseconds kDefaultInterval{250};

// Columns of the terminal on fd, or 80 when it does not say.
std::size_t terminalWidth(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

} // namespace

ProgressLine::ProgressLine(const char* label, uint64_t total, bool shown)
    : ProgressLine(label, total, shown && ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1, kDefaultInterval) {}

// A total of 0 stores -1 as the descriptor, so a command without iterations draws nothing.
ProgressLine::ProgressLine(const char* label, uint64_t total, int fd, Clock::duration interval)
    : label_(label), total_(total), fd_(total == 0 ? -1 : fd), interval_(interval) {
    if (fd_ < 0) return;
    // Keep the line one column short of the terminal's width: a line that
    // fills the last column would wrap and the carriage return could no
    // longer erase it.
    const std::size_t columns = ::isatty(fd_) ? terminalWidth(fd_) : 80;
    // An 80-column terminal gives 79; a one-column terminal keeps 1, so the width never reaches 0.
    width_ = columns > 1 ? columns - 1 : 1;
    start_ = Clock::now();
    nextDraw_ = start_ + interval_;
}

ProgressLine::~ProgressLine() { hide(); }

void ProgressLine::hide() {
    if (fd_ < 0 || !shown_) return;
    writeAll(kErase, sizeof kErase - 1);
    shown_ = false;
    // The clock's epoch counts as already due, so the next advance redraws without waiting out the
    // interval.
    nextDraw_ = Clock::time_point{};
}

std::size_t ProgressLine::format(char* out, std::size_t capacity, const char* label, uint64_t done, uint64_t total,
                                 double perSecond, double secondsLeft) {
    if (capacity == 0) return 0;
    const double percent = total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total);
    char left[32];
    // The limit is 99999:59:59 in seconds, which keeps the hours to five digits; 3725.4 seconds
    // gives 1:02:05.
    if (secondsLeft < 0 || !std::isfinite(secondsLeft) || secondsLeft > 359999999.0) {
        std::snprintf(left, sizeof left, "--:--:--");
    } else {
        const auto seconds = static_cast<unsigned long long>(std::llround(secondsLeft));
        std::snprintf(left, sizeof left, "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    const int written = std::snprintf(out, capacity, "%s: iteration %llu of %llu (%.1f%%), %.3g it/s, %s left",
                                      label, static_cast<unsigned long long>(done),
                                      static_cast<unsigned long long>(total), percent, perSecond, left);
    if (written < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length the full text would have had, so a cut line must report capacity
    // - 1 instead.
    return static_cast<std::size_t>(written) < capacity ? static_cast<std::size_t>(written) : capacity - 1;
}

void ProgressLine::draw(Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double perSecond = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0.0;
    // The rate is the average since construction: 50 of 200 done after 10 s is 5 it/s, leaving 150
    // / 5 = 30 s. A rate of 0 passes -1, shown as dashes.
    const double secondsLeft = perSecond > 0 ? static_cast<double>(total_ - done_) / perSecond : -1.0;
    char text[sizeof kErase + 160];
    std::size_t capacity = sizeof text - (sizeof kErase - 1);
    // The extra one is for the terminating NUL, so at most width_ characters reach the terminal.
    if (capacity > width_ + 1) capacity = width_ + 1;
    for (std::size_t k = 0; k + 1 < sizeof kErase; ++k) text[k] = kErase[k];
    const std::size_t length =
        format(text + sizeof kErase - 1, capacity, label_, done_, total_, perSecond, secondsLeft);
    // Whatever the program printed on the console goes out before the line.
    std::cout.flush();
    std::fflush(stdout);
    writeAll(text, sizeof kErase - 1 + length);
    shown_ = true;
    nextDraw_ = now + interval_;
}

void ProgressLine::writeAll(const char* text, std::size_t length) const {
    while (length > 0) {
        const ssize_t n = ::write(fd_, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a terminal that went away only loses the line
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}
