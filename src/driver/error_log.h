#pragma once

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

// While a script runs, the error stream (std::cerr) writes into "log.txt".
// Closing (or destroying) gives the error stream back its console. A log
// that cannot be created leaves the error stream on the console, and says
// why through openError().
class ErrorLog {
public:
    // A resumed run appends to the log of the run it goes on from.
    explicit ErrorLog(const std::string& path, bool append = false);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // The console's error stream, whatever the error stream points at now.
    std::ostream& console() { return console_; }

    void close();

    bool isOpen() const { return open_; }
    // The system's reason why the log could not be created.
    const std::string& openError() const { return openError_; }

private:
    std::string openError_;
    std::ofstream file_;
    std::streambuf* previous_ = nullptr;
    std::ostream console_;
    bool open_ = false;
};

// While it lives, the error stream and standard output say nothing: a
// resumed run rebuilds its model from the script without repeating the
// messages the run it goes on from wrote at the time.
class SilencedConsole {
public:
    SilencedConsole();
    ~SilencedConsole();
    SilencedConsole(const SilencedConsole&) = delete;
    SilencedConsole& operator=(const SilencedConsole&) = delete;

private:
    struct Nothing : std::streambuf {
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    };
    Nothing nothing_;
    std::streambuf* error_;
    std::streambuf* output_;
};
