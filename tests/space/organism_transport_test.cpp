#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/checkpoint_types.h"
#include "lattice_fixtures.h"
#include "space/organism_transport.h"
#include "space/population_model.h"
#include "space/transport_buffers.h"
#include "support/allele_list.h"

namespace {

using namespace lattice_fixtures;

void fillNonspecific(Lattice3D& lattice, float value) {
    for (uint64_t x = 0; x < lattice.getSizeX(); ++x)
        for (uint64_t y = 0; y < lattice.getSizeY(); ++y)
            for (uint64_t z = 0; z < lattice.getSizeZ(); ++z)
                lattice.getCell(x, y, z)->getSubstrates().nsConcentration[0] = value;
}

TEST(OrganismTransport, ImmobileOrganismsStayWhateverTheFlowDiffusionOrAttraction) {
    auto lattice = makeLattice(defaults, 3, 1, 1, 1);
    fillNonspecific(*lattice, 5);
    lattice->getCell(1, 0, 0)->getSubstrates().nsConcentration[0] = 0;
    PopulationGenome genome = simpleGenome();
    addPopulation(*lattice, 1, 0, 0, genome, movingTraits(0, 0.5), 1000);
    LatticeStepParameters parameters;
    parameters.flowX = 0.3f;
    parameters.diffusionRate = 0.1;
    step(*lattice, parameters);
    EXPECT_EQ(sizeIn(*lattice, 0, 0, 0, genome), 0);
    EXPECT_EQ(sizeIn(*lattice, 1, 0, 0, genome), 1000);
    EXPECT_EQ(sizeIn(*lattice, 2, 0, 0, genome), 0);
}

TEST(OrganismTransport, FlowMovesTheMobileShareDownstreamButNeverLessThanOneOrganism) {
    struct Case {
        double size;
        float kFlow;
        double leaving; // recorded in the first cell, arriving in the second
    };
    const std::vector<Case> cases{
        {100, 1.0f, 50},
        {19, 0.1f, 0}, // 0.95 organisms would move: none do
    };
    for (const Case& c : cases) {
        auto lattice = makeLattice(defaults, 3, 1, 1, 1);
        PopulationGenome genome = simpleGenome();
        addPopulation(*lattice, 0, 0, 0, genome, movingTraits(c.kFlow, 0), c.size);
        LatticeStepParameters parameters;
        parameters.flowX = 0.5f;
        step(*lattice, parameters);
        // Nothing flows in from outside the lattice; what arrives survives
        // (more than 10 organisms) or no organism moved.
        EXPECT_DOUBLE_EQ(sizeIn(*lattice, 0, 0, 0, genome), c.size - c.leaving) << c.size;
        EXPECT_DOUBLE_EQ(sizeIn(*lattice, 1, 0, 0, genome), c.leaving) << c.size;
        EXPECT_EQ(sizeIn(*lattice, 2, 0, 0, genome), 0) << c.size;
    }
}

TEST(OrganismTransport, MotilityLeadsToRicherNeighboursAlongTheLatticeDimensions) {
    struct Case {
        int dimension;
        uint64_t nz;
        float neighbourConcentration;
        int receivers;
        double each;
    };
    // 900 organisms, motility 0.5, own attractant 1: each richer neighbour k
    // receives a(k) / (1 + sum of a) of the 450 motile organisms.
    const std::vector<Case> cases{
        {1, 1, 2, 2, 450.0 * 2 / 5},  // x only, although the grid has y neighbours
        {2, 1, 2, 4, 450.0 * 2 / 9},
        {3, 3, 2, 6, 450.0 * 2 / 13},
        {2, 1, 0.5f, 0, 0}, // poorer neighbours attract nobody
    };
    for (const Case& c : cases) {
        auto lattice = makeLattice(defaults, 3, 3, c.nz, c.dimension);
        fillNonspecific(*lattice, c.neighbourConcentration);
        const uint64_t mz = c.nz / 2;
        lattice->getCell(1, 1, mz)->getSubstrates().nsConcentration[0] = 1;
        PopulationGenome genome = simpleGenome();
        addPopulation(*lattice, 1, 1, mz, genome, movingTraits(1, 0.5), 900);
        step(*lattice, {});
        int receivers = 0;
        double total = 0;
        for (uint64_t x = 0; x < 3; ++x)
            for (uint64_t y = 0; y < 3; ++y)
                for (uint64_t z = 0; z < c.nz; ++z) {
                    const double size = sizeIn(*lattice, x, y, z, genome);
                    total += size;
                    if (x == 1 && y == 1 && z == mz) continue;
                    if (size > 0) {
                        ++receivers;
                        EXPECT_NEAR(size, c.each, 1e-9) << c.dimension;
                    }
                }
        EXPECT_EQ(receivers, c.receivers) << c.dimension;
        EXPECT_NEAR(total, 900, 1e-9) << c.dimension;
    }
}

TEST(OrganismTransport, AttractantFollowsTheTrophicStrategy) {
    struct Case {
        std::string strategy;
        int act, inh;
        double score;
    };
    // S genes for substrates 4, 7, 9 holding 1, 10 and 100; N gene 0 holds 1000.
    // The semi-inhibitory split goes by gene position, not substrate number.
    const std::vector<Case> cases{
        {"SYMBIOTIC", 1, 3, 1000 + 1 + 10 + 100},
        {"INHIBITORY", 1, 3, 1000 - 1 - 10 - 100},
        {"SEMI_INHIBITORY", 1, 3, 1000 + 1 - 10 - 100},
        {"SEMI_INH", 2, 3, 1000 + 1 + 10 - 100},
        {"SEMI_INH", 1, 9, 1000 + 1 - 10 - 100}, // positions beyond the last S gene are skipped
    };
    for (const Case& c : cases) {
        ModelParameters parameters;
        parameters.semiInhibitory = {c.act, c.inh};
        auto lattice = makeLattice(parameters, 1, 1, 1, 3, 1, 10);
        Environment& cell = *lattice->getCell(0, 0, 0);
        cell.getSubstrates().nsConcentration[0] = 1000;
        cell.getSubstrates().ssConcentration = {0, 0, 0, 0, 1, 0, 0, 10, 0, 100};
        PopulationGenome genome = simpleGenome(
            {GeneticSpectrumVector(4, 1.0f, 1, "s"), GeneticSpectrumVector(7, 1.0f, 1, "s"),
             GeneticSpectrumVector(9, 1.0f, 1, "s")});
        PolymorphPopulation& population = addPopulation(*lattice, 0, 0, 0, genome, movingTraits(1, 0, c.strategy), 100);
        EXPECT_DOUBLE_EQ(attractantScore(population, cell), c.score) << c.strategy << c.act << c.inh;
        // A population resumed from a checkpoint is drawn the same way.
        std::stringstream checkpoint;
        {
            CheckpointWriter archive(checkpoint);
            population.save(archive);
        }
        PolymorphPopulation resumed(parameters, &cell);
        {
            CheckpointReader archive(checkpoint);
            resumed.load(archive);
        }
        EXPECT_DOUBLE_EQ(attractantScore(resumed, cell), c.score) << "resumed " << c.strategy << c.act << c.inh;
    }
}

TEST(OrganismTransport, MotilityKeepsTheChemotaxisAllelesOfTheMovers) {
    // Both cells carry chemotaxis alleles 1 and 2 in equal shares; a third of
    // the first cell's organisms swim to the richer second cell. The spectra
    // must stay as they were: no allele appears that no organism carries.
    auto lattice = makeLattice(defaults, 2, 1, 1, 1);
    lattice->getCell(1, 0, 0)->getSubstrates().nsConcentration[0] = 2;
    PopulationGenome genome =
        simpleGenome({}, {GeneticSpectrumVector(0, {1.0f, 2.0f}, {0.5f, 0.5f}, 5, "ch")});
    addPopulation(*lattice, 0, 0, 0, genome, movingTraits(1, 0.5), 1000);
    addPopulation(*lattice, 1, 0, 0, genome, movingTraits(1, 0.5), 1000);
    step(*lattice, {});
    EXPECT_NEAR(sizeIn(*lattice, 1, 0, 0, genome), 1000 + 1000.0 / 3, 1e-9);
    for (uint64_t x = 0; x < 2; ++x) {
        const GeneticSpectrumVector& gene =
            lattice->getCell(x, 0, 0)->getCommunity().getPopulations()[0]->getGenome().getGene(5, 0);
        EXPECT_EQ(listOf(gene.getValues()), (std::vector<float>{1.0f, 2.0f})) << x;
        EXPECT_NEAR(gene.getFrequencies()[0], 0.5f, 1e-6) << x;
        EXPECT_NEAR(gene.getFrequencies()[1], 0.5f, 1e-6) << x;
    }
}

TEST(OrganismTransport, MotileOrganismsWithOneChemotaxisAlleleShiftTheSpectrumOfANeighbourWithSeveral) {
    // A third of the first cell's 1000 organisms, whose chemotaxis gene
    // holds a single allele, swim to the richer second cell, which sends
    // none back. The second cell's gene holds two alleles in equal shares;
    // the arrivals add to the share of the allele they carry:
    // (1000 / 3 + 500) / (4000 / 3) against 500 / (4000 / 3).
    struct Case {
        std::vector<float> from, to;
        uint64_t polymorphicCell;
        std::vector<float> frequencies;
    };
    const Case cases[] = {
        {{1.0f}, {1.0f, 2.0f}, 1, {0.625f, 0.375f}},
        {{2.0f}, {1.0f, 2.0f}, 1, {0.375f, 0.625f}},
    };
    for (const Case& c : cases) {
        auto lattice = makeLattice(defaults, 2, 1, 1, 1);
        lattice->getCell(1, 0, 0)->getSubstrates().nsConcentration[0] = 2;
        const auto genomeOf = [](const std::vector<float>& values) {
            const std::vector<float> shares(values.size(), 1.0f / static_cast<float>(values.size()));
            return simpleGenome({}, {GeneticSpectrumVector(0, values, shares, 5, "ch")});
        };
        addPopulation(*lattice, 0, 0, 0, genomeOf(c.from), movingTraits(1, 0.5), 1000);
        addPopulation(*lattice, 1, 0, 0, genomeOf(c.to), movingTraits(1, 0.5), 1000);
        step(*lattice, {});
        const GeneticSpectrumVector& gene =
            lattice->getCell(c.polymorphicCell, 0, 0)->getCommunity().getPopulations()[0]->getGenome().getGene(5, 0);
        ASSERT_EQ(gene.getValuesCount(), 2) << c.polymorphicCell;
        EXPECT_NEAR(gene.getFrequencies()[0], c.frequencies[0], 1e-6) << c.polymorphicCell;
        EXPECT_NEAR(gene.getFrequencies()[1], c.frequencies[1], 1e-6) << c.polymorphicCell;
    }
}

TEST(OrganismTransport, TheFewestMoversBringTheirAllelesToAnImmobileNeighbour) {
    // A single organism carried by the flow is enough for its N alleles to
    // join the spectrum of the downstream population, which itself cannot
    // move; 0.95 of an organism moves nothing.
    struct Case {
        double size;
        bool arrives;
    };
    for (const Case& c : {Case{2, true}, Case{1.9, false}}) {
        auto lattice = makeLattice(defaults, 2, 1, 1, 1);
        const PopulationGenome upstream = simpleGenome({}, {}, {1.0f, 2.0f}, {0.5f, 0.5f});
        const PopulationGenome downstream = simpleGenome({}, {}, {1.0f, 3.0f}, {0.5f, 0.5f});
        addPopulation(*lattice, 0, 0, 0, upstream, movingTraits(1, 0), c.size);
        PolymorphPopulation& target = addPopulation(*lattice, 1, 0, 0, downstream, movingTraits(0, 0), 1000);
        LatticeStepParameters parameters;
        parameters.flowX = 0.5f;
        step(*lattice, parameters);
        const std::vector<float> values = listOf(target.getGenome().getGene(0, 0).getValues());
        EXPECT_EQ(std::find(values.begin(), values.end(), 2.0f) != values.end(), c.arrives) << c.size;
        EXPECT_DOUBLE_EQ(target.getSize(), c.arrives ? 1001 : 1000) << c.size;
    }
}

TEST(OrganismTransport, GenotypesMoveWithTheirShareOfTheUptake) {
    const ModelParameters monomorph = modelType(kGenotypeModel);
    auto lattice = makeLattice(monomorph, 2, 1, 1, 1);
    PopulationGenome genome = simpleGenome({}, {}, {1.0f, 2.0f}, {0.5f, 0.5f});
    PolymorphPopulation& home = addPopulation(*lattice, 0, 0, 0, genome, movingTraits(1, 0), 1000);
    ASSERT_EQ(home.getGenotypes().size(), 2u);
    home.getNSTaken()[0] = 100;
    LatticeStepParameters parameters;
    parameters.flowX = 0.5f;
    step(*lattice, parameters);

    for (uint64_t x = 0; x < 2; ++x) {
        PolymorphPopulation& population = *lattice->getCell(x, 0, 0)->getCommunity().getPopulations()[0];
        EXPECT_DOUBLE_EQ(population.getSize(), 500) << x;
        double genotypes = 0;
        for (const Genotype& genotype : population.getGenotypes()) {
            if (genotype.size > 0) {
                EXPECT_DOUBLE_EQ(genotype.size, 250) << x;
            }
            genotypes += genotype.size;
        }
        EXPECT_DOUBLE_EQ(genotypes, 500) << x;
        // Half of the uptake left with half of the organisms.
        EXPECT_DOUBLE_EQ(population.getNSTaken()[0], 50) << x;
    }
}

TEST(OrganismTransport, ArrivingGenotypesJoinTheFirstGenotypeWithinTheToleranceOfTheirAlleles) {
    // Upstream, one genotype of 1000 organisms; downstream, two genotypes of
    // 500 of the same kind. Flow 0.5 takes half of each away: 500 arrive,
    // 250 of each downstream genotype leave the lattice.
    struct Case {
        std::vector<float> downstream;
        float upstream;
        std::vector<double> sizes;
    };
    const std::vector<Case> cases{
        {{1.0f, 2.0f}, 1.0005f, {750, 250}}, // within the tolerance of the first
        {{1.0f, 2.0f}, 2.0f, {250, 750}},    // the second's own alleles
        // The first is near enough, though the second is its copy; so are the
        // second's own leaving organisms, which the first loses instead.
        {{1.0f, 1.0008f}, 1.0008f, {500, 500}},
        {{1.0f, 2.0f}, 1.5f, {250, 250, 500}}, // like none: a genotype of its own
    };
    const ModelParameters monomorph = modelType(kGenotypeModel);
    for (const Case& c : cases) {
        auto lattice = makeLattice(monomorph, 2, 1, 1, 1);
        addPopulation(*lattice, 0, 0, 0, simpleGenome({}, {}, {c.upstream}, {1.0f}), movingTraits(1, 0), 1000);
        const PopulationGenome twoAlleles = simpleGenome({}, {}, {1.0f, 2.0f}, {0.5f, 0.5f});
        PolymorphPopulation& downstream = addPopulation(*lattice, 1, 0, 0, twoAlleles, movingTraits(1, 0), 1000);
        ASSERT_EQ(downstream.getGenotypes().size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) downstream.getGenotypes()[k].alleles[0] = {c.downstream[k]};
        LatticeStepParameters parameters;
        parameters.flowX = 0.5f;
        step(*lattice, parameters);
        std::vector<double> sizes;
        for (const Genotype& genotype : downstream.getGenotypes()) sizes.push_back(genotype.size);
        EXPECT_EQ(sizes, c.sizes) << c.upstream;
    }
}

} // namespace

