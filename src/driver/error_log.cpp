#include "driver/error_log.h"

#include <iostream>

ErrorLog::ErrorLog(const std::string& path)
    : file_(path, std::ios::out | std::ios::trunc), previous_(std::cerr.rdbuf()), console_(previous_) {
    // A log that cannot be created loses the run's messages, as the console
    // would if nobody watched it; the run itself goes on.
    std::cerr.rdbuf(file_.rdbuf());
    open_ = true;
}

ErrorLog::~ErrorLog() { close(); }

void ErrorLog::close() {
    if (!open_) return;
    std::cerr.flush();
    std::cerr.rdbuf(previous_);
    file_.close();
    open_ = false;
}
