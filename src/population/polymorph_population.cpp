#include "population/polymorph_population.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <typeinfo>

#include "core/checkpoint_types.h"
#include "population/growth_processor.h"
#include "space/environment.h"
#include "strategies/model_bound_strategy.h"
#include "strategies/synthesis_registry.h"
#include "strategies/synthesis_strategy_simple.h"

namespace {

// Negative counts become 0; cast directly to an unsigned size they would turn into huge list
// lengths.
std::size_t countOf(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// Bit `bit` of a gene mask; positions past the mask's width are 0.
int maskBit(int32_t mask, std::size_t bit) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the width test. The cast to
    // unsigned keeps the sign bit from being smeared on the shift. Mask 5 gives 1 for bits 0 and 2
    // and 0 for bit 1.
    return bit < 32 ? static_cast<int>((static_cast<uint32_t>(mask) >> bit) & 1u) : 0;
}

bool validIndex(const auto& list, int index) { return index >= 0 && static_cast<std::size_t>(index) < list.size(); }

// Types 0, 1 and 2 are the N, S and P genes. A genome holding only other genes counts 0 here,
// which switches off lists, processor and strategy.
int metabolicGeneCount(const PopulationGenome& genome) {
    return genome.getGenesCount(0) + genome.getGenesCount(1) + genome.getGenesCount(2);
}

bool sameTraits(const PopulationTraits& a, const PopulationTraits& b);

// The synthesis strategy a name chooses: an empty one chooses SIMPLE.
std::string chosenSynthesis(const std::string& name) { return name.empty() ? "SIMPLE" : name; }

} // namespace

PolymorphPopulation::PolymorphPopulation(const ModelParameters& parameters, int nsCount, int ssCount, double size,
                                         const PopulationGenome& genome, const PopulationTraits& traits)
    : PolymorphPopulation(parameters, nsCount, ssCount, nullptr, size, genome, traits, Processor::Create) {}

// A null environment counts as a cell with no substrates, so every metabolic gene then fails the
// number check.
PolymorphPopulation::PolymorphPopulation(const ModelParameters& parameters, Environment* environment, double size,
                                         const PopulationGenome& genome, const PopulationTraits& traits)
    : PolymorphPopulation(parameters, environment ? environment->substrates.nsCount : 0,
                          environment ? environment->substrates.ssCount : 0, environment, size, genome, traits,
                          Processor::Create) {}

PolymorphPopulation::PolymorphPopulation(const ModelParameters& parameters, int nsCount, int ssCount,
                                         Environment* environment, double size, const PopulationGenome& genome,
                                         const PopulationTraits& traits)
    : PolymorphPopulation(parameters, nsCount, ssCount, environment, size, genome, traits, Processor::None) {}

PolymorphPopulation::PolymorphPopulation(const ModelParameters& parameters, int nsCount, int ssCount,
                                         Environment* environment, double size, const PopulationGenome& genome,
                                         const PopulationTraits& traits, Processor processor)
    : size_(size), genome_(genome), geneCount_(metabolicGeneCount(genome)),
      kind_(makeKind(parameters, traits, genome)), environment_(environment) {
    sizeLists(nsCount, ssCount, processor);
}

PolymorphPopulation::PolymorphPopulation(const PolymorphPopulation& source, double size)
    : _PolymorphPopulation(), size_(size),
      genome_(source.genome_), index_(source.index_), relativeGrowth_(source.relativeGrowth_),
      geneCount_(source.geneCount_), released_(source.released_), grown_(source.grown_),
      genesFitSubstrates_(source.genesFitSubstrates_), kind_(source.kind_), nsTaken_(source.nsTaken_),
      ssTaken_(source.ssTaken_), amounts_(source.amounts_), environment_(source.environment_) {
    // The owned objects are made anew, as at construction; a population whose
    // genes do not fit the cell was reported when its source was built.
    if (geneCount_ == 0 || !genesFitSubstrates_) return;
    if (source.growthProcessor_ && source.growthProcessor_->shareable()) {
        growthProcessor_ = source.growthProcessor_;
    } else {
        createGrowthProcessor();
    }
    shareOrCreateSynthesisStrategy(source);
    if (getParameters().genotypeModel()) genotypes_ = std::make_unique<GenotypeList>(buildGenotypeList(genome_, size_));
}