namespace {

// Every cell of a 3x3x2 lattice holds a population of chemotactic organisms
// of its own size and uptake, under an attractant gradient, a flow and
// diffusion, so that every cell receives carried and motile organisms from
// neighbours visited before and after it.
std::unique_ptr<Lattice3D> busyLattice(const ModelParameters& parameters, const PopulationGenome& genome) {
    auto lattice = makeLattice(parameters, 3, 3, 2, 3);
    for (uint64_t x = 0; x < 3; ++x)
        for (uint64_t y = 0; y < 3; ++y)
            for (uint64_t z = 0; z < 2; ++z) {
                const double k = double((x * 3 + y) * 2 + z);
                lattice->getCell(x, y, z)->getSubstrates().nsConcentration[0] = float(1 + (k * 7.0 - 3 * k) / 5);
                PolymorphPopulation& population =
                    addPopulation(*lattice, x, y, z, genome, movingTraits(0.9f, 0.6), 1000 + 137 * k);
                population.getNSTaken()[0] = 5000 + 11 * k;
            }
    return lattice;
}

} // namespace

TEST(OrganismTransport, TheSameMovementsWhateverTheThreads) {
    // Records reach every buffer in the order of a visit of the cells in
    // flat order, whichever thread gathers them; sums over them come out the
    // same to the last bit.
    const PopulationGenome spectra =
        simpleGenome({}, {GeneticSpectrumVector(0, {1.0f, 2.0f}, {0.25f, 0.75f}, 5, "ch")});
    const PopulationGenome genotypes = simpleGenome(
        {}, {GeneticSpectrumVector(0, {0.5f}, {1.0f}, 5, "ch"), GeneticSpectrumVector(1, {2.0f}, {1.0f}, 5, "ch")},
        {1.0f, 2.0f}, {0.5f, 0.5f});
    struct Case {
        const char* name;
        ModelParameters parameters;
        const PopulationGenome& genome;
    };
    for (const Case& c : {Case{"spectra", defaults, spectra}, Case{"genotypes", modelType(kGenotypeModel), genotypes}}) {
        auto one = busyLattice(c.parameters, c.genome);
        auto three = busyLattice(c.parameters, c.genome);
        LatticeStepParameters parameters;
        parameters.flowX = 0.1f;
        parameters.flowY = -0.05f;
        parameters.diffusionRate = 0.03;
        for (int s = 0; s < 3; ++s) {
            parameters.threads = 1;
            step(*one, parameters);
            parameters.threads = 3;
            CountingRecorder recorder;
            three->latticeStep(parameters);
            three->postStep(recorder, 3);
            EXPECT_EQ(recorder.cells, 18) << c.name;
        }
        bool moved = false;
        for (uint64_t x = 0; x < 3; ++x)
            for (uint64_t y = 0; y < 3; ++y)
                for (uint64_t z = 0; z < 2; ++z) {
                    const Environment& a = *one->getCell(x, y, z);
                    const Environment& b = *three->getCell(x, y, z);
                    EXPECT_EQ(a.getSubstrates().nsConcentration, b.getSubstrates().nsConcentration) << c.name;
                    const auto& pa = a.getCommunity().getPopulations();
                    const auto& pb = b.getCommunity().getPopulations();
                    ASSERT_EQ(pa.size(), pb.size()) << c.name;
                    for (std::size_t i = 0; i < pa.size(); ++i) {
                        EXPECT_EQ(pa[i]->getSize(), pb[i]->getSize()) << c.name << " " << x << y << z;
                        EXPECT_EQ(pa[i]->getNSTaken(), pb[i]->getNSTaken()) << c.name;
                        moved = moved || pa[i]->getSize() != 1000 + 137 * double((x * 3 + y) * 2 + z);
                    }
                }
        EXPECT_TRUE(moved) << c.name;
    }
}

