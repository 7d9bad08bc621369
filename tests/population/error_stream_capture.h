#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Collects what the code under test writes to the error stream while alive.
class ErrorStreamCapture {
public:
    ErrorStreamCapture() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) {}
    ~ErrorStreamCapture() { std::cerr.rdbuf(previous_); }
    ErrorStreamCapture(const ErrorStreamCapture&) = delete;
    ErrorStreamCapture& operator=(const ErrorStreamCapture&) = delete;

    std::string text() const { return buffer_.str(); }

private:
    std::ostringstream buffer_;
    std::streambuf* previous_;
};
