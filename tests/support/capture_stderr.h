/*
 * Swaps a stream's buffer for a string buffer for as long as the object lives, so nested captures
 * of one stream must end in reverse order.
 */
#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Collects what the code under test writes to one standard stream.
class CaptureStream {
public:
    explicit CaptureStream(std::ostream& stream) : stream_(stream), previous_(stream.rdbuf(buffer_.rdbuf())) {}
    ~CaptureStream() { stream_.rdbuf(previous_); }
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    std::string text() const { return buffer_.str(); }

private:
    // Must stay declared before previous_, whose initialiser already uses this buffer.
    std::ostringstream buffer_;
    std::ostream& stream_;
    std::streambuf* previous_;
};

struct CaptureStderr : CaptureStream {
    CaptureStderr() : CaptureStream(std::cerr) {}
};

struct CaptureStdout : CaptureStream {
    CaptureStdout() : CaptureStream(std::cout) {}
};
