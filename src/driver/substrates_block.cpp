/*
 * Reads the substrates block of a script into the declarations and the inflow list. Both parsers
 * walk the same lines through one index passed by reference: the outer one looks for NSUB and
 * SSUB, the inner one consumes a sub-block and leaves the index on its END line, which the outer
 * loop's increment then passes. Entries are tied together by position in parallel lists. Names
 * live only in the outer parser, until "end substrates" builds the set from them.
 */
#include "driver/orv_processor.h"

#include "driver/environment_declarations.h"
#include "core/instruction.h"
#include "core/value_parsers.h"
#include "driver/distributions.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

namespace {

// The keys of a substrate sub-block; any other line holding "(" is a cell entry.
const std::vector<std::string> kSubstrateKeys{"SUB_NAME", "DISTRIBUTION", "CONCENTRATION", "INFLOW_NS"};

} // namespace

void OrvProcessor3D::parseSubstratesBlock(std::size_t& index) {
    std::vector<std::string> nsNames;
    std::vector<std::string> ssNames;
    for (; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        if (boost::algorithm::istarts_with(line, "end substrates")) {
            // Or-ing keeps the bits set before this block, and the set is built only when all the
            // bits together equal SubstrateSetComplete.
            declarations.substrateFlags |= NonspecificCountDeclared | SpecificCountDeclared |
                                           NonspecificConcentrationsDeclared | SpecificConcentrationsDeclared;
            // The final counts come from the list lengths and replace the running ones.
            declarations.nsCount = declarations.nsConcentrations.size();
            declarations.ssCount = declarations.ssConcentrations.size();
            if (declarations.substrateFlags == SubstrateSetComplete)
                declarations.substrateSet =
                    SubstratesSet(static_cast<int>(declarations.nsCount), declarations.nsConcentrations,
                                  static_cast<int>(declarations.ssCount), declarations.ssConcentrations,
                                  declarations.volume, nsNames, ssNames);
            return;
        }
        std::string key = splitInstruction(line).key;
        if (key == "NSUB") {
            // Steps past the NSUB line, because the inner parser expects to start on the first
            // line of the sub-block's body.
            ++index;
            parseSubstrateBlock(index, SubstrateKind::Nonspecific, nsNames);
            ++declarations.nsCount;
        } else if (key == "SSUB") {
            ++index;
            parseSubstrateBlock(index, SubstrateKind::Specific, ssNames);
            ++declarations.ssCount;
        }
    }
}

void OrvProcessor3D::parseSubstrateBlock(std::size_t& index, SubstrateKind kind, std::vector<std::string>& names) {
    const bool nonspecific = kind == SubstrateKind::Nonspecific;
    std::vector<float>& concentrations = nonspecific ? declarations.nsConcentrations : declarations.ssConcentrations;
    std::vector<std::string>& distributions = nonspecific ? declarations.nsDistributions : declarations.ssDistributions;
    const std::size_t position = concentrations.size();
    // Claims the slot at once with zero, so the third substrate of a kind gets position 2 and
    // keeps concentration 0 if no CONCENTRATION line follows.
    concentrations.push_back(0);
    if (nonspecific) runParameters.nsInflow.push_back(0);

    const char kindLetter = nonspecific ? 'N' : 'S';
    bool distributionSeen = false;
    bool nameSeen = false;
    for (; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        if (boost::algorithm::istarts_with(line, nonspecific ? "END NSUB" : "END SSUB")) {
            // The defaults are added at the end so that the distribution and name lists grow along
            // with the concentrations; without them later substrates would shift to the wrong
            // position.
            if (!distributionSeen) distributions.emplace_back("HOMOGENEOUS");
            if (!nameSeen) names.emplace_back();
            return;
        }
        Instruction instruction = splitInstruction(line);
        if (isCellEntryLine(line, instruction.key, kSubstrateKeys)) {
            addCellEntryLine(line, distributions, position, false);
            noteDistributionLine(kindLetter, position, index);
            distributionSeen = true;
        } else if (instruction.key == "SUB_NAME") {
            names.push_back(readFileName(requireValue(instruction), "SUB_NAME"));
            nameSeen = true;
        } else if (instruction.key == "DISTRIBUTION") {
            const std::string text =
                boost::algorithm::trim_copy(boost::algorithm::to_upper_copy(requireValue(instruction)));
            // A gradient is checked while the index still stands on its own line, before the text
            // is stored.
            if (isGradientText(text)) checkGradientText(text);
            distributions.push_back(text);
            noteDistributionLine(kindLetter, position, index);
            distributionSeen = true;
        } else if (instruction.key == "CONCENTRATION") {
            concentrations[position] =
                static_cast<float>(requireAmount(readFloat(requireValue(instruction)), "CONCENTRATION"));
        } else if (instruction.key == "INFLOW_NS" && nonspecific) {
            // Only nonspecific substrates have an inflow slot; inside SSUB the key matches no
            // branch and the line is passed over.
            runParameters.nsInflow[position] =
                static_cast<float>(requireAmount(readFloat(requireValue(instruction)), "INFLOW_NS"));
        }
    }
}
