#pragma once

#include "core/cell_coordinates.h"
#include "driver/distributions.h"
#include "population/community.h"
#include "space/lattice.h"
#include "space/substrates_set.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

class Environment;
class InfectedPolymorphPopulation;
class OrvHistory3D;

enum class SubstrateKind { Nonspecific, Specific };

// How one run of a script ended.
enum class RunOutcome {
    Finished,      // the script ran to its last line
    NoDeclare,     // the script has no "declare" line
    StoppedAtLine, // a line could not be interpreted; the run ended there
    Checked,       // --check: the model was built and reported, nothing ran
};

// The single simulation object: owns the model and every script-level
// parameter, reads the script and hands each line to the subsystem that
// interprets it.
class OrvProcessor3D {
public:
    static OrvProcessor3D& getInstance();

    OrvProcessor3D(const OrvProcessor3D&) = delete;
    OrvProcessor3D& operator=(const OrvProcessor3D&) = delete;

    // Reads the script and runs it.
    RunOutcome loadScript(const std::string& path);

    // --set items in force, written at the start of the log, and the script
    // lines they wrote (a stop at such a line names the override).
    std::vector<std::string> overrides;
    std::map<std::size_t, std::string> overrideLines;
    // --check: build the model, report what would run (on standard output)
    // and stop before the first command.
    bool checkOnly = false;
    // --quiet: no progress line and no "swapping history" lines.
    bool quiet = false;

    // The seed of the command line (it wins over RANDOM_SEED), and the seed
    // drawn from the clock that a run given neither uses.
    std::optional<uint64_t> seedOption;
    uint64_t clockSeed = 0;
    // The seed the run's random numbers derive from (none before the script's
    // "declare" line was reached).
    std::optional<uint64_t> runSeed() const;
    // Whether the run uses the clock's seed (no --seed, no RANDOM_SEED).
    bool seedFromClock = false;
    // Iterations done so far.
    uint64_t iterationsDone() const { return stepCounter > 1 ? static_cast<uint64_t>(stepCounter - 1) : 0; }
    // The message that stopped the run, if one did.
    std::string stopMessage;

    virtual RunOutcome runScript();
    // Builds the model at "end declare".
    virtual void initModel();
    // ITERATE: `count` iterations of every cell step, the lattice step and
    // its post-step. S_ITERATE: the same with random mutation, transfer and
    // gene loss drawn in every cell.
    virtual void iterate(uint64_t count);
    virtual void iterateStochastic(uint64_t count);
    virtual ~OrvProcessor3D();

    // One line of the declaration block; a block parser advances `index` to
    // the line that ends its block.
    void parseDeclaration(std::size_t& index);
    // One command line.
    void executeCommand(std::size_t& index);

    // A SUBSTRATES block from the line after its header up to "end substrates";
    // leaves `index` at that line.
    void parseSubstratesBlock(std::size_t& index);
    // One NSUB or SSUB sub-block up to its END line; `names` collects the
    // block's substrate names of that kind.
    void parseSubstrateBlock(std::size_t& index, SubstrateKind kind, std::vector<std::string>& names);
    // A population or phage block from the line after its header up to its
    // "end pop" (or "end phage") line; the population joins the registry.
    void parsePopulationBlock(std::size_t& index);
    void parsePhageBlock(std::size_t& index);

    // Records a change of the model made by a command: "Iter n:\t" and the
    // text, with the current iteration counter.
    void recordEvent(const std::string& text);

    // Matching a cell's populations with registry entries by genome
    // identifier: the cell's position of registry entry `registryIndex`, and
    // the registry position of the cell's population `cellIndex`; -1 when
    // there is none (or no such cell).
    int findCellPopulation(const CellCoordinates& cell, int registryIndex) const;
    int findRegistryIndex(const CellCoordinates& cell, int cellIndex) const;

    // The user-defined cell entries of every item of one kind: 'N' and 'S'
    // substrates, 'P' populations.
    std::vector<CellValueEntries> parseUserDefinedDistributions(char kind) const;
    // Initial value of item `index` of one kind in a 0-based cell, from its
    // gradient; -1 when the item has no gradient.
    double gradientValue(uint64_t x, uint64_t y, uint64_t z, char kind, int index) const;

    // Built at "end declare"; destroyed before everything else.
    std::unique_ptr<Lattice3D> lattice;
    // Built right after the lattice; destroyed right after it.
    std::unique_ptr<OrvHistory3D> history;
    float flowX = 0, flowY = 0, flowZ = 0;
    std::array<uint64_t, 3> regionBegin{};
    std::array<uint64_t, 3> regionEnd{};
    // The population registry: one template per declared population or phage
    // and per kind that appeared during the run.
    Community declaredCommunity;
    int dimension = 3;
    int sizeX = 1, sizeY = 1, sizeZ = 1;
    bool substratesBlockUsed = false;
    SubstratesSet substrateSet;
    std::vector<std::string> populationDistributions;
    std::vector<std::string> nsDistributions;
    std::vector<std::string> ssDistributions;
    std::vector<GradientRecord> populationGradients;
    std::vector<GradientRecord> nsGradients;
    std::vector<GradientRecord> ssGradients;
    std::vector<std::string> populationNames;
    bool populationNameGiven = false;
    double diffusionRate = 0;
    float mutationProbability = 0;
    float hgtProbability = 0;
    float hgtNsProbability = 0, hgtSsProbability = 0, hgtSpProbability = 0;
    float geneLossProbability = 0;
    float glNsProbability = 0, glSsProbability = 0, glSpProbability = 0;
    int stepCounter = 0;
    uint64_t nsCount = 0, ssCount = 0;
    float volume = 0;
    std::vector<float> nsInflow;
    std::vector<float> nsConcentrations;
    std::vector<float> ssConcentrations;
    std::vector<std::string> lines;
    int substrateFlags = 0;
    uint64_t antiviscosity = 1;

protected:
    OrvProcessor3D();

private:
    // The POPULATION and PHAGE header lines that open a block.
    void parsePopulationHeader(const std::string& value, std::size_t& index, bool phage);
    // Pieces shared by the population and phage blocks.
    static void addCellEntryLine(const std::string& line, std::vector<std::string>& distributions,
                                 std::size_t position);
    GeneticSpectrumVector readGene(const std::string& line, int type) const;
    void declareItemDistribution(const std::string& value);
    void finishItemNames(bool distributionSeen, std::size_t item, const char* suffix);

    // Every this many iterations of a command the history goes to disk.
    uint64_t swapPeriod() const;
    // Adds to the registry a copy of every population a cell step reported new.
    void registerNewPopulations(const std::vector<InfectedPolymorphPopulation*>& newPopulations);
    // Pieces of the model's initialisation.
    void checkLatticeSize() const;
    void checkGenotypeMemory() const;
    void checkDistributionLists() const;
    void collectGradients();

    // Ends a run at a line that cannot be interpreted: one message naming the
    // line, on the log and on the console.
    void reportStop(std::size_t index, const std::string& reason);
    // Writes out what the history holds at the end of the run.
    void finalSwap();

    static inline OrvProcessor3D* instance_ = nullptr;
};
