#pragma once

#include "core/cell_coordinates.h"
#include "core/growth_context.h"
#include "core/model_parameters.h"
#include "core/random_generator.h"
#include "core/script_stop.h"
#include "driver/checkpoint_file.h"
#include "driver/distributions.h"
#include "driver/interruption.h"
#include "driver/run_parameters.h"
#include "driver/script_declarations.h"
#include "history/history_output.h"
#include "population/community.h"
#include "space/active_region.h"
#include "space/lattice.h"
#include "space/model_context.h"

#include <chrono>
#include <exception>
#include <map>
#include <optional>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class InfectedPolymorphPopulation;
class OrvHistory3D;

enum class SubstrateKind { Nonspecific, Specific };

// How one run of a script ended.
enum class RunOutcome {
    Finished,      // the script ran to its last line
    NoDeclare,     // the script has no "declare" line
    StoppedAtLine, // a line could not be interpreted; the run ended there
    Checked,       // --check: the model was built and reported, nothing ran
    OutputFailed,  // the log or a statistics file could not be written; the run ended there
    Interrupted,   // a signal asked the run to end; it ended at an iteration boundary
};

// What the command line asks of a run besides the script.
struct RunOptions {
    // --set items in force, written at the start of the log, and the script
    // lines they wrote (a stop at such a line names the override).
    std::vector<std::string> overrides;
    std::map<std::size_t, std::string> overrideLines;
    // --check: build the model, report what would run (on standard output)
    // and stop before the first command; nothing is written.
    bool checkOnly = false;
    // Lines the log starts with: what was done before the run began.
    std::vector<std::string> notes;
    // --quiet: no progress line and no "swapping history" lines.
    bool quiet = false;
    // The seed of the command line (it wins over RANDOM_SEED), and the seed
    // drawn from the clock that a run given neither uses.
    std::optional<uint64_t> seed;
    uint64_t clockSeed = 0;
    // How the history writes the cells' records, and the script's text for
    // the files that describe the run.
    OutputFormat output = OutputFormat::Text;
    std::string scriptText;
    // Test-only hooks (signals, checkpoints at given iterations).
    TestHooks testHooks;
    // --checkpoint-every: a checkpoint at the first iteration boundary after
    // each period (0: only when a signal ends the run); none when absent.
    std::optional<std::chrono::seconds> checkpointEvery;
    // How the run was started, written into every checkpoint.
    CheckpointRun checkpointRun;
    // --resume: the body of the checkpoint the run goes on from.
    std::optional<std::string> resumeState;
};

// Where a run stands in its script: the command line to run next or, while
// an iteration command is under way, its line and the iterations it has done.
struct ScriptPosition {
    uint64_t line = 0;
    uint64_t done = 0;
    bool inside = false;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(line, done, inside);
    }
};

// Bounds on the work of a run, for callers that must not run every script to
// its end. Each is optional.
struct RunLimits {
    // Called when "end declare" is reached, before the model is built; may
    // end the run by throwing.
    std::function<void(const class OrvProcessor3D&)> beforeInitialisation = {};
    // Called by ITERATE and S_ITERATE with the count the script asks for;
    // returns the count to run, or ends the run by throwing.
    std::function<uint64_t(const class OrvProcessor3D&, uint64_t)> iterations = {};
};

// The simulation's owner: reads the script and hands each line to the part
// that interprets it. It owns the declarations gathered until "end declare",
// the run parameters, the registry, the lattice, the history, the active
// region and the iteration counter; commands receive a ModelContext of them.
class OrvProcessor3D : public EventSink {
public:
    // Plug-in libraries are looked for now, before any script line is read.
    OrvProcessor3D();
    ~OrvProcessor3D();
    OrvProcessor3D(const OrvProcessor3D&) = delete;
    OrvProcessor3D& operator=(const OrvProcessor3D&) = delete;

    void setRunLimits(RunLimits limits) { limits_ = std::move(limits); }

    // Reads the script and runs it.
    RunOutcome loadScript(const std::string& path);
    // Runs the script lines held in `lines`.
    RunOutcome runScript();