void PolymorphPopulation::shareOrCreateSynthesisStrategy(const PolymorphPopulation& source) {
    const int id = genome_.getID().synthesisStrategyId;
    if (source.synthesisStrategy_ && isBuiltinSynthesisStrategy(id) &&
        source.genome_.getID().synthesisStrategyId == id) {
        const auto* bound = dynamic_cast<const ModelBoundStrategy*>(source.synthesisStrategy_.get());
        if (bound != nullptr && !bound->keepsState()) {
            useSynthesisStrategy(source.synthesisStrategy_);
            return;
        }
    }
    useSynthesisStrategy(createSynthesisStrategy(id));
    bindSynthesisStrategy();
}

PolymorphPopulation::PolymorphPopulation(const ModelParameters& parameters, Environment* environment)
    : size_(0), genome_(0, 0, {}, {}, {}, {}, {}), kind_(makeKind(parameters, PopulationTraits{}, genome_)),
      environment_(environment) {}

PolymorphPopulation::~PolymorphPopulation() = default;

PolymorphPopulation::SpecificPull PolymorphPopulation::specificPullOf(const std::string& trophicStrategyName) {
    if (trophicStrategyName == "INHIBITORY" || trophicStrategyName == "INH") return SpecificPull::Repels;
    if (trophicStrategyName == "SEMI_INHIBITORY" || trophicStrategyName == "SEMI_INH") return SpecificPull::Mixed;
    return SpecificPull::Attracts;
}

boost::intrusive_ptr<const PolymorphPopulation::KindConstants>
PolymorphPopulation::makeKind(const ModelParameters& parameters, const PopulationTraits& traits,
                              const PopulationGenome& genome) {
    boost::intrusive_ptr<KindConstants> kind(new KindConstants());
    kind->parameters = &parameters;
    kind->traits = traits;
    kind->specificPull = specificPullOf(traits.trophicStrategyName);
    if (metabolicGeneCount(genome) != 0) {
        for (int k = 0; k < genome.getGenesCount(0); ++k) kind->nGeneNumbers.push_back(genome.getGene(0, k).getNumber());
        for (int k = 0; k < genome.getGenesCount(1); ++k) kind->sGeneNumbers.push_back(genome.getGene(1, k).getNumber());
    }
    return kind;
}

void PolymorphPopulation::save(CheckpointWriter& archive) const {
    archive(size_, genome_, index_, relativeGrowth_, geneCount_, kind_->traits, kind_->sGeneNumbers,
            kind_->nGeneNumbers, nsTaken_, ssTaken_, amounts_, getSynthesisStrategyName(), released_, grown_,
            genesFitSubstrates_, getGenotypes());
    archive(growthProcessor_ != nullptr);
    if (growthProcessor_) {
        archive(growthProcessor_->getStrategyName());
        growthProcessor_->save(archive);
    }
    archive(synthesisStrategy_ != nullptr);
}

void PolymorphPopulation::load(CheckpointReader& archive) {
    // A loaded population holds its constants alone; the file does not say
    // which populations shared them.
    boost::intrusive_ptr<KindConstants> kind(new KindConstants());
    kind->parameters = kind_->parameters;
    std::string synthesisName;
    GenotypeList genotypes;
    archive(size_, genome_, index_, relativeGrowth_, geneCount_, kind->traits, kind->sGeneNumbers,
            kind->nGeneNumbers, nsTaken_, ssTaken_, amounts_, synthesisName, released_, grown_, genesFitSubstrates_,
            genotypes);
    kind->specificPull = specificPullOf(kind->traits.trophicStrategyName);
    kind_ = std::move(kind);
    synthesisStrategyName_ = synthesisName.empty() ? nullptr : std::make_unique<const std::string>(synthesisName);
    genotypes_ = genotypes.empty() ? nullptr : std::make_unique<GenotypeList>(std::move(genotypes));
    bool growth = false;
    archive(growth);
    growthProcessor_.reset();
    if (growth) {
        std::string strategyName;
        archive(strategyName);
        growthProcessor_.reset(new GrowthProcessor(getParameters(), strategyName));
        growthProcessor_->load(archive);
    }
    bool synthesis = false;
    archive(synthesis);
    useSynthesisStrategy(nullptr);
    if (synthesis) {
        useSynthesisStrategy(synthesisStrategyName_ ? createSynthesisStrategy(*synthesisStrategyName_)
                                                    : createSynthesisStrategy(genome_.getID().synthesisStrategyId));
        bindSynthesisStrategy();
    }
}

