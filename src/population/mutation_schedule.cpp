/*
 * Reads a population's mutation schedule from a text stream by position, without looking at what
 * the header fields say.
 */
#include "population/mutation_schedule.h"

#include <fstream>

std::string mutationScheduleFileName(int populationIndex) {
    return "mutations" + std::to_string(populationIndex) + ".txt";
}

std::vector<MutationEvent> readMutationSchedule(std::istream& in) {
    std::vector<MutationEvent> schedule;
    std::string header;
    for (int field = 0; field < 10; ++field) {
        if (!(in >> header)) return schedule;
    }
    while (true) {
        MutationEvent event;
        // The extraction order is the column order, with stepWidth between the two bounds. An
        // event is appended only after all its fields have been read.
        if (!(in >> event.step >> event.genotype >> event.group >> event.position >> event.value >>
              event.lowerBound >> event.stepWidth >> event.upperBound >> event.probability >> event.share)) {
            return schedule;
        }
        schedule.push_back(event);
    }
}

std::vector<MutationEvent> loadMutationSchedule(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    return readMutationSchedule(in);
}
