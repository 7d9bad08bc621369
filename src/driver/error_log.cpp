/*
 * Redirects the global error and output streams by swapping their stream buffers, and puts the old
 * buffers back on close or destruction.
 */
#include "driver/error_log.h"

#include <cerrno>
#include <cstring>
#include <iostream>

ErrorLog::ErrorLog(const std::string& path, bool append) : previous_(std::cerr.rdbuf()), console_(previous_) {
    errno = 0;
    file_.open(path, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if (!file_.is_open()) {
        openError_ = errno != 0 ? std::strerror(errno) : "unknown error";
        return;
    }
    std::cerr.rdbuf(file_.rdbuf());
    open_ = true;
}

ErrorLog::~ErrorLog() { close(); }

void ErrorLog::close() {
    if (!open_) return;
    std::cerr.flush();
    // The old buffer goes back before the file closes, so std::cerr is not left writing into a
    // closed file.
    std::cerr.rdbuf(previous_);
    file_.close();
    open_ = false;
}

SilencedConsole::SilencedConsole() : error_(std::cerr.rdbuf(&nothing_)), output_(std::cout.rdbuf(&nothing_)) {}

SilencedConsole::~SilencedConsole() {
    std::cerr.rdbuf(error_);
    std::cout.rdbuf(output_);
}
