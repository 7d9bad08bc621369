#include "population/community.h"

#include "core/checkpoint_types.h"

#include <iostream>
#include <utility>

#include "core/model_parameters.h"
#include "population/infected_polymorph_population.h"
#include "population/phage_polymorph_population.h"
#include "population/polymorph_population.h"
#include "population/population_traits.h"
#include "space/environment.h"

namespace {

// The coefficients of `model` for a population made from it; production rate
// and capacities pass through single precision.
PopulationTraits traitsOf(const PolymorphPopulation& model) {
    // Single precision cannot hold a value such as 0.1 as closely as double does, so the new
    // population's coefficients can differ slightly from the model's. addCopy() does not go
    // through this step.
    PopulationTraits traits = model.getTraits();
    traits.productionRate = static_cast<float>(traits.productionRate);
    traits.nsCapacity = static_cast<float>(traits.nsCapacity);
    traits.ssCapacity = static_cast<float>(traits.ssCapacity);
    return traits;
}

// A copy of the same kind with another size.
std::unique_ptr<PolymorphPopulation> copyOfKind(const PolymorphPopulation& source, double size) {
    // The kind number alone justifies the static casts, so it must match the object's real class.
    // Other kinds become a plain population here, whereas addCopy() refuses unknown ones.
    switch (source.getKind()) {
    case InfectedPolymorphPopulation::KIND:
        return std::make_unique<InfectedPolymorphPopulation>(static_cast<const InfectedPolymorphPopulation&>(source),
                                                             size);
    case PhagePolymorphPopulation::KIND:
        return std::make_unique<PhagePolymorphPopulation>(static_cast<const PhagePolymorphPopulation&>(source), size);
    default:
        return std::make_unique<PolymorphPopulation>(source, size);
    }
}

} // namespace

Community::Community(const ModelParameters& parameters) : parameters_(&parameters) {}

Community::Community(const Community& registry, const std::vector<double>& sizes)
    : parameters_(registry.parameters_), genomeIndex_(registry.genomeIndex_) {
    populations_.reserve(registry.populations_.size());
    for (std::size_t i = 0; i < registry.populations_.size(); ++i) {
        const double size = i < sizes.size() ? sizes[i] : 0.0;
        adopt(copyOfKind(*registry.populations_[i], size));
    }
}

Community::~Community() { clearPopulations(); }

void Community::clearPopulations() {
    // Only populations_ is emptied. infected_ and phages_ point to the same objects without owning
    // them, so a caller that goes on using the community has to clear them too, as load() does.
    for (PolymorphPopulation* population : populations_) delete population;
    populations_.clear();
}

Community::Infections& Community::infections() {
    if (!infections_) infections_ = std::make_unique<Infections>();
    return *infections_;
}

const std::vector<InfectedPolymorphPopulation*>& Community::getInfectedPopulations() const {
    static const std::vector<InfectedPolymorphPopulation*> none;
    return infections_ ? infections_->infected : none;
}

const std::vector<PhagePolymorphPopulation*>& Community::getPhagePopulations() const {
    static const std::vector<PhagePolymorphPopulation*> none;
    return infections_ ? infections_->phages : none;
}

void Community::adopt(std::unique_ptr<PolymorphPopulation> population) {
    PolymorphPopulation* added = population.get();
    if (added->getKind() == InfectedPolymorphPopulation::KIND)
        infections().infected.push_back(static_cast<InfectedPolymorphPopulation*>(added));
    if (added->getKind() == PhagePolymorphPopulation::KIND)
        infections().phages.push_back(static_cast<PhagePolymorphPopulation*>(added));
    populations_.push_back(population.release());
}

PolymorphPopulation* Community::append(std::unique_ptr<PolymorphPopulation> population, const GenomeID& id) {
    PolymorphPopulation* added = population.get();
    const int index = getPopulationCount();
    added->setIndex(index);
    adopt(std::move(population));
    genomeIndex_.insert_or_assign(id, index);
    return added;
}

bool Community::addNewPopulation(int nsCount, int ssCount, const PopulationGenome& genome, double size,
                                 double motility, float deathCoefficient, float outflowCoefficient,
                                 double productionRate, double nsCapacity, double ssCapacity,
                                 const std::string& trophicName) {
    const GenomeID id = genome.getID();
    const auto known = genomeIndex_.find(id);
    if (known != genomeIndex_.end()) {
        std::cerr << "Can't add a population, use another addNewPopulation method" << std::endl;
        std::cerr << "it->first = " << known->first << std::endl;
        std::cerr << "\tit->second = " << known->second << std::endl;
        std::cerr << id << " == " << known->first << " ? " << (id == known->first ? 1 : 0) << std::endl;
        return false;
    }
    PopulationTraits traits;
    traits.motility = motility;
    traits.deathCoefficient = deathCoefficient;
    traits.outflowCoefficient = outflowCoefficient;
    traits.trophicStrategyName = trophicName;
    traits.productionRate = productionRate;
    traits.nsCapacity = nsCapacity;
    traits.ssCapacity = ssCapacity;
    append(std::make_unique<PolymorphPopulation>(*parameters_, nsCount, ssCount, size, genome, traits), id);
    return true;
}

