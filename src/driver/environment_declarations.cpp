/*
 * Stores the lattice size, the flow and the substrate declarations, and builds the substrate set
 * once all its pieces are known. A count sizes and zeroes the vectors that the matching lists fill
 * later, so it has to come before them; a list without its count is ignored. Each of the five
 * required pieces sets its bit in substrateFlags, and the volume or concentration list that
 * completes the bits triggers buildSubstrateSet. Inflows and the flow go to runParameters and have
 * no bit, so the set does not wait for them. parseFlow also serves the command that changes the
 * flow during a run.
 */
#include "driver/environment_declarations.h"

#include "driver/orv_processor.h"
#include "core/script_stop.h"
#include "core/value_parsers.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <iostream>
#include <vector>

namespace {

// More substrates than this cannot be meant; the run stops before allocating.
constexpr uint64_t kMaxSubstrates = 1000000;

std::vector<std::string> cut(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(separators));
    return pieces;
}

uint64_t readSubstrateCount(const std::string& value) {
    uint64_t count = readCount(value);
    // A count of 1000000 still passes and 1000001 stops the run. The limit also keeps the later
    // casts of the counts to int within range.
    if (count > kMaxSubstrates)
        throw ScriptStop(std::to_string(count) + " substrates of one kind are more than the model can hold (at most " +
                         std::to_string(kMaxSubstrates) + ")");
    return count;
}

// Element-wise list "a, b, c" into the first elements of `target`. A blank
// value is an empty list (the form for a count of 0).
void readList(const std::string& value, std::vector<float>& target, const char* what) {
    // Without this return, the cut would give one empty piece, and a count of 0 would be refused
    // as one value for no substrates.
    if (boost::algorithm::trim_copy(value).empty()) return;
    std::vector<std::string> pieces = cut(value, ",");
    // Fewer values than substrates are accepted, and the remaining elements keep what they had:
    // after a count of 3, "0.5, 1" gives 0.5, 1 and 0.
    if (pieces.size() > target.size())
        throw ScriptStop(std::to_string(pieces.size()) + " values given for " + std::to_string(target.size()) + " " +
                         what);
    // Concentrations and inflows are amounts: finite, 0 or more.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        target[i] = static_cast<float>(requireAmount(readFloat(pieces[i]), "a concentration"));
}

void buildSubstrateSet(OrvProcessor3D& processor, bool addDistributions) {
    // The plain lists say nothing about how a substrate is spread, so every substrate gets a
    // "HOMOGENEOUS" entry, one per concentration. The entries are appended, which keeps the
    // distributions in step with the substrate numbers.
    if (addDistributions) {
        processor.declarations.nsDistributions.insert(processor.declarations.nsDistributions.end(),
                                                      processor.declarations.nsConcentrations.size(), "HOMOGENEOUS");
        processor.declarations.ssDistributions.insert(processor.declarations.ssDistributions.end(),
                                                      processor.declarations.ssConcentrations.size(), "HOMOGENEOUS");
    }
    // Replaces the whole set from the declarations as they stand now, so the counts, both
    // concentration lists and the volume must be in place before this call.
    processor.declarations.substrateSet =
        SubstratesSet(static_cast<int>(processor.declarations.nsCount), processor.declarations.nsConcentrations,
                      static_cast<int>(processor.declarations.ssCount), processor.declarations.ssConcentrations,
                      processor.declarations.volume);
}

bool setComplete(const OrvProcessor3D& processor) {
    // Equality holds only with all five bits set: 1 + 2 + 4 + 8 + 16 = 31. Volume and counts alone
    // give 7, which is not enough.
    return processor.declarations.substrateFlags == SubstrateSetComplete;
}

} // namespace

// Takes "3D: 20x20x10" apart in two steps: the cut at "D" gives "3" and ": 20x20x10", then the
// colon is removed and the cut at "x" gives the three sizes. The values are only stored here, and
// the lattice itself is built later.
void parseDimension(const std::string& value, OrvProcessor3D& processor) {
    std::string sizes = value;
    // The "D" has to be a capital. Without it the dimension declared earlier stays, and the whole
    // value is read as sizes.
    if (value.find('D') != std::string::npos) {
        std::vector<std::string> pieces = cut(value, "D");
        std::string dimension = boost::algorithm::trim_copy(pieces[0]);
        std::cout << dimension << "D version is loading..." << std::endl;
        processor.declarations.dimension = readInt(dimension);
        sizes = pieces[1];
        std::size_t colon = sizes.find(':');
        if (colon != std::string::npos) sizes.erase(colon, 1);
    }
    if (sizes.find('x') != std::string::npos) {
        std::vector<std::string> pieces = cut(sizes, "x");
        if (pieces.size() > 3) {
            std::cerr << "Bad dimension instruction!" << std::endl;
            return;
        }
        // The sizes fill X, Y and Z in order, and axes that are not given keep their earlier size:
        // "50x50" leaves sizeZ as it was.
        int* targets[3] = {&processor.declarations.sizeX, &processor.declarations.sizeY, &processor.declarations.sizeZ};
        for (std::size_t axis = 0; axis < pieces.size(); ++axis) *targets[axis] = readInt(pieces[axis]);
    } else if (processor.declarations.dimension == 1) {
        // A single size without an "x" makes sense only in one dimension, as in "1D: 100". The
        // dimension was set just above or by an earlier declaration.
        processor.declarations.sizeX = readInt(sizes);
    } else {
        std::cerr << "Bad dimension instruction!" << std::endl;
    }
}