void PolymorphPopulation::sizeTakenLists(int nsCount, int ssCount) {
    nsTaken_.assign(countOf(nsCount), 0.0);
    ssTaken_.assign(countOf(ssCount), 0.0);
    amounts_ = SubstrateAmounts(countOf(nsCount), countOf(ssCount));
    released_ = false;
    grown_ = false;
}

void PolymorphPopulation::sizeLists(int nsCount, int ssCount, Processor processor) {
    if (geneCount_ == 0) return;
    sizeTakenLists(nsCount, ssCount);

    genesFitSubstrates_ = checkGeneNumbers(nsCount, ssCount);
    if (!genesFitSubstrates_) return;
    if (processor == Processor::Create) createGrowthProcessor();
    useSynthesisStrategy(createSynthesisStrategy(genome_.getID().synthesisStrategyId));
    bindSynthesisStrategy();
    if (getParameters().genotypeModel()) genotypes_ = std::make_unique<GenotypeList>(buildGenotypeList(genome_, size_));
}

bool PolymorphPopulation::checkGeneNumbers(int nsCount, int ssCount, bool report) const {
    struct Group {
        int type;
        const char* gene;
        const char* substrate;
        int count;
    };
    const Group groups[] = {{0, "N", "nonspecific", nsCount}, {1, "S", "specific", ssCount},
                            {2, "P", "specific", ssCount}};
    bool fit = true;
    for (const Group& group : groups) {
        for (int k = 0; k < genome_.getGenesCount(group.type); ++k) {
            const int number = genome_.getGene(group.type, k).getNumber();
            if (number >= 0 && number < group.count) continue;
            if (!report) return false;
            std::cerr << "Error! " << group.gene << " gene " << number + 1 << " of the population "
                      << genome_.getID() << " refers to " << group.substrate << " substrate " << number + 1
                      << ", but there are " << group.count
                      << " (the population will neither grow nor produce)\n";
            fit = false;
        }
    }
    return fit;
}

bool PolymorphPopulation::newOfKindSharesAll(const ModelParameters& parameters, int nsCount, int ssCount) const {
    // The kind constants a population built from this genome and these
    // traits gets are equal to this one's. shareConstantsOf would take them
    // only if the two sets of traits compare equal, which traits holding a
    // value that is not a number never do, not even with themselves: such a
    // copy goes the long way, as it always did.
    const KindConstants& kind = *kind_;
    if (kind.parameters != &parameters || !sameTraits(kind.traits, kind.traits) || metabolicGeneCount(genome_) == 0)
        return false;
    const auto sameNumbers = [&](int type, const std::vector<int>& numbers) {
        if (numbers.size() != static_cast<std::size_t>(genome_.getGenesCount(type))) return false;
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            if (genome_.getGene(type, static_cast<int>(k)).getNumber() != numbers[k]) return false;
        }
        return true;
    };
    if (!sameNumbers(0, kind.nGeneNumbers) || !sameNumbers(1, kind.sGeneNumbers)) return false;
    // It would make a growth processor (its genes fit the cell) of a
    // built-in strategy, which it then shares.
    if (!checkGeneNumbers(nsCount, ssCount, false) || !growthProcessor_ || !growthProcessor_->shareable() ||
        growthProcessor_->getStrategyName() != kind.traits.trophicStrategyName)
        return false;
    // It would make the built-in SIMPLE strategy twice, from the identifier
    // and from the name, and then share this one's.
    if (!simpleSynthesis_ || !isBuiltinSynthesisStrategy(genome_.getID().synthesisStrategyId)) return false;
    return namesSimpleSynthesisStrategy(chosenSynthesis(getSynthesisStrategyName()));
}