int Community::addOrMerge(const PopulationGenome& genome, double size, const PolymorphPopulation& model,
                          bool asTemplate, int nsCount, int ssCount) {
    const GenomeID id = genome.getID();
    const auto known = genomeIndex_.find(id);
    if (known != genomeIndex_.end()) {
        PolymorphPopulation& existing = *populations_[known->second];
        // The order matters: the genome merge is given the size before the newcomers. With 300
        // organisms present and 100 arriving, append() receives 100 and 300, and only then does
        // the size become 400. The model's coefficients are not used in a merge; the existing
        // population keeps its own.
        existing.getGenome().append(genome, size, existing.getSize());
        existing.setSize(existing.getSize() + size);
        return 0;
    }
    std::unique_ptr<PolymorphPopulation> population =
        asTemplate ? std::make_unique<PolymorphPopulation>(*parameters_, nsCount, ssCount, environment_, size, genome,
                                                           traitsOf(model))
                   : std::make_unique<PolymorphPopulation>(*parameters_, environment_, size, genome, traitsOf(model));
    population->setSynthesisStrategy(model.getSynthesisStrategyName());
    append(std::move(population), id);
    return 1;
}

int Community::addNewPopulation(const PopulationGenome& genome, double size, const PolymorphPopulation& model) {
    return addOrMerge(genome, size, model, false, 0, 0);
}

int Community::addNewTemplate(int nsCount, int ssCount, const PopulationGenome& genome, double size,
                              const PolymorphPopulation& model) {
    return addOrMerge(genome, size, model, true, nsCount, ssCount);
}

PolymorphPopulation* Community::addCopy(double size, const PolymorphPopulation& model, Environment* environment) {
    std::unique_ptr<PolymorphPopulation> copy;
    switch (model.getKind()) {
    case InfectedPolymorphPopulation::KIND: {
        const auto& infected = static_cast<const InfectedPolymorphPopulation&>(model);
        copy = std::make_unique<InfectedPolymorphPopulation>(*parameters_, environment, size, model.getGenome(),
                                                             model.getTraits(), infected.getPhageGenes(),
                                                             model.getRelativeGrowth(), 0,
                                                             InfectedPolymorphPopulation::FIRST_LYSIS_FRACTION);
        copy->setSynthesisStrategy(model.getSynthesisStrategyName());
        break;
    }
    case PhagePolymorphPopulation::KIND: {
        const auto& phage = static_cast<const PhagePolymorphPopulation&>(model);
        copy = std::make_unique<PhagePolymorphPopulation>(*parameters_, environment, size, model.getGenome(),
                                                          PhagePolymorphPopulation::phageTraits(),
                                                          phage.getPhageGenes());
        break;
    }
    case PolymorphPopulation::KIND:
        // Most copies are of a kind whose constants they share.
        return append(PolymorphPopulation::newOfKind(*parameters_, environment, size, model), model.getGenome().getID());
    default:
        std::cerr << "Bad type ID! Population was not added\n";
        return nullptr;
    }
    const GenomeID id = model.getGenome().getID();
    copy->getGenome().setID(id);
    copy->shareConstantsOf(model);
    return append(std::move(copy), id);
}

bool Community::addPhagePopulation(const std::vector<GeneticSpectrumVector>& phageGenes, double size) {
    // False covers both refused genes and a merge, so the result alone does not tell whether
    // phages were added.
    if (!PhagePolymorphPopulation::validPhageGenes(phageGenes)) return false;
    GenomeID id;
    // Only vMask is filled in: a free phage has no host genes, so its phage genes alone identify
    // it, and a later release with the same mask is merged.
    id.vMask = PhagePolymorphPopulation::phageMask(phageGenes);
    const auto known = genomeIndex_.find(id);
    if (known != genomeIndex_.end()) {
        populations_[known->second]->appendSubpopulation(size, phageGenes);
        return false;
    }
    PopulationGenome noGenes(0, 0, {}, {}, {}, {}, {});
    noGenes.setID(id);
    append(std::make_unique<PhagePolymorphPopulation>(*parameters_, environment_, size, noGenes,
                                                      PhagePolymorphPopulation::phageTraits(), phageGenes),
           id);
    return true;
}

