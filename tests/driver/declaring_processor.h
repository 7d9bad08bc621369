#pragma once

#include "driver/orv_processor.h"

#include <string>
#include <vector>

// A processor of a test's own, fed declaration lines the way the run driver
// feeds them (blocks advance the line index).
struct DeclaringProcessor : OrvProcessor3D {
    void declareLines(std::vector<std::string> script) {
        lines = std::move(script);
        for (std::size_t index = 0; index < lines.size(); ++index) parseDeclaration(index);
    }
};
