#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "strategies/fitness_landscape.h"

// The two input files that describe the landscape of population k (k counted
// from 0): "fitnessConstructor<k>.txt" with the phases and
// "distrParameters<k>.txt" with the allele range.
std::string phaseFileName(int populationIndex);
std::string rangeFileName(int populationIndex);

// What a phase file yields: a header of ten words, then records of ten numbers
// (the generation as an integer, then the nine floats of FitnessPhase).
// Reading ends at the first token that is not a finite number of the expected
// kind; a record cut short there is dropped.
struct PhaseFileContents {
    std::vector<FitnessPhase> phases;
    std::string stopToken;       // the token that ended reading; empty at end of file
    int droppedNumbers = 0;      // numbers of the incomplete record that was dropped
};
PhaseFileContents readFitnessPhases(std::istream& in);

// The allele range from five pairs of a word and a number: the fourth number is
// the lowest allele value, the fifth the highest. Nothing when the five
// numbers are not all there.
struct AlleleRange {
    float min;
    float max;
};
std::optional<AlleleRange> readAlleleRange(std::istream& in);

// Reads both files of a population from the working directory. Warnings about
// records that could not be read go to std::cerr. A landscape that cannot be
// built (missing file, no phase, no complete range) stops the run with
// ScriptStop naming the file.
FitnessLandscape loadFitnessLandscape(int populationIndex);

// The landscape of a population, read from the working directory the first
// time it is asked for and shared by every strategy object afterwards. The
// reference stays valid until the process ends.
const FitnessLandscape& sharedFitnessLandscape(int populationIndex);