InfectedPolymorphPopulation* Community::addInfectedPopulation(const PopulationGenome& hostGenome, double size,
                                                              const PolymorphPopulation& host,
                                                              const std::vector<GeneticSpectrumVector>& phageGenes,
                                                              double phagesUsed) {
    GenomeID id = hostGenome.getID();
    id.vMask = PhagePolymorphPopulation::phageMask(phageGenes);
    const auto known = genomeIndex_.find(id);
    if (known != genomeIndex_.end()) {
        // Merged at every step of an ongoing infection: the host genome is
        // copied into storage kept for that, which stops allocating once it
        // has held the largest genome.
        std::optional<PopulationGenome>& merged = infections().infectedGenome;
        if (merged) {
            *merged = hostGenome;
        } else {
            merged.emplace(hostGenome);
        }
        merged->setID(id);
        populations_[known->second]->appendSubpopulation(*merged, size, phageGenes, phagesUsed,
                                                         InfectedPolymorphPopulation::FIRST_LYSIS_FRACTION);
        return nullptr;
    }
    PopulationGenome genome = hostGenome;
    genome.setID(id);
    auto infected = std::make_unique<InfectedPolymorphPopulation>(
        *parameters_, environment_, size, genome, traitsOf(host), phageGenes, host.getRelativeGrowth(), 0,
        InfectedPolymorphPopulation::FIRST_LYSIS_FRACTION);
    return static_cast<InfectedPolymorphPopulation*>(append(std::move(infected), id));
}

std::vector<double> Community::getSizes() const {
    std::vector<double> sizes;
    sizes.reserve(populations_.size());
    for (PolymorphPopulation* population : populations_) sizes.push_back(population->getSize());
    return sizes;
}

double Community::getTotalSize() const {
    double all = 0;
    for (PolymorphPopulation* population : populations_) all += population->getSize();
    double phages = 0;
    for (PhagePolymorphPopulation* phage : getPhagePopulations()) phages += phage->getSize();
    return all - phages;
}

void Community::growAll(double cellTotal, int step, GrowthContext& growth) {
    // A burst may append new phages while the loop runs; they grow from the
    // next step on.
    const std::size_t count = populations_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The reference is to the object, not to a slot of populations_, so it stays valid when
        // append() makes the vector reallocate during grow().
        PolymorphPopulation& population = *populations_[i];
        growth.populationIndex = population.getIndex();
        population.grow(cellTotal, step, growth);
    }
    // Raised here once per call, not once per population.
    ++growth.growthCounter;
}

const std::vector<InfectedPolymorphPopulation*>& Community::infect() {
    // Without phages nobody is infected: the list of those made is empty.
    if (!infections_) return getInfectedPopulations();
    return infections_->infection.run(*this);
}

void Community::printCodes(std::ostream& out) const {
    out << "Polymorph populations codes\n";
    for (const PolymorphPopulation* population : populations_) {
        out << "P" << population->getIndex() + 1 << ":\t" << population->describeCode() << "\n";
    }
}

void Community::setEnvironment(Environment* environment) {
    // Kept for populations made later, which get environment_ on creation; the loop moves those
    // that already exist.
    environment_ = environment;
    for (PolymorphPopulation* population : populations_) population->setEnvironment(environment);
}

void Community::save(CheckpointWriter& archive,
                     const std::function<int64_t(const Environment*)>& cellNumber) const {
    // The count comes first, then for each population its kind and cell ahead of its data, then
    // the index. load() needs the kind and cell first to build an object of the right class before
    // that object reads itself.
    archive(static_cast<uint64_t>(populations_.size()));
    for (const PolymorphPopulation* population : populations_) {
        archive(population->getKind(), cellNumber(population->getEnvironment()));
        population->save(archive);
    }
    archive(genomeIndex_);
}

void Community::load(CheckpointReader& archive, const std::function<Environment*(int64_t)>& cellAt) {
    clearPopulations();
    infections_.reset();
    uint64_t count = 0;
    archive(count);
    for (uint64_t i = 0; i < count; ++i) {
        int kind = 0;
        int64_t cell = -1;
        archive(kind, cell);
        Environment* environment = cellAt(cell);
        std::unique_ptr<PolymorphPopulation> population;
        switch (kind) {
        case InfectedPolymorphPopulation::KIND:
            population = std::make_unique<InfectedPolymorphPopulation>(*parameters_, environment);
            break;
        case PhagePolymorphPopulation::KIND:
            population = std::make_unique<PhagePolymorphPopulation>(*parameters_, environment);
            break;
        default: population = std::make_unique<PolymorphPopulation>(*parameters_, environment); break;
        }
        population->load(archive);
        adopt(std::move(population));
    }
    archive(genomeIndex_);
}
