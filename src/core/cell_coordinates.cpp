#include "core/cell_coordinates.h"

#include "core/value_parsers.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/split.hpp>

#include <iostream>
#include <sstream>
#include <vector>

void parseCellCoordinates(const std::string& text, int dimension, CellCoordinates& cell) {
    std::string padded = text + " ";
    if (padded.find(',') == std::string::npos) {
        if (dimension != 1) {
            std::cerr << "Wrong dimension of cell!" << std::endl;
            return;
        }
        cell[0] = readCount(padded) - 1;
        return;
    }
    boost::algorithm::erase_all(padded, "(");
    boost::algorithm::erase_all(padded, ")");
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, padded, boost::algorithm::is_any_of(","));
    // Only as many coordinates as a cell has can be read.
    if (dimension < 1 || pieces.size() != static_cast<std::size_t>(dimension) || pieces.size() > cell.size()) {
        std::cerr << "Wrong dimension of cell!" << std::endl;
        return;
    }
    for (std::size_t axis = 0; axis < pieces.size(); ++axis) cell[axis] = readCount(pieces[axis]) - 1;
}

std::string describeCell(const CellCoordinates& cell) {
    std::ostringstream text;
    // The unsigned addition wraps, so a coordinate written as 0 and held as the largest count
    // prints as 0 again.
    text << "(" << cell[0] + 1 << "," << cell[1] + 1 << "," << cell[2] + 1 << ")";
    return text.str();
}