TEST(OrganismTransport, ArrivingSpectraAreTheSameWhateverTheThreadsWhenTheMoversGrowAtOnce) {
    // Every cell of a 3x3x2 lattice holds a population whose N alleles are
    // its own, so that every merge takes alleles from the genomes of the
    // organisms that arrive. After two steps two of the first cells, which
    // one thread takes whatever the number of threads, gain a population of
    // a new kind with many alleles: the moving genomes then take far more
    // room than they did on the steps before. Every population must come out
    // of the two steps that follow with the spectra it has on one thread.
    const auto run = [](int threads) {
        auto lattice = makeLattice(defaults, 3, 3, 2, 3);
        for (uint64_t x = 0; x < 3; ++x)
            for (uint64_t y = 0; y < 3; ++y)
                for (uint64_t z = 0; z < 2; ++z) {
                    const float k = float((x * 3 + y) * 2 + z);
                    addPopulation(*lattice, x, y, z, simpleGenome({}, {}, {1.0f, 2.0f + k}, {0.5f, 0.5f}),
                                  movingTraits(0.9f, 0), 1000 + 137 * k);
                }
        std::vector<float> many, even;
        for (int v = 0; v < 300; ++v) {
            many.push_back(0.01f * float(v + 1));
            even.push_back(1.0f / 300);
        }
        const PopulationGenome large =
            simpleGenome({GeneticSpectrumVector(0, 1.0f, 1, "s")}, {}, std::move(many), std::move(even));
        LatticeStepParameters parameters;
        parameters.flowX = 0.1f;
        parameters.flowY = -0.05f;
        parameters.diffusionRate = 0.03;
        parameters.threads = threads;
        for (int s = 0; s < 4; ++s) {
            if (s == 2) {
                addPopulation(*lattice, 0, 0, 0, large, movingTraits(0.9f, 0), 5000);
                addPopulation(*lattice, 0, 1, 1, large, movingTraits(0.9f, 0), 7000);
            }
            CountingRecorder recorder;
            lattice->latticeStep(parameters);
            lattice->postStep(recorder, threads);
        }
        return lattice;
    };
    // Sizes, then values and frequencies of every gene, population after
    // population and cell after cell.
    const auto spectra = [](const Lattice3D& lattice) {
        std::vector<std::vector<float>> lists;
        for (uint64_t at = 0; at < lattice.cellCount(); ++at)
            for (const PolymorphPopulation* population : lattice.cellAt(at)->getCommunity().getPopulations()) {
                lists.push_back({static_cast<float>(population->getSize())});
                for (int type : {0, 1})
                    for (int g = 0; g < population->getGenome().getGenesCount(type); ++g) {
                        const GeneticSpectrumVector& gene = population->getGenome().getGene(type, g);
                        lists.push_back(listOf(gene.getValues()));
                        lists.push_back(listOf(gene.getFrequencies()));
                    }
            }
        return lists;
    };
    const auto alone = spectra(*run(1));
    // The large genomes reached the neighbours of their cells.
    EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](const auto& list) { return list.size() >= 300; }), 4);
    for (int threads : {2, 3}) EXPECT_EQ(spectra(*run(threads)), alone) << threads << " threads";
}

