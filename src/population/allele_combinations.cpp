#include "population/allele_combinations.h"

#include "population/genetic_spectrum.h"

double alleleCombinations(const PopulationGenome& genome, int modelType) {
    // A population without N, S or P genes does not grow and holds no genotypes.
    if (genome.getGenesCount(0) + genome.getGenesCount(1) + genome.getGenesCount(2) == 0) return 1;
    double product = 1;
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        const int type = PopulationGenome::typeOfGroup(group);
        // The spectra model grows the N and S genes only.
        if (modelType != 1 && type != 0 && type != 1) continue;
        for (int k = 0; k < genome.getGenesCount(type); ++k) product *= genome.getGene(type, k).getValuesCount();
    }
    return product;
}

double maxAlleleCombinations(int modelType) {
    return modelType == 1 ? kMaxGenotypesPerPopulation : kMaxSpectraCombinations;
}
