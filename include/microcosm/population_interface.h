#pragma once

#include <vector>

// One gene with its spectrum of allele values and frequencies. Its definition
// belongs to the population code; a plug-in that reads production genes
// includes that definition as well.
class GeneticSpectrumVector;

// What every population offers to the code that works on it from outside,
// synthesis strategies in particular. The population passed to
// SynthesisStrategy::synthesize is one of these.
//
// Virtual table order (part of the plug-in contract): destructor,
// getProductionGenes, getSSTaken, getNSTaken, getProductionRate, getSize,
// setProduced.
class _PolymorphPopulation {
public:
    virtual ~_PolymorphPopulation() = default;

    // A copy of the genome's production (P) genes, in genome order.
    virtual std::vector<GeneticSpectrumVector> getProductionGenes() = 0;

    // Amounts taken up so far, one entry per specific / nonspecific substrate
    // of the cell. The sizes of these lists are the substrate counts.
    virtual std::vector<double>& getSSTaken() = 0;
    virtual std::vector<double>& getNSTaken() = 0;

    // Molecules produced per organism and step (the population's CPROD).
    virtual double getProductionRate() = 0;

    // Number of organisms.
    virtual double getSize() = 0;

    // Sets the molecules of specific substrate `substrate` (0-based) to be
    // released by the population at the start of the next step.
    virtual void setProduced(int substrate, double amount) = 0;
};