PolymorphPopulation::PolymorphPopulation(const PolymorphPopulation& model, Environment* environment, double size,
                                         int nsCount, int ssCount, OfKind)
    : size_(size), genome_(model.copyGenome()), geneCount_(metabolicGeneCount(genome_)), kind_(model.kind_),
      environment_(environment), growthProcessor_(model.growthProcessor_),
      synthesisStrategyName_(std::make_unique<const std::string>(chosenSynthesis(model.getSynthesisStrategyName()))) {
    sizeTakenLists(nsCount, ssCount);
    useSynthesisStrategy(model.synthesisStrategy_);
    if (getParameters().genotypeModel()) genotypes_ = std::make_unique<GenotypeList>(buildGenotypeList(genome_, size_));
}

std::unique_ptr<PolymorphPopulation> PolymorphPopulation::newOfKind(const ModelParameters& parameters,
                                                                    Environment* environment, double size,
                                                                    const PolymorphPopulation& model) {
    const int nsCount = environment ? environment->substrates.nsCount : 0;
    const int ssCount = environment ? environment->substrates.ssCount : 0;
    if (model.newOfKindSharesAll(parameters, nsCount, ssCount))
        return std::unique_ptr<PolymorphPopulation>(
            new PolymorphPopulation(model, environment, size, nsCount, ssCount, OfKind{}));
    auto made = std::make_unique<PolymorphPopulation>(parameters, environment, size, model.copyGenome(),
                                                      model.getTraits());
    made->setSynthesisStrategy(model.getSynthesisStrategyName());
    made->getGenome().setID(model.getGenome().getID());
    made->shareConstantsOf(model);
    return made;
}

void PolymorphPopulation::createGrowthProcessor() {
    growthProcessor_.reset(new GrowthProcessor(getParameters(), kind_->traits.trophicStrategyName));
}

void PolymorphPopulation::useSynthesisStrategy(std::shared_ptr<SynthesisStrategy> strategy) {
    synthesisStrategy_ = std::move(strategy);
    simpleSynthesis_ = dynamic_cast<SynthesisStrategySimple*>(synthesisStrategy_.get()) != nullptr;
}

void PolymorphPopulation::bindSynthesisStrategy() {
    if (synthesisStrategy_) bindToModel(*synthesisStrategy_, getParameters());
}

void PolymorphPopulation::setGrowthProcessor(std::unique_ptr<GrowthProcessor> processor) {
    growthProcessor_.reset(processor.release());
}

std::vector<GeneticSpectrumVector> PolymorphPopulation::getProductionGenes() { return genome_.getProductionGenes(); }

void PolymorphPopulation::setProduced(int substrate, double amount) {
    const std::span<double> produced = amounts_.produced();
    if (!validIndex(produced, substrate)) {
        std::cerr << "Warning! Wrong substrate number: " << substrate << " (nothing done)" << std::endl;
        return;
    }
    produced[substrate] = amount;
}

void PolymorphPopulation::registerDemand() {
    const double demand = static_cast<double>(DEMAND_PER_ORGANISM) * size_;
    const std::span<float> nsDemand = amounts_.nsDemand();
    const std::span<float> ssDemand = amounts_.ssDemand();
    for (int number : kind_->nGeneNumbers) {
        if (validIndex(nsDemand, number)) nsDemand[number] = static_cast<float>(demand);
    }
    for (int number : kind_->sGeneNumbers) {
        if (validIndex(ssDemand, number)) ssDemand[number] = static_cast<float>(demand);
    }
    if (environment_ == nullptr) return;
    environment_->addSSDemand(ssDemand);
    environment_->addNSDemand(nsDemand);
}

namespace {

// Capacity per organism times size is the ceiling for the total taken. With capacity 2, size 100
// and 150 already taken, a request for 80 yields 50 and the total becomes 200. An unknown
// substrate yields 0.
double take(std::vector<double>& taken, int substrate, double amount, double capacity, double size) {
    if (!validIndex(taken, substrate)) return 0;
    const double available = capacity * size - taken[substrate];
    const double got = amount > available ? available : amount;
    taken[substrate] += got;
    return got;
}

} // namespace

double PolymorphPopulation::takeSS(int substrate, double amount) {
    return take(ssTaken_, substrate, amount, kind_->traits.ssCapacity, size_);
}

double PolymorphPopulation::takeNS(int substrate, double amount) {
    return take(nsTaken_, substrate, amount, kind_->traits.nsCapacity, size_);
}

