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
    explicit ErrorLog(const std::string& path);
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
