/*
 * Turns the text of one gene declaration into a number and two parallel lists, where position i in
 * both lists describes the same allele. The line is cut at ";", the first piece gives the number,
 * and later pieces are told apart by their leading keyword and cut again at ",". Lengths are
 * compared before the optional sort, which relies on them being equal.
 */
#include "driver/gene_line.h"

#include "core/script_stop.h"
#include "core/value_parsers.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace {

// Adjacent separators are not merged, so "a;;b" gives three pieces, and an empty text still gives
// one empty piece.
std::vector<std::string> cut(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(separators));
    return pieces;
}

// The numbers after the last ":" of a part.
void readNumbers(const std::string& part, std::vector<float>& into) {
    // Without a ":" rfind gives npos, and npos + 1 wraps to 0, so the whole part is read. Numbers
    // are appended, so a repeated list extends the earlier one.
    for (const std::string& piece : cut(part.substr(part.rfind(':') + 1), ",")) into.push_back(readFloat(piece));
}

// Sorts by value, moving each frequency with its value; equal values keep
// their order (a stable sort, so long allele lists take n log n, not n^2).
void sortByValue(std::vector<float>& values, std::vector<float>& frequencies) {
    // Sorting positions lets one order rearrange both lists: values 0.5, 0.1 give order 1, 0, so
    // frequencies 0.2, 0.8 become 0.8, 0.2.
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&values](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<float> sortedValues(values.size()), sortedFrequencies(frequencies.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sortedValues[i] = values[order[i]];
        sortedFrequencies[i] = frequencies[order[i]];
    }
    values.swap(sortedValues);
    frequencies.swap(sortedFrequencies);
}

} // namespace

GeneLine parseGeneLine(const std::string& line, bool sortValues) {
    std::vector<std::string> parts = cut(line, ";");
    GeneLine gene;
    std::size_t equals = parts[0].find('=');
    if (equals == std::string::npos) throw ScriptStop("the gene line has no \"=\" before its number");
    gene.number = readInt(parts[0].substr(equals + 1));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string part = boost::algorithm::trim_copy(parts[i]);
        if (boost::algorithm::istarts_with(part, "allele_values")) {
            readNumbers(part, gene.values);
            // A NaN would break the ordering that the sort's comparison needs.
            for (const float value : gene.values) requireFinite(value, "an allele value");
        } else if (boost::algorithm::istarts_with(part, "allele_concentrations")) {
            readNumbers(part, gene.frequencies);
            for (const float frequency : gene.frequencies) requireAmount(frequency, "an allele concentration");
        } else {
            // A ";" at the end of the line also lands here, through its empty last piece; lists
            // already read are kept and still checked below.
            std::cerr << "Wrong alleles distribution description. Break." << std::endl;
            break;
        }
    }
    if (gene.values.size() != gene.frequencies.size())
        throw ScriptStop("the gene has " + std::to_string(gene.values.size()) + " allele values but " +
                         std::to_string(gene.frequencies.size()) + " allele concentrations");
    if (gene.values.empty()) throw ScriptStop("the gene has no allele values");
    if (sortValues) sortByValue(gene.values, gene.frequencies);
    return gene;
}
