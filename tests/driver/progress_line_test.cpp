/*
 * Checks the progress line in two ways: ProgressLine::format is compared as plain text, and the
 * drawing is read back through a pipe that takes the place of the terminal. The interval given to
 * the constructor decides when a redraw is due, so zero makes each advance draw and an hour keeps
 * the line hidden. A line that was drawn is erased by hide or by the destructor.
 */
#include "driver/progress_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

TEST(ProgressLineText, ShowsCountRateAndTimeLeft) {
    struct Case {
        uint64_t done, total;
        double perSecond, secondsLeft;
        const char* text;
    };
    // The time left is cut to whole seconds: 199980.4 is 55 hours (198000) and 33 minutes (1980).
    // A negative time and one as long as 9.2e14 seconds both show as dashes. Ten of 100000 is
    // 0.01%, which rounds to 0.0%.
    const Case cases[] = {
        {250, 1000, 125.0, 6.0, "ITERATE: iteration 250 of 1000 (25.0%), 125 it/s, 0:00:06 left"},
        {1, 3, 0.0, -1.0, "ITERATE: iteration 1 of 3 (33.3%), 0 it/s, --:--:-- left"},
        {10, 100000, 0.5, 199980.4, "ITERATE: iteration 10 of 100000 (0.0%), 0.5 it/s, 55:33:00 left"},
        // ITERATE = -1 asks for the largest count there is.
        {5, 18446744073709551615ull, 2e4, 9.2e14,
         "ITERATE: iteration 5 of 18446744073709551615 (0.0%), 2e+04 it/s, --:--:-- left"},
    };
    for (const Case& c : cases) {
        char text[160];
        std::size_t length = ProgressLine::format(text, sizeof text, "ITERATE", c.done, c.total, c.perSecond,
                                                  c.secondsLeft);
        EXPECT_EQ(std::string(text, length), c.text);
    }
    char narrow[11];
    // Eleven bytes hold ten characters and the terminating zero. The result is the length written,
    // not the length the full text would need, so it can be used directly for the output.
    EXPECT_EQ(ProgressLine::format(narrow, sizeof narrow, "S_ITERATE", 1, 2, 1, 1), 10u);
    EXPECT_STREQ(narrow, "S_ITERATE:");
}

// Draws into a pipe and returns what arrived.
class ProgressPipe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(ends_), 0);
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    // Reads until the pipe is empty. The read end is non-blocking, so read then returns -1 instead
    // of waiting for more.
    std::string drain() const {
        std::string text;
        char chunk[256];
        ssize_t n;
        while ((n = ::read(ends_[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }
    int writeEnd() const { return ends_[1]; }

private:
    // TearDown runs even when SetUp fails; close(-1) then only returns an error.
    int ends_[2] = {-1, -1};
};

TEST_F(ProgressPipe, RedrawsInPlaceAndErasesAtTheEnd) {
    {
        ProgressLine progress("ITERATE", 4, writeEnd(), std::chrono::nanoseconds(0));
        progress.advance(1);
        std::string first = drain();
        // The carriage return goes to the start of the line and the escape sequence clears to its
        // end. Only the prefix is compared because the rate after it depends on timing.
        EXPECT_EQ(first.rfind("\r\033[KITERATE: iteration 1 of 4 (25.0%), ", 0), 0u) << first;
        EXPECT_EQ(first.find('\n'), std::string::npos);
        progress.hide();
        EXPECT_EQ(drain(), "\r\033[K");
        progress.hide(); // nothing left to erase
        EXPECT_EQ(drain(), "");
        progress.advance(2);
        EXPECT_NE(drain().find("iteration 2 of 4"), std::string::npos);
    }
    // The line drawn by advance(2) was still visible, so the destructor erased it.
    EXPECT_EQ(drain(), "\r\033[K");
}

TEST_F(ProgressPipe, StaysSilentWhenNothingIsDue) {
    {
        // A command shorter than the interval never shows a line, so it has
        // nothing to erase either.
        ProgressLine progress("ITERATE", 3, writeEnd(), std::chrono::hours(1));
        for (uint64_t i = 1; i <= 3; ++i) progress.advance(i);
    }
    {
        // With a total of 0 there is nothing to show, even though the interval would let every
        // call draw.
        ProgressLine empty("ITERATE", 0, writeEnd(), std::chrono::nanoseconds(0));
        EXPECT_FALSE(empty.active());
        empty.advance(0);
    }
    {
        ProgressLine noTerminal("ITERATE", 5, -1, std::chrono::nanoseconds(0));
        noTerminal.advance(1);
    }
    EXPECT_EQ(drain(), "");
}

} // namespace