void PolymorphPopulation::releaseProducts() {
    if (environment_ != nullptr) {
        const std::span<const double> produced = amounts_.produced();
        for (std::size_t i = 0; i < produced.size(); ++i) {
            environment_->substrates.addSSMolecules(static_cast<int>(i), produced[i]);
        }
    }
    synthesize();
    released_ = true;
    if (grown_) consumeOwnProducts();
}

void PolymorphPopulation::runGrowthProcessor(int step, GrowthContext& growth) {
    if (growthProcessor_) growthProcessor_->growStep(*this, step, growth);
}

void PolymorphPopulation::grow(double, int step, GrowthContext& growth) {
    // The size must be remembered first, because the processor changes it in place. Going from 200
    // to 250 gives a relative growth of 0.25, and from 100 to 80 gives -0.2.
    const double before = size_;
    runGrowthProcessor(step, growth);
    grown_ = true;
    // A dead population stays dead: its relative growth is 0, not 0/0.
    relativeGrowth_ = before != 0 ? static_cast<float>((size_ - before) / before) : 0.0f;
}

// Leaves the grown flag and the relative growth as grow() set them. Kind 2 is free phages, which
// are excluded here because this method is not overridden for them.
void PolymorphPopulation::regrow(int step, GrowthContext& growth) {
    if (getKind() != 2) runGrowthProcessor(step, growth);
}

void PolymorphPopulation::appendSubpopulation(double, const std::vector<GeneticSpectrumVector>&) {
    std::cerr << "Wrong append subpopulation, use inherited classes: Infected or Phage\n";
}

void PolymorphPopulation::appendSubpopulation(const PopulationGenome&, double,
                                              const std::vector<GeneticSpectrumVector>&, double, float) {
    std::cerr << "Wrong append subpopulation, use inherited classes: Infected or Phage\n";
}

void PolymorphPopulation::describeGene(std::ostream& out, const GeneticSpectrumVector& gene) {
    out << "\t# " << gene.getName();
    const std::span<const float> values = gene.getValues();
    const std::span<const float> frequencies = gene.getFrequencies();
    // Stops at the shorter of the two lists, so a value without a frequency is not printed.
    for (std::size_t k = 0; k < values.size() && k < frequencies.size(); ++k) {
        out << "\t(" << values[k] << ", " << frequencies[k] << ")";
    }
}

void PolymorphPopulation::describeGroups(std::ostream& out, int firstGroup, int lastGroup) const {
    for (int group = firstGroup; group <= lastGroup; ++group) {
        // Group positions and gene type numbers are separate numberings, so the position is
        // translated before the genome is asked.
        const int type = PopulationGenome::typeOfGroup(group);
        for (int k = 0; k < genome_.getGenesCount(type); ++k) describeGene(out, genome_.getGene(type, k));
    }
}

std::string PolymorphPopulation::describe() {
    std::ostringstream out;
    out << "Polymorph:";
    describeGroups(out, 0, 4);
    return out.str();
}

bool PolymorphPopulation::isSusceptible(const std::vector<GeneticSpectrumVector>& phageGenes) const {
    if (phageGenes.empty()) return false; // no phage, nothing to be infected by
    const int phageType = phageGenes.front().getNumber();
    for (int k = 0; k < genome_.getGenesCount(3); ++k) {
        if (genome_.getGene(3, k).getNumber() == phageType) return false;
    }
    return true;
}

void PolymorphPopulation::synthesize() {
    if (simpleSynthesis_) {
        static_cast<SynthesisStrategySimple&>(*synthesisStrategy_).synthesize(*this);
    } else if (synthesisStrategy_) {
        synthesisStrategy_->synthesize(*this);
    }
}

void PolymorphPopulation::consumeOwnProducts() {
    for (double& taken : nsTaken_) taken *= 0.001;
    for (double& taken : ssTaken_) taken *= 0.001;
    const int32_t sMask = genome_.getID().sMask;
    const std::span<double> produced = amounts_.produced();
    for (std::size_t i = 0; i < ssTaken_.size() && i < produced.size(); ++i) {
        const double available = kind_->traits.ssCapacity * size_ - ssTaken_[i];
        double consumed = produced[i] <= available ? produced[i] : available;
        if (maskBit(sMask, i) == 0) consumed = 0;
        ssTaken_[i] += consumed;
        produced[i] -= consumed;
    }
    released_ = false;
    grown_ = false;
}