void parseFlow(const std::string& value, OrvProcessor3D& processor) {
    // A bare number is the flow along x; the y and z components keep their values.
    if (value.find('(') == std::string::npos) {
        processor.runParameters.flowX = static_cast<float>(requireFinite(readFloat(value), "FLOW"));
        return;
    }
    std::string text = value + " ";
    boost::algorithm::erase_all(text, "(");
    boost::algorithm::erase_all(text, ")");
    std::vector<std::string> pieces = cut(text, ",");
    if (pieces.size() != 2 && pieces.size() != 3) {
        std::cerr << "Bad flow instruction!" << std::endl;
        return;
    }
    // Convert all before assigning any, so a bad number changes nothing.
    float x = static_cast<float>(requireFinite(readFloat(pieces[0]), "FLOW"));
    float y = static_cast<float>(requireFinite(readFloat(pieces[1]), "FLOW"));
    // With two components, as in "(0.1, 0.2)", the z flow keeps its current value and is not reset
    // to 0.
    float z = pieces.size() == 3 ? static_cast<float>(requireFinite(readFloat(pieces[2]), "FLOW"))
                                 : processor.runParameters.flowZ;
    processor.runParameters.flowX = x;
    processor.runParameters.flowY = y;
    processor.runParameters.flowZ = z;
}

void declareVolume(const std::string& value, OrvProcessor3D& processor) {
    processor.declarations.volume = static_cast<float>(requirePositive(readFloat(value), "VOLUME"));
    processor.declarations.substrateFlags |= VolumeDeclared;
    // The volume may be the last piece to arrive, so the set can be completed here. When a
    // SUBSTRATES block was used, no default distributions are added.
    if (setComplete(processor)) buildSubstrateSet(processor, !processor.declarations.substratesBlockUsed);
}

void declareNonspecificCount(const std::string& value, OrvProcessor3D& processor) {
    processor.declarations.nsCount = readSubstrateCount(value);
    // Sizing the vectors here is what lets readList refuse surplus values. Declaring the count
    // again sets inflows and concentrations back to 0.
    processor.runParameters.nsInflow.assign(processor.declarations.nsCount, 0.0f);
    processor.declarations.nsConcentrations.assign(processor.declarations.nsCount, 0.0f);
    processor.declarations.substrateFlags |= NonspecificCountDeclared;
}

void declareSpecificCount(const std::string& value, OrvProcessor3D& processor) {
    processor.declarations.ssCount = readSubstrateCount(value);
    // Only concentrations are sized here, since inflows exist for the nonspecific substrates
    // alone.
    processor.declarations.ssConcentrations.assign(processor.declarations.ssCount, 0.0f);
    processor.declarations.substrateFlags |= SpecificCountDeclared;
}

void declareInflow(const std::string& value, OrvProcessor3D& processor) {
    // Before the count is known nsInflow has no declared size to check the list against, so the
    // line has no effect. Inflows that are never declared stay at the 0 set with the count.
    if (!(processor.declarations.substrateFlags & NonspecificCountDeclared)) return;
    readList(value, processor.runParameters.nsInflow, "nonspecific substrates");
}

void declareNonspecificConcentrations(const std::string& value, OrvProcessor3D& processor) {
    if (processor.declarations.substratesBlockUsed)
        std::cerr << "You can't use SUBSTRATES block and SUBSTRATES_NS instruction simultaneously!\n";
    // The count's bit is tested first because the vector to fill is sized by the count. The list's
    // own bit is set only after readList succeeds, as a bad value throws before that.
    if (!(processor.declarations.substrateFlags & NonspecificCountDeclared)) return;
    readList(value, processor.declarations.nsConcentrations, "nonspecific substrates");
    processor.declarations.substrateFlags |= NonspecificConcentrationsDeclared;
    if (setComplete(processor)) buildSubstrateSet(processor, true);
}

void declareSpecificConcentrations(const std::string& value, OrvProcessor3D& processor) {
    if (processor.declarations.substratesBlockUsed)
        std::cerr << "You can't use SUBSTRATES block and SUBSTRATES_SS instruction simultaneously!\n";
    if (!(processor.declarations.substrateFlags & SpecificCountDeclared)) return;
    readList(value, processor.declarations.ssConcentrations, "specific substrates");
    processor.declarations.substrateFlags |= SpecificConcentrationsDeclared;
    // Completes the set when this list is the last piece. The counts need no such call, because
    // each has to precede its own list.
    if (setComplete(processor)) buildSubstrateSet(processor, true);
}
