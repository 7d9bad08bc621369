#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

// One scheduled mutation of the monomorph model. -1 in the step, genotype,
// group, position, value, probability or share field means "chosen at random"
// (for the step: "at every step").
struct MutationEvent {
    int64_t step = -1;
    int64_t genotype = -1;
    int32_t group = -1;
    int32_t position = -1;
    float value = -1;       // allele value to mutate from; -1 = the genotype's own
    float lowerBound = 0;   // range and step width of the values explored
    float stepWidth = 0;
    float upperBound = 0;
    double probability = -1;
    double share = -1;      // share of the genotype's organisms that mutate

    template <class Archive>
    void serialize(Archive& archive) {
        archive(step, genotype, group, position, value, lowerBound, stepWidth, upperBound, probability, share);
    }
};

// File of the schedule of the population with this index: "mutations" index ".txt".
std::string mutationScheduleFileName(int populationIndex);

// Whitespace-separated fields: ten header fields are skipped, then ten fields
// per event in the field order above. Reading ends at the first field that
// cannot be read; an incomplete last event is dropped.
std::vector<MutationEvent> readMutationSchedule(std::istream& in);

// The schedule in `path`; empty when the file cannot be opened.
std::vector<MutationEvent> loadMutationSchedule(const std::filesystem::path& path);
