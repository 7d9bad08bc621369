/*
 * Turns the text fields of gene transfer and loss commands into group indexes and gene numbers
 * counted from 0, and turns finished lists back into counts for event texts. Index 0 holds N, 1
 * holds S and 2 holds P.
 */
#include "population/gene_lists.h"

#include <limits>
#include <sstream>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "core/value_parsers.h"

// Subtracting 1 from the smallest int would overflow, so it is passed through. 1 becomes 0, and 0
// becomes -1.
int countedFromZero(int number) { return number == std::numeric_limits<int>::min() ? number : number - 1; }

int metabolicGroupOf(const std::string& text) {
    const std::string type = boost::algorithm::to_upper_copy(boost::algorithm::trim_copy(text));
    if (type == "N") return 0;
    if (type == "P") return 2;
    return 1;
}

// "3,5" appends 2 and 4 behind whatever the list already holds, so repeated calls accumulate.
void appendGeneNumbers(const std::string& text, std::vector<int>& numbers) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(","));
    for (const std::string& piece : pieces) numbers.push_back(countedFromZero(readInt(piece)));
}

std::string describeGeneCounts(const PopulationGenome::GeneNumberLists& lists) {
    std::ostringstream text;
    text << "(NS utilization - " << lists[0].size() << " genes, SS utilization - " << lists[1].size()
         << " genes, SS synthesis - " << lists[2].size() << " genes)";
    return text.str();
}

bool anyMetabolicGene(const PopulationGenome::GeneNumberLists& lists) {
    return !lists[0].empty() || !lists[1].empty() || !lists[2].empty();
}