    // How the program asked for the run to be done.
    RunOptions options;
    // The seed the run's random numbers derive from (none before the script's
    // "declare" line was reached).
    std::optional<uint64_t> runSeed() const { return seed_; }
    // The seed every random stream of the run derives from from now on.
    void setRunSeed(uint64_t seed) { seed_ = seed; }
    // Threads that step the cells (1: no parallel region is entered).
    int threads = 1;
    // Whether the run uses the clock's seed (no --seed, no RANDOM_SEED).
    bool seedFromClock = false;
    // Iterations done so far.
    uint64_t iterationsDone() const { return stepCounter > 1 ? static_cast<uint64_t>(stepCounter - 1) : 0; }
    // The message that stopped the run, if one did.
    std::string stopMessage;
    // The signal that ended the run early (Interrupted), 0 otherwise.
    int interruptedBy = 0;
    // Builds the model at "end declare".
    void initModel();
    // For a program that is about to exit: the lattice is not taken apart
    // (which takes a large lattice longer than some of its iterations) but
    // left to go with the process. Only when every strategy is a built-in
    // one whose objects do nothing when they are deleted; plug-in objects are
    // deleted as plug-ins are promised. Nothing may use the lattice after.
    void leaveLatticeToExit();
    // ITERATE: `count` iterations of every cell step, the lattice step and
    // its post-step. S_ITERATE: the same with random mutation, transfer and
    // gene loss drawn in every cell.
    void iterate(uint64_t count);
    void iterateStochastic(uint64_t count);

    // The phases of one iteration, in their order: the cell steps of the
    // active region, the lattice step, and the post-step, which commits the
    // movements, records every cell and advances the counter.
    // `stepsBeforeSwap` is how many iterations, this one included, run
    // before the history next goes to disk (0 when not known).
    void stepCells();
    void stepLattice();
    void postStep(uint64_t stepsBeforeSwap = 0);
    // Writes out what the history holds (when there is one); a file that
    // cannot be written ends the run (OutputStop).
    void swapHistory();
    // Ends the run (OutputStop) when a statistics file or directory could
    // not be written since the run began.
    void stopOnUnwritableOutput() const;

    // One line of the declaration block; a block parser advances `index` to
    // the line that ends its block.
    void parseDeclaration(std::size_t& index);
    // Declaration lines one after another, as the declaration block of a
    // script; they become the processor's `lines`.
    void declareLines(std::vector<std::string> script);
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
    void recordEvent(const std::string& text) override;
    // What commands and random events act on, at the current iteration.
    ModelContext context();

    // The user-defined cell entries of every item of one kind: 'N' and 'S'
    // substrates, 'P' populations.
    std::vector<CellValueEntries> parseUserDefinedDistributions(char kind) const;
    // Initial value of item `index` of one kind in a 0-based cell, from its
    // gradient; -1 when the item has no gradient.
    double gradientValue(uint64_t x, uint64_t y, uint64_t z, char kind, int index) const;

    // The model's parameters (declarations, command line); declared first, so
    // that everything reading them is destroyed before them.
    ModelParameters parameters;
    // What the cell steps of the whole run share with the growth strategies.
    GrowthContext growth;
    // The script's lines.
    std::vector<std::string> lines;
    ScriptDeclarations declarations;
    RunParameters runParameters;
    // The population registry: one template per declared population or phage
    // and per kind that appeared during the run.
    Community declaredCommunity{parameters};
    // Built at "end declare"; destroyed before everything else.
    std::unique_ptr<Lattice3D> lattice;
    // Built right after the lattice; destroyed right after it.
    std::unique_ptr<OrvHistory3D> history;
    ActiveRegion region;
    // 1 after initialisation, +1 after every iteration.
    int stepCounter = 0;

private:
    // The POPULATION and PHAGE header lines that open a block.
    void parsePopulationHeader(const std::string& value, std::size_t& index, bool phage);
    // Pieces shared by the population and phage blocks.
    // A cell-entry line; its amounts are population sizes or concentrations.
    static void addCellEntryLine(const std::string& line, std::vector<std::string>& distributions,
                                 std::size_t position, bool populationSizes);
    GeneticSpectrumVector readGene(const std::string& line, int type) const;
    void declareItemDistribution(const std::string& value);
    // Keeps the first line of the distribution of item `item` of kind 'N',
    // 'S' or 'P'.
    void noteDistributionLine(char kind, std::size_t item, std::size_t line);
    void finishItemNames(bool distributionSeen, std::size_t item, const char* suffix);