namespace {

bool sameTraits(const PopulationTraits& a, const PopulationTraits& b) {
    return a.motility == b.motility && a.deathCoefficient == b.deathCoefficient &&
           a.outflowCoefficient == b.outflowCoefficient && a.trophicStrategyName == b.trophicStrategyName &&
           a.productionRate == b.productionRate && a.nsCapacity == b.nsCapacity && a.ssCapacity == b.ssCapacity;
}

// A built-in strategy that keeps nothing between calls, of the same type in
// both: either serves as well as the other.
bool interchangeable(const SynthesisStrategy* a, const SynthesisStrategy* b) {
    if (a == nullptr || b == nullptr || typeid(*a) != typeid(*b)) return false;
    const auto* boundA = dynamic_cast<const ModelBoundStrategy*>(a);
    const auto* boundB = dynamic_cast<const ModelBoundStrategy*>(b);
    return boundA != nullptr && boundB != nullptr && !boundA->keepsState() && !boundB->keepsState();
}

} // namespace

void PolymorphPopulation::shareConstantsOf(const PolymorphPopulation& model) {
    const KindConstants& own = *kind_;
    const KindConstants& theirs = *model.kind_;
    if (&own == &theirs) return;
    // The pull follows from the trophic strategy's name, one of the traits.
    if (own.parameters != theirs.parameters || !sameTraits(own.traits, theirs.traits) ||
        own.nGeneNumbers != theirs.nGeneNumbers || own.sGeneNumbers != theirs.sGeneNumbers)
        return;
    kind_ = model.kind_;
    // Both processors were made from the same parameters and strategy name.
    if (growthProcessor_ && model.growthProcessor_ && model.growthProcessor_->shareable() &&
        growthProcessor_->getStrategyName() == model.growthProcessor_->getStrategyName())
        growthProcessor_ = model.growthProcessor_;
    if (interchangeable(synthesisStrategy_.get(), model.synthesisStrategy_.get()))
        useSynthesisStrategy(model.synthesisStrategy_);
}

const std::string& PolymorphPopulation::getSynthesisStrategyName() const {
    static const std::string none;
    return synthesisStrategyName_ ? *synthesisStrategyName_ : none;
}

void PolymorphPopulation::setSynthesisStrategy(const std::string& name) {
    const std::string chosen = chosenSynthesis(name);
    useSynthesisStrategy(nullptr);
    useSynthesisStrategy(createSynthesisStrategy(chosen));
    bindSynthesisStrategy();
    synthesisStrategyName_ = std::make_unique<const std::string>(chosen);
    GenomeID id = genome_.getID();
    id.synthesisStrategyId = synthesisStrategyIndex(chosen);
    genome_.setID(id);
}

// The list lengths supply the number of substrates, so without metabolic genes the first three
// sections are empty. With three nonspecific substrates an N mask of 5 prints as 1 0 1, whereas
// the last three masks are printed as plain numbers.
std::string PolymorphPopulation::describeCode() const {
    const GenomeID id = genome_.getID();
    std::ostringstream out;
    out << "| ";
    for (std::size_t i = 0; i < nsTaken_.size(); ++i) out << maskBit(id.nMask, i) << " ";
    out << "| ";
    for (std::size_t i = 0; i < ssTaken_.size(); ++i) out << maskBit(id.sMask, i) << " ";
    out << "| ";
    for (std::size_t i = 0; i < ssTaken_.size(); ++i) out << maskBit(id.pMask, i) << " ";
    out << "| immune: " << id.iMask << " ";
    out << "| phages: " << id.vMask << " ";
    out << "| chemotaxis: " << id.chMask << " |";
    return out.str();
}

GenotypeList& PolymorphPopulation::getGenotypes() {
    if (!genotypes_) genotypes_ = std::make_unique<GenotypeList>();
    return *genotypes_;
}

const GenotypeList& PolymorphPopulation::getGenotypes() const {
    static const GenotypeList none;
    return genotypes_ ? *genotypes_ : none;
}

void PolymorphPopulation::addGenotype(const Genotype& genotype) {
    GenotypeList& genotypes = getGenotypes();
    for (Genotype& existing : genotypes) {
        if (sameAlleles(existing, genotype)) {
            existing.size += genotype.size;
            return;
        }
    }
    genotypes.push_back(genotype);
}