TEST(OrganismTransport, KindsANeighbourLacksJoinItInTheOrderOfAVisitOfTheCells) {
    // Four kinds, told apart by their S gene, around the middle cell of a 3x3
    // plane: it takes the kinds it lacks from its neighbours in flat order
    // (x-1, y-1, y+1, x+1) and their populations in community order; a kind
    // it already took is not taken twice. Any number of threads gives that
    // order in every cell.
    const auto kind = [](int sGene) { return simpleGenome({GeneticSpectrumVector(sGene, 1.0f, 1, "s")}); };
    const auto build = [&] {
        auto lattice = makeLattice(defaults, 3, 3, 1, 3, 1, 4);
        const std::vector<std::array<int, 3>> placed{{0, 1, 1}, {0, 1, 0}, {1, 0, 2}, {1, 2, 3}, {2, 1, 0}};
        for (const auto& [x, y, sGene] : placed)
            addPopulation(*lattice, x, y, 0, kind(sGene), movingTraits(0.5f, 0), 1000);
        return lattice;
    };
    const auto kinds = [](const Lattice3D& lattice, uint64_t x, uint64_t y) {
        std::vector<int32_t> masks;
        for (const PolymorphPopulation* population : lattice.getCell(x, y, 0)->getCommunity().getPopulations())
            masks.push_back(population->getGenome().getID().sMask);
        return masks;
    };
    auto one = build();
    auto three = build();
    LatticeStepParameters parameters;
    parameters.diffusionRate = 0.05;
    parameters.threads = 1;
    one->latticeStep(parameters);
    parameters.threads = 3;
    three->latticeStep(parameters);
    EXPECT_EQ(kinds(*one, 1, 1), (std::vector<int32_t>{2, 1, 4, 8}));
    for (uint64_t x = 0; x < 3; ++x)
        for (uint64_t y = 0; y < 3; ++y) EXPECT_EQ(kinds(*one, x, y), kinds(*three, x, y)) << x << y;
    CountingRecorder recorder;
    one->postStep(recorder);
    three->postStep(recorder, 3);
}