    // At an iteration boundary, with `next` the place in the script where
    // the run goes on: writes a checkpoint when one is due, and ends the run
    // (RunInterrupted, after a checkpoint) when a signal asked for it.
    // `iterationDone` is false between commands.
    void atBoundary(const ScriptPosition& next, bool iterationDone);
    // After an iteration of a command of `count` iterations, `done` of them done.
    void afterIteration(uint64_t done, uint64_t count);
    // Writes checkpoint.bin: the model's state, the history held since the
    // last swap, the place `next` and the length of every file the run appends.
    void writeCheckpoint(const ScriptPosition& next);
    // --resume: builds the model from the script's declarations away from the
    // run's files, puts the checkpoint's state in place, cuts the files back
    // and returns the script line the run goes on at.
    std::size_t resumeFromCheckpoint();
    // The iteration a resumed command starts at (0 for a command that starts).
    uint64_t firstIteration();
    // Every this many iterations of a command the history goes to disk.
    uint64_t swapPeriod() const;
    // Adds to the registry a copy of every population a cell step reported new.
    void registerNewPopulations(const std::vector<InfectedPolymorphPopulation*>& newPopulations);
    // Pieces of the model's initialisation.
    void checkLatticeSize() const;
    // A stop that names the line of the distribution of item `item` of kind
    // 'N', 'S' or 'P' (when the item has one).
    ScriptStop itemStop(char kind, std::size_t item, const std::string& reason) const;
    void requireCellAmount(double value, char kind, std::size_t item, uint64_t x, uint64_t y, uint64_t z) const;
    void checkGenotypeMemory() const;
    void checkDistributionLists() const;
    void collectGradients();
    void buildCells();

    // What a cell's step wrote while cells stepped on several threads, held
    // until the cells before it have written.
    struct HeldMessages {
        std::string warnings;
        std::string notes;
    };
    // One cell of the active region as an iteration visits it: what its step
    // made that must join the registry, and the genetic events drawn for it.
    // Every cell has one, so it keeps only what cannot be had again: the
    // cell's place follows from its flat index, and its stream of genetic
    // events is made anew for the cells that have any.
    struct CellSlot {
        Environment* cell = nullptr;
        uint64_t flat = 0;
        const std::vector<InfectedPolymorphPopulation*>* made = nullptr;
        // Null when the step wrote nothing.
        std::unique_ptr<HeldMessages> held;
        bool mutation = false;
        bool transfer = false;
        bool loss = false;
    };
    // The cells of the active region in visiting order, gathered anew by
    // every ITERATE and S_ITERATE.
    void gatherCells();
    // Steps every gathered cell, over `threads` threads when the model's
    // strategies allow, then advances the run's growth counter past them.
    template <typename Work>
    void stepEachCell(Work&& work);
    // Whether every population's strategies grow within their own cell.
    bool cellsStepAlone() const;
    // The random genetic events of one cell of a stochastic iteration: the
    // three decisions, drawn from the cell's stream during the cell's step,
    // then the events they call for, applied after all cells have stepped
    // with the draws that follow the decisions in the same stream.
    RandomStream geneticEventStream(const CellSlot& slot) const;
    void drawGeneticDecisions(CellSlot& slot, RandomStream& events, int64_t transferPeriod);
    void applyGeneticEvents(CellSlot& slot, const ModelContext& context, int64_t transferPeriod);
    // Writes out what a cell's step held back, and forgets it.
    static void writeHeldMessages(CellSlot& slot);
    // The stream of the commands at the current iteration.
    RandomStream& commandStream();

    RunLimits limits_;
    // The command line being run.
    std::size_t currentLine_ = 0;
    // The iterations the command at the resumed line has done already.
    std::optional<uint64_t> resumedIterations_;
    std::chrono::steady_clock::time_point lastCheckpoint_ = std::chrono::steady_clock::now();
    std::optional<uint64_t> seed_;
    std::vector<CellSlot> cells_;
    std::vector<std::exception_ptr> failures_;
    RandomStream commandStream_;
    int commandStreamStep_ = -1;
    // The lattice step's parameters, refreshed by every ITERATE and S_ITERATE.
    LatticeStepParameters stepParameters_;
};
