#pragma once

#include <string>
#include <vector>

#include "space/model_context.h"

// An event sink that keeps the texts it is given, in order.
struct EventList : EventSink {
    void recordEvent(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};
