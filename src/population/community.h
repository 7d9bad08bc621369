#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkpoint_archive.h"
#include "core/growth_context.h"
#include "core/model_parameters.h"
#include "population/genetic_spectrum.h"
#include "population/genome_id.h"
#include "population/genome_index.h"
#include "population/infection.h"
#include "population/population_genome.h"

class Environment;
class InfectedPolymorphPopulation;
class PhagePolymorphPopulation;
class PolymorphPopulation;

// The populations of one cell, or (owned by the processor) the population
// registry: one template of every kind of population that exists anywhere in
// the lattice. A cell's community starts as a copy of the registry, so a
// population has the same index in the registry and in every cell.
//
// Populations are found by genome identifier; an addition whose identifier is
// known is merged into the population that has it. Populations are never
// removed: a dead one keeps its index with size 0.
//
// Every population made here reads the parameters the community was given,
// which must outlive it.
class Community {
public:
    // An empty community (the registry).
    explicit Community(const ModelParameters& parameters);
    // A cell's copy of the registry: one population of the same kind per
    // registry entry, with the size at the same index of `sizes` (0 where
    // `sizes` is shorter). The identifier index and the parameters are copied.
    Community(const Community& registry, const std::vector<double>& sizes);
    ~Community();

    Community(const Community&) = delete;
    Community& operator=(const Community&) = delete;

    // Declaration of a registry template. Refused with a diagnostic when the
    // genome's identifier is known already.
    bool addNewPopulation(int nsCount, int ssCount, const PopulationGenome& genome, double size, double motility,
                          float deathCoefficient, float outflowCoefficient, double productionRate,
                          double nsCapacity, double ssCapacity, const std::string& trophicName);
    // A population with `genome` and the coefficients of `model`, living in
    // this community's environment. Returns 1 when it was made, 0 when the
    // organisms were merged into the population with the same identifier.
    int addNewPopulation(const PopulationGenome& genome, double size, const PolymorphPopulation& model);
    // The same for registry templates of the transfer and gene-loss commands
    // (no growth processor).
    int addNewTemplate(int nsCount, int ssCount, const PopulationGenome& genome, double size,
                       const PolymorphPopulation& model);
    // Appends a copy of `model` (of its kind) living in `environment`, with
    // the given size, without looking for an existing population of that
    // identifier. Null (with a message) for an unknown kind.
    PolymorphPopulation* addCopy(double size, const PolymorphPopulation& model, Environment* environment);

    // Free phages carrying `phageGenes`; merged into the phages of the same
    // genes if there are any. True when a population was made.
    bool addPhagePopulation(const std::vector<GeneticSpectrumVector>& phageGenes, double size);
    // Organisms of `host` infected by phages with `phageGenes`; merged into
    // the infected population of that kind if there is one (then null).
    InfectedPolymorphPopulation* addInfectedPopulation(const PopulationGenome& hostGenome, double size,
                                                       const PolymorphPopulation& host,
                                                       const std::vector<GeneticSpectrumVector>& phageGenes,
                                                       double phagesUsed);

    std::vector<double> getSizes() const;
    const std::vector<PolymorphPopulation*>& getPopulations() const { return populations_; }
    const std::vector<InfectedPolymorphPopulation*>& getInfectedPopulations() const;
    const std::vector<PhagePolymorphPopulation*>& getPhagePopulations() const;
    const GenomeIndex& getGenomeIndex() const { return genomeIndex_; }
    int getPopulationCount() const { return static_cast<int>(populations_.size()); }
    // Organisms in the community: every population except the free phages.
    double getTotalSize() const;

    // Grows every population present when the call starts, in index order,
    // in iteration `step`, telling the growth context which population it
    // grows; then counts one more growth round in the context.
    void growAll(double cellTotal, int step, GrowthContext& growth);
    // Phages meet susceptible organisms. Returns the infected populations
    // made in this step (valid until the next call).
    const std::vector<InfectedPolymorphPopulation*>& infect();

    // "Polymorph populations codes" and one line "P<n>:\t<code>" per population.
    void printCodes(std::ostream& out) const;

    const ModelParameters& getParameters() const { return *parameters_; }
    Environment* getEnvironment() const { return environment_; }
    // Also makes `environment` the environment of every population.
    void setEnvironment(Environment* environment);

    // Every population with its kind and the cell it lives in (numbered by
    // `cellNumber`, -1 for none), and the identifier index, for a checkpoint.
    // load() replaces the populations with those saved; `cellAt` gives back
    // the cell of a number.
    void save(CheckpointWriter& archive, const std::function<int64_t(const Environment*)>& cellNumber) const;
    void load(CheckpointReader& archive, const std::function<Environment*(int64_t)>& cellAt);

private:
    // Deletes every population.
    void clearPopulations();
    // Appends an owned population: index, lists, identifier entry.
    PolymorphPopulation* append(std::unique_ptr<PolymorphPopulation> population, const GenomeID& id);
    // Takes ownership of `population` and lists it by kind.
    void adopt(std::unique_ptr<PolymorphPopulation> population);
    int addOrMerge(const PopulationGenome& genome, double size, const PolymorphPopulation& model, bool asTemplate,
                   int nsCount, int ssCount);

    const ModelParameters* parameters_;
    // Owned: deleted by the destructor and by load(). One list of plain
    // pointers rather than a second one of owners, since every cell has one.
    std::vector<PolymorphPopulation*> populations_;
    GenomeIndex genomeIndex_;
    Environment* environment_ = nullptr;
    // What only a community with phages or infected organisms needs: most
    // cells never hold any, so it is made when the first of them arrives.
    struct Infections {
        std::vector<InfectedPolymorphPopulation*> infected;
        std::vector<PhagePolymorphPopulation*> phages;
        Infection infection;
        // The host genome of infected organisms being merged; reused. Made
        // at the first merge.
        std::optional<PopulationGenome> infectedGenome;
    };
    Infections& infections();
    std::unique_ptr<Infections> infections_;
};