TEST(OrganismTransport, AfterCounterpartsJoinEveryPopulationMatchesItsKindInEveryNeighbour) {
    // The kinds spread over a 6x3 plane, one neighbour further each
    // preparation: three from the cells at x = 0, one from a block at
    // x >= 3 that holds it everywhere. A cell that gains a kind changes the
    // matches of its neighbours; the cells inside the block gain nothing for
    // a while and keep their matches at new places. Every match must then
    // name the population of the same kind in the neighbour, or none,
    // whatever the threads.
    const auto kind = [](int sGene) { return simpleGenome({GeneticSpectrumVector(sGene, 1.0f, 1, "s")}); };
    const auto kindIn = [](const Environment& cell, const GenomeID& id) {
        const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
        for (std::size_t j = 0; j < populations.size(); ++j)
            if (populations[j]->getGenome().getID() == id) return static_cast<int>(j);
        return -1;
    };
    for (int threads : {1, 3}) {
        auto lattice = makeLattice(defaults, 6, 3, 1, 3, 1, 4);
        std::vector<std::array<int, 3>> placed{{0, 0, 0}, {0, 1, 1}, {0, 2, 2}};
        for (int x = 3; x < 6; ++x)
            for (int y = 0; y < 3; ++y) placed.push_back({x, y, 3});
        for (const auto& [x, y, sGene] : placed)
            addPopulation(*lattice, x, y, 0, kind(sGene), movingTraits(0.5f, 0), 1000);
        OrganismTransport transport;
        for (int round = 0; round < 6; ++round) {
            transport.prepare(*lattice, false, threads);
            for (uint64_t flat = 0; flat < lattice->cellCount(); ++flat) {
                const std::vector<PolymorphPopulation*>& populations =
                    lattice->cellAt(flat)->getCommunity().getPopulations();
                ASSERT_EQ(transport.populationCount(flat), populations.size()) << round << " " << flat;
                for (std::size_t i = 0; i < populations.size(); ++i) {
                    for (int direction = 1; direction <= 6; ++direction) {
                        const int64_t at = lattice->neighbourOf(flat, direction);
                        const int expected =
                            at < 0 ? -1 : kindIn(*lattice->cellAt(static_cast<uint64_t>(at)),
                                                 populations[i]->getGenome().getID());
                        EXPECT_EQ(transport.match(flat, static_cast<int>(i), direction), expected)
                            << threads << " threads, round " << round << ", cell " << flat << ", population " << i
                            << ", direction " << direction;
                    }
                }
            }
        }
    }
}

