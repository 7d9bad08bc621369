/*
 * Turns two text files per population into a FitnessLandscape and keeps the results for the whole
 * process. sharedFitnessLandscape looks in its map first and calls loadFitnessLandscape only on a
 * miss; that one parses the phases, then the allele range, and throws ScriptStop when either is
 * unusable. The two stream readers report what they got through their return values and leave the
 * messages to the loader.
 */
#include "strategies/fitness_landscape_files.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/script_stop.h"

namespace {

constexpr int PHASE_FILE_HEADER_WORDS = 10;
constexpr int RANGE_FILE_PAIRS = 5;

// A whole token as a number of type T; infinities and NaN are refused, since
// no landscape can be drawn with them.
template <class T>
bool parseNumber(const std::string& token, T& value) {
    // The conversion must use up the token, so 12x fails for either kind of number and 1.5 fails
    // for the integer generation.
    if (!boost::conversion::try_lexical_convert(token, value)) return false;
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
    return true;
}

// Reads one record and returns true only when all ten numbers are there. On false, numbersRead
// tells how many were accepted before, and stopToken is set only if a token was refused, so the
// caller can tell bad text from the end of the stream.
bool readPhase(std::istream& in, FitnessPhase& phase, std::string& stopToken, int& numbersRead) {
    // The order of these pointers is the order of the numbers in the file after the generation.
    float* const floats[] = {&phase.peakHeight, &phase.peakSlope, &phase.peakX,       &phase.peakY,
                             &phase.riseFactor, &phase.riseX,     &phase.riseY,       &phase.outsideValue,
                             &phase.rimWidth};
    numbersRead = 0;
    std::string token;
    if (!(in >> token)) return false;
    if (!parseNumber(token, phase.generation)) {
        stopToken = token;
        return false;
    }
    ++numbersRead;
    for (float* field : floats) {
        if (!(in >> token)) return false;
        if (!parseNumber(token, *field)) {
            stopToken = token;
            return false;
        }
        ++numbersRead;
    }
    return true;
}

} // namespace

std::string phaseFileName(int populationIndex) {
    return "fitnessConstructor" + std::to_string(populationIndex) + ".txt";
}

std::string rangeFileName(int populationIndex) {
    return "distrParameters" + std::to_string(populationIndex) + ".txt";
}

PhaseFileContents readFitnessPhases(std::istream& in) {
    PhaseFileContents contents;
    std::string word;
    for (int i = 0; i < PHASE_FILE_HEADER_WORDS; ++i) {
        if (!(in >> word)) return contents;
    }
    // One object serves all records: a record that fails halfway has overwritten some fields, but
    // only complete ones are copied into the list.
    FitnessPhase phase;
    int numbersRead = 0;
    while (readPhase(in, phase, contents.stopToken, numbersRead)) contents.phases.push_back(phase);
    // With 14 numbers after the header, the first call reads 10 and the second stops after 4, so
    // one phase is kept and 4 is stored here; a stream that ends right after a complete record
    // gives 0.
    contents.droppedNumbers = numbersRead;
    return contents;
}

std::optional<AlleleRange> readAlleleRange(std::istream& in) {
    // The first three numbers are not used by the landscape; the ends of the
    // range are single precision.
    std::string word;
    std::string token;
    double unused = 0.0;
    AlleleRange range{};
    for (int i = 0; i < RANGE_FILE_PAIRS; ++i) {
        if (!(in >> word >> token)) return std::nullopt;
        const bool parsed = i == 3   ? parseNumber(token, range.min)
                            : i == 4 ? parseNumber(token, range.max)
                                     : parseNumber(token, unused);
        // Even an unused number must parse: a refused one makes the whole range absent.
        if (!parsed) return std::nullopt;
    }
    return range;
}

FitnessLandscape loadFitnessLandscape(int populationIndex) {
    const std::string phaseFile = phaseFileName(populationIndex);
    std::ifstream phaseIn(phaseFile);
    if (!phaseIn) throw ScriptStop("The fitness landscape file " + phaseFile + " cannot be opened");
    PhaseFileContents contents = readFitnessPhases(phaseIn);
    if (contents.phases.empty()) {
        throw ScriptStop("The fitness landscape file " + phaseFile +
                         " holds no complete phase (ten header words, then ten numbers per phase)");
    }
    if (!contents.stopToken.empty()) {
        std::cerr << "Warning! Reading of " << phaseFile << " stopped at \"" << contents.stopToken
                  << "\", which is not a number: " << contents.phases.size() << " phase(s) are used\n";
    } else if (contents.droppedNumbers > 0) {
        std::cerr << "Warning! The last phase of " << phaseFile << " is incomplete (" << contents.droppedNumbers
                  << " of 10 numbers) and is ignored\n";
    }

    const std::string rangeFile = rangeFileName(populationIndex);
    std::ifstream rangeIn(rangeFile);
    if (!rangeIn) throw ScriptStop("The allele range file " + rangeFile + " cannot be opened");
    std::optional<AlleleRange> range = readAlleleRange(rangeIn);
    if (!range) {
        throw ScriptStop("The allele range file " + rangeFile +
                         " does not hold five pairs of a word and a number (the fourth and fifth numbers are "
                         "the lowest and highest allele values)");
    }
    return FitnessLandscape(std::move(contents.phases), range->min, range->max);
}

const FitnessLandscape& sharedFitnessLandscape(int populationIndex) {
    // Keyed by the file's full path, so a change of working directory reads
    // that directory's files.
    static std::map<std::string, std::unique_ptr<const FitnessLandscape>> loaded;
    // With an error code, absolute reports a filesystem failure without throwing; the bare file
    // name then serves as the key.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(phaseFileName(populationIndex), error);
    const std::string key = error ? phaseFileName(populationIndex) : path.string();
    auto found = loaded.find(key);
    if (found == loaded.end()) {
        // Loading comes before the insertion, so a ScriptStop leaves no entry behind and a later
        // call tries the files again.
        auto landscape = std::make_unique<const FitnessLandscape>(loadFitnessLandscape(populationIndex));
        found = loaded.emplace(key, std::move(landscape)).first;
    }
    return *found->second;
}
