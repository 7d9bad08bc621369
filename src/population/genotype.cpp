#include "population/genotype.h"

#include <cmath>
#include <cstddef>

Genotype copyGenotypeWithSize(const Genotype& genotype, double size) {
    Genotype copy = genotype;
    copy.size = size;
    return copy;
}

bool sameAlleles(const Genotype& a, const Genotype& b) {
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        if (!sameAlleles(a.alleles[group], b.alleles[group])) return false;
    }
    return true;
}

void setAllele(Genotype& genotype, int group, int position, float value) {
    if (group < 0 || group >= PopulationGenome::GROUP_COUNT) return;
    std::vector<float>& values = genotype.alleles[group];
    if (position < 0 || static_cast<std::size_t>(position) >= values.size()) return;
    values[position] = value;
}

GenotypeList buildGenotypeList(const PopulationGenome& genome, double populationSize) {
    // All genes of the five groups in order, as (group, position) pairs.
    struct GeneRef {
        int group;
        const GeneticSpectrumVector* gene;
    };
    std::vector<GeneRef> genes;
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        const int type = PopulationGenome::typeOfGroup(group);
        for (int k = 0; k < genome.getGenesCount(type); ++k) genes.push_back({group, &genome.getGene(type, k)});
    }

    GenotypeList list;
    for (const GeneRef& ref : genes) {
        if (ref.gene->getValuesCount() == 0) return list; // a gene without alleles: no combination exists
    }

    std::vector<int> choice(genes.size(), 0);
    while (true) {
        Genotype genotype;
        double product = 1;
        for (std::size_t k = 0; k < genes.size(); ++k) {
            const GeneticSpectrumVector& gene = *genes[k].gene;
            genotype.alleles[genes[k].group].push_back(gene.getValues()[choice[k]]);
            product *= gene.getFrequencies()[choice[k]];
        }
        // A population of 1000 with chosen frequencies 0.5 and 0.25 gives 125 organisms. An allele
        // of frequency 0 still yields a genotype, of size 0.
        genotype.size = populationSize * product;
        list.push_back(std::move(genotype));

        // Next combination, last gene fastest.
        std::size_t k = genes.size();
        // Works like an odometer: genes with 2 and 3 alleles run through 00, 01, 02, 10, 11, 12,
        // then both positions wrap to 0 and the wrap of gene 0 ends the list at six genotypes.
        while (k > 0) {
            --k;
            if (++choice[k] < genes[k].gene->getValuesCount()) break;
            choice[k] = 0;
            if (k == 0) return list;
        }
        // Without genes the loop above never runs, so this is the only exit after the single
        // genotype.
        if (genes.empty()) return list;
    }
}