TEST(OrganismTransport, APopulationThatChangedItsKindSinceTheLastStepNoLongerTakesItsOldKind) {
    // Two cells along x hold the same kind, and half of the mobile share
    // flows downstream each step. Between two steps the downstream
    // population gains a gene, as gene transfer would give it: what arrives
    // next is of the old kind and makes a population of its own there.
    for (int threads : {1, 2}) {
        auto lattice = makeLattice(defaults, 2, 1, 1, 1, 1, 2);
        const PopulationGenome genome = simpleGenome({GeneticSpectrumVector(0, 1.0f, 1, "s")});
        addPopulation(*lattice, 0, 0, 0, genome, movingTraits(0.5f, 0), 1000);
        PolymorphPopulation& downstream = addPopulation(*lattice, 1, 0, 0, genome, movingTraits(0.5f, 0), 1000);
        LatticeStepParameters parameters;
        parameters.flowX = 0.5f;
        parameters.threads = threads;
        step(*lattice, parameters);
        ASSERT_EQ(lattice->getCell(1, 0, 0)->getCommunity().getPopulations().size(), 1u) << threads;
        EXPECT_DOUBLE_EQ(sizeIn(*lattice, 1, 0, 0, genome), 1000) << threads; // 250 in, 250 out

        ASSERT_TRUE(downstream.getGenome().addGene(1, 1, {1.0f}, {1.0f}));
        ASSERT_NE(downstream.getGenome().getID(), genome.getID());
        step(*lattice, parameters);
        EXPECT_DOUBLE_EQ(sizeIn(*lattice, 1, 0, 0, genome), 187.5) << threads;
        EXPECT_DOUBLE_EQ(downstream.getSize(), 750) << threads;
    }
}
