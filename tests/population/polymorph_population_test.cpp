#include "population/polymorph_population.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "population/growth_processor.h"
#include "population/infected_polymorph_population.h"
#include "population/phage_polymorph_population.h"
#include "population/population_fixtures.h"
#include "space/environment.h"
#include "strategies/synthesis_registry.h"
#include "support/capture_stderr.h"

namespace {

using namespace fixtures;

// A cell with two nonspecific and one specific substrate.
Environment cell(const ModelParameters& parameters) { return Environment(parameters, SubstratesSet(2, {1, 1}, 1, {1}, 1e-3f), 1e-3f); }

TEST(PolymorphPopulation, RegisterDemandSetsDemandOfItsGenesAndAddsItToTheCell) {
    Environment environment = cell(defaults);
    PolymorphPopulation first(defaults, &environment, 1e6, genome({gene(0, 0)}, {gene(0, 1)}), traits());
    PolymorphPopulation second(defaults, &environment, 2e6, genome({gene(0, 0)}), traits());
    first.registerDemand();
    second.registerDemand();

    EXPECT_FLOAT_EQ(first.getNSDemand()[0], 5.4e-6f);
    EXPECT_FLOAT_EQ(first.getNSDemand()[1], 0.0f); // no gene for substrate 1
    EXPECT_FLOAT_EQ(first.getSSDemand()[0], 5.4e-6f);
    EXPECT_FLOAT_EQ(environment.nsDemand()[0], 5.4e-6f + 1.08e-5f);
    EXPECT_FLOAT_EQ(environment.nsDemand()[1], 0.0f);
    EXPECT_FLOAT_EQ(environment.ssDemand()[0], 5.4e-6f);
}

TEST(PolymorphPopulation, TakingIsLimitedByCapacityTimesSize) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 10, genome({gene(0, 0)}, {gene(0, 1)}), traits(10, 10));
    struct Case {
        const char* kind;
        std::vector<double>& taken;
        double (PolymorphPopulation::*take)(int, double);
    };
    for (const Case& c : {Case{"NS", population.getNSTaken(), &PolymorphPopulation::takeNS},
                          Case{"SS", population.getSSTaken(), &PolymorphPopulation::takeSS}}) {
        SCOPED_TRACE(c.kind);
        c.taken[0] = 80;
        EXPECT_DOUBLE_EQ((population.*c.take)(0, 50), 20);
        EXPECT_DOUBLE_EQ(c.taken[0], 100);
        EXPECT_DOUBLE_EQ((population.*c.take)(0, 50), 0);
        EXPECT_DOUBLE_EQ((population.*c.take)(7, 50), 0); // no such substrate
    }
}

TEST(PolymorphPopulation, ConsumeOwnProductsMovesProductsOnlyOfConsumedSubstrates) {
    Environment environment = cell(defaults);
    struct Case {
        const char* name;
        PopulationGenome genome;
        double taken, produced;
    };
    const Case cases[] = {
        {"with S gene 0", genome({gene(0, 0)}, {gene(0, 1)}), 30.095, 0},
        {"without S gene 0", genome({gene(0, 0)}, {}, {gene(0, 2)}), 0.095, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolymorphPopulation population(defaults, &environment, 10, c.genome, traits(10, 10));
        population.getNSTaken()[1] = 2000;
        population.getSSTaken()[0] = 95;
        population.setProduced(0, 30);
        population.consumeOwnProducts();
        EXPECT_DOUBLE_EQ(population.getNSTaken()[1], 2);
        EXPECT_NEAR(population.getSSTaken()[0], c.taken, 1e-12);
        EXPECT_DOUBLE_EQ(population.getSSProduced()[0], c.produced);
        EXPECT_FALSE(population.isReleased());
        EXPECT_FALSE(population.isGrown());
    }
}

TEST(PolymorphPopulation, ReleaseAddsLastProductionThenComputesTheNextAndConsumesAfterGrowth) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 1000, genome({gene(0, 0)}, {gene(0, 1)}, {gene(0, 2)}),
                                   traits(10, 1e12));
    useStrategy(population, [](double amount, const Floats&) { return amount; });

    population.releaseProducts(); // nothing produced yet
    EXPECT_FLOAT_EQ(environment.substrates.ssConcentration[0], 1);
    EXPECT_DOUBLE_EQ(population.getSSProduced()[0], 1000 * 1e7);
    EXPECT_TRUE(population.isReleased());

    growOnce(population, 0);
    EXPECT_TRUE(population.isGrown());
    population.releaseProducts(); // releases 1e10 molecules, then consumes the new production itself
    const double added = 1e10 / (1e-3f * 6.02e23 * 0.001f);
    EXPECT_FLOAT_EQ(environment.substrates.ssConcentration[0], static_cast<float>(1 + added));
    EXPECT_DOUBLE_EQ(population.getSSProduced()[0], 0);
    EXPECT_FALSE(population.isReleased());
    EXPECT_FALSE(population.isGrown());
}

TEST(PolymorphPopulation, DescribeCodeListsMaskBitsPerSubstrateThenTheOtherMasks) {
    struct Case {
        const char* name;
        SubstratesSet substrates;
        PopulationGenome genome;
        const char* code;
    };
    const Case cases[] = {
        {"two N genes and an S gene", SubstratesSet(2, {1, 1}, 1, {1}, 1), genome({gene(0, 0), gene(1, 0)}, {gene(0, 1)}),
         "| 1 1 | 1 | 0 | immune: 0 | phages: 0 | chemotaxis: 0 |"},
        {"only S gene 0", SubstratesSet(1, {1}, 1, {1}, 1), genome({}, {gene(0, 1)}),
         "| 0 | 1 | 0 | immune: 0 | phages: 0 | chemotaxis: 0 |"},
        {"P gene 1 and the other masks", SubstratesSet(1, {1}, 2, {1, 1}, 1),
         genome({gene(0, 0)}, {}, {gene(1, 2)}, {gene(3, 3)}, {gene(1, 5)}),
         "| 1 | 0 0 | 0 1 | immune: 8 | phages: 0 | chemotaxis: 2 |"},
        {"no N, S or P gene", SubstratesSet(1, {1}, 1, {1}, 1), genome({}, {}, {}, {gene(3, 3)}),
         "| | | | immune: 8 | phages: 0 | chemotaxis: 0 |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment(defaults, c.substrates, 1);
        PolymorphPopulation population(defaults, &environment, 100, c.genome, traits());
        EXPECT_EQ(population.describeCode(), c.code);
    }
}

TEST(PolymorphPopulation, SusceptibleUnlessImmuneToThePhageType) {
    Environment environment = cell(defaults);
    const std::vector<GeneticSpectrumVector> type3{gene(3, 4)}, type2{gene(2, 4)};
    PolymorphPopulation immune(defaults, &environment, 100, genome({gene(0, 0)}, {}, {}, {gene(1, 3), gene(3, 3)}), traits());
    PolymorphPopulation plain(defaults, &environment, 100, genome({gene(0, 0)}), traits());
    InfectedPolymorphPopulation infected(defaults, &environment, 100, genome({gene(0, 0)}), traits(), type2, 0.5f, 0, 1);
    PhagePolymorphPopulation phage(defaults, &environment, 100, genome({}), PhagePolymorphPopulation::phageTraits(), type2);

    EXPECT_FALSE(immune.isSusceptible(type3));
    EXPECT_TRUE(immune.isSusceptible(type2));
    EXPECT_TRUE(plain.isSusceptible(type3));
    EXPECT_FALSE(infected.isSusceptible(type3));
    EXPECT_FALSE(phage.isSusceptible(type3));
    EXPECT_EQ(plain.getKind(), 0);
    EXPECT_EQ(infected.getKind(), 1);
    EXPECT_EQ(phage.getKind(), 2);
}

TEST(PolymorphPopulation, MetabolicGeneOutsideTheCellsSubstratesIsRefusedAtConstruction) {
    Environment environment = cell(defaults);
    CaptureStderr err;
    PolymorphPopulation population(defaults, &environment, 1000, genome({gene(0, 0), gene(5, 0)}, {}, {gene(1, 2)}),
                                   traits());
    EXPECT_NE(err.text().find("N gene 6"), std::string::npos) << err.text();
    EXPECT_NE(err.text().find("P gene 2"), std::string::npos) << err.text();
    EXPECT_FALSE(population.genesFitSubstrates());
    EXPECT_EQ(population.getGrowthProcessor(), nullptr);
    EXPECT_EQ(population.getSynthesisStrategy(), nullptr);

    population.registerDemand(); // the valid gene still declares its demand
    EXPECT_GT(environment.nsDemand()[0], 0);
    population.releaseProducts();
    growOnce(population, 0);
    EXPECT_DOUBLE_EQ(population.getSize(), 1000);

    CaptureStderr copyErr; // reported once, not again by every copy
    PolymorphPopulation copy(population, 500);
    EXPECT_EQ(copyErr.text(), "");
    EXPECT_EQ(copy.getGrowthProcessor(), nullptr);
}

TEST(PolymorphPopulation, PopulationWithoutMetabolicGenesOrKnownStrategyDoesNotGrow) {
    Environment environment = cell(defaults);
    PolymorphPopulation geneless(defaults, &environment, 1000, genome({}, {}, {}, {gene(1, 3)}), traits());
    EXPECT_EQ(geneless.getGrowthProcessor(), nullptr);
    EXPECT_EQ(geneless.getSynthesisStrategy(), nullptr);
    EXPECT_TRUE(geneless.getNSTaken().empty());
    geneless.releaseProducts();
    EXPECT_TRUE(geneless.isReleased());
    growOnce(geneless, 0);
    EXPECT_DOUBLE_EQ(geneless.getSize(), 1000);

    CaptureStderr err;
    PolymorphPopulation unknown(defaults, &environment, 1000, genome({gene(0, 0)}), traits(10, 10, "NOPE"));
    EXPECT_EQ(err.text(), "No such increaser: NOPE\tno Processor has been created\n");
    unknown.getNSTaken()[0] = 1e6;
    growOnce(unknown, 0);
    EXPECT_DOUBLE_EQ(unknown.getSize(), 1000);
    EXPECT_FLOAT_EQ(unknown.getRelativeGrowth(), 0);
}

TEST(PolymorphPopulation, GrowRecordsRelativeGrowthAndADeadPopulationStaysAtZero) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 100, genome({gene(0, 0)}), traits());
    useStrategy(population, [](double amount, const Floats&) { return 3 * amount; });
    growOnce(population, 1e9);
    EXPECT_DOUBLE_EQ(population.getSize(), 300);
    EXPECT_FLOAT_EQ(population.getRelativeGrowth(), 2);

    population.setSize(0);
    growOnce(population, 1e9);
    EXPECT_FLOAT_EQ(population.getRelativeGrowth(), 0);
}

TEST(PolymorphPopulation, CopyWithSizeKeepsTheTemplateButMakesItsOwnObjects) {
    const ModelParameters parameters = modelType(1);
    Environment environment = cell(parameters);
    PolymorphPopulation source(parameters, 2, 1, 100, genome({gene(0, 0, {1, 2}, {0.5f, 0.5f})}), traits(3, 4));
    source.setIndex(4);
    source.setSynthesisStrategy("SIMPLE");
    source.setEnvironment(&environment);

    PolymorphPopulation copy(source, 40);
    EXPECT_DOUBLE_EQ(copy.getSize(), 40);
    EXPECT_EQ(copy.getIndex(), 4);
    EXPECT_EQ(copy.getEnvironment(), &environment);
    EXPECT_EQ(copy.getTrophicStrategyName(), "SYMBIOTIC");
    EXPECT_EQ(copy.getSynthesisStrategyName(), "");
    EXPECT_DOUBLE_EQ(copy.getNSCapacity(), 3);
    EXPECT_DOUBLE_EQ(copy.getSSCapacity(), 4);
    EXPECT_EQ(copy.getNSTaken().size(), 2u);
    ASSERT_NE(copy.getGrowthProcessor(), nullptr);
    EXPECT_NE(copy.getGrowthProcessor(), source.getGrowthProcessor());
    EXPECT_TRUE(copy.getGrowthProcessor()->hasStrategy());
    ASSERT_NE(copy.getSynthesisStrategy(), nullptr);
    ASSERT_EQ(copy.getGenotypes().size(), 2u);
    EXPECT_DOUBLE_EQ(copy.getGenotypes()[0].size, 20);
    EXPECT_DOUBLE_EQ(copy.getGenotypes()[1].size, 20);

    // A transfer template has no processor; its copies do.
    PolymorphPopulation transferTemplate(parameters, 2, 1, &environment, 100, genome({gene(0, 0)}), traits());
    EXPECT_EQ(transferTemplate.getGrowthProcessor(), nullptr);
    PolymorphPopulation fromTemplate(transferTemplate, 50);
    EXPECT_NE(fromTemplate.getGrowthProcessor(), nullptr);
}

TEST(PolymorphPopulation, CopiesShareOnlyObjectsThatKeepNoState) {
    // Copies grow on other threads than their source: a processor or strategy
    // may be shared only when nothing in it changes while it works.
    const struct {
        int modelType;
        const char* trophic;
        bool sharesProcessor;
    } cases[] = {
        {2, "SYMBIOTIC", true},
        {2, "LIEBIG", true},
        {2, "IN_OUT", false}, // remembers the populations it has grown
        {1, "SYMBIOTIC", false}, // the genotype model reads a mutation schedule per population
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.trophic) + " in model type " + std::to_string(c.modelType));
        const ModelParameters parameters = modelType(c.modelType);
        PolymorphPopulation source(parameters, 1, 1, 100, genome({gene(0, 0)}), traits(3, 4, c.trophic));
        PolymorphPopulation copy(source, 50);
        ASSERT_NE(copy.getGrowthProcessor(), nullptr);
        EXPECT_EQ(copy.getGrowthProcessor() == source.getGrowthProcessor(), c.sharesProcessor);
        EXPECT_EQ(copy.getSynthesisStrategy(), source.getSynthesisStrategy()); // SIMPLE keeps nothing

        // A population made anew from the same genome and traits (as the
        // copies a neighbour or a transfer adds to a cell) shares the same.
        PolymorphPopulation made(parameters, 1, 1, 0, source.copyGenome(), source.getTraits());
        made.setSynthesisStrategy(source.getSynthesisStrategyName());
        made.shareConstantsOf(source);
        EXPECT_EQ(&made.getKindConstants(), &source.getKindConstants());
        ASSERT_NE(made.getGrowthProcessor(), nullptr);
        EXPECT_EQ(made.getGrowthProcessor() == source.getGrowthProcessor(), c.sharesProcessor);
        EXPECT_EQ(made.getSynthesisStrategy(), source.getSynthesisStrategy());
    }

    // Other traits or other genes: nothing is taken.
    const ModelParameters parameters = modelType(2);
    PolymorphPopulation source(parameters, 1, 1, 100, genome({gene(0, 0)}), traits(3, 4));
    PopulationTraits faster = source.getTraits();
    faster.motility = 0.75;
    PolymorphPopulation moving(parameters, 1, 1, 0, source.copyGenome(), faster);
    PolymorphPopulation otherGene(parameters, 2, 1, 0, genome({gene(1, 0)}), source.getTraits());
    for (PolymorphPopulation* other : {&moving, &otherGene}) {
        other->shareConstantsOf(source);
        EXPECT_NE(&other->getKindConstants(), &source.getKindConstants());
        EXPECT_NE(other->getGrowthProcessor(), source.getGrowthProcessor());
    }
    EXPECT_DOUBLE_EQ(moving.getMotility(), 0.75);
}

TEST(PolymorphPopulation, SetSynthesisStrategyRecordsNameAndIdInTheGenome) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 100, genome({gene(0, 0)}), traits());
    population.getGenome().setID([&] {
        GenomeID id = population.getGenome().getID();
        id.synthesisStrategyId = 7;
        return id;
    }());
    population.setSynthesisStrategy("");
    EXPECT_EQ(population.getSynthesisStrategyName(), "SIMPLE");
    EXPECT_EQ(population.getGenome().getID().synthesisStrategyId, synthesisStrategyIndex("SIMPLE"));

    CaptureStderr err;
    population.setSynthesisStrategy("simple");
    EXPECT_NE(err.text().find("Can't find the synthesis strategy:\tsimple"), std::string::npos);
    EXPECT_NE(err.text().find("Bad synthesis strategy index!"), std::string::npos);
    EXPECT_NE(population.getSynthesisStrategy(), nullptr);
    EXPECT_EQ(population.getGenome().getID().synthesisStrategyId, -1);
}

TEST(PolymorphPopulation, MisusedAppendSubpopulationIsReportedPerKind) {
    Environment environment = cell(defaults);
    const std::vector<GeneticSpectrumVector> phageGenes{gene(0, 4)};
    PolymorphPopulation plain(defaults, &environment, 100, genome({gene(0, 0)}), traits());
    InfectedPolymorphPopulation infected(defaults, &environment, 100, genome({gene(0, 0)}), traits(), phageGenes, 0.5f, 0, 1);
    PhagePolymorphPopulation phage(defaults, &environment, 100, genome({}), PhagePolymorphPopulation::phageTraits(), phageGenes);
    const std::string wrong = "Wrong append subpopulation, use inherited classes: Infected or Phage\n";

    struct Case {
        const char* name;
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {"polymorph, phage form", [&] { plain.appendSubpopulation(10, phageGenes); }, wrong},
        {"polymorph, infected form", [&] { plain.appendSubpopulation(plain.getGenome(), 10, phageGenes, 5, 1); }, wrong},
        {"phage, infected form", [&] { phage.appendSubpopulation(plain.getGenome(), 10, phageGenes, 5, 1); }, wrong},
        {"infected, phage form", [&] { infected.appendSubpopulation(10, phageGenes); },
         "InfectedPolymorphPopulation::appendSubpopulation (line 119): deprecated method\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStderr err;
        c.call();
        EXPECT_EQ(err.text(), c.message);
    }
    EXPECT_DOUBLE_EQ(plain.getSize(), 100);
    EXPECT_DOUBLE_EQ(infected.getSize(), 100);
    EXPECT_DOUBLE_EQ(phage.getSize(), 100);
}

TEST(PolymorphPopulation, InfectedAndPhagePopulationsKeepTheirExtraFieldsInCopies) {
    Environment environment = cell(defaults);
    const std::vector<GeneticSpectrumVector> phageGenes{gene(2, 4, {10, 20}, {0.5f, 0.5f}, "V")};
    InfectedPolymorphPopulation grown(defaults, &environment, 100, genome({gene(0, 0)}), traits(), phageGenes, 0.5f, 7, 1);
    InfectedPolymorphPopulation shrunk(defaults, &environment, 100, genome({gene(0, 0)}), traits(), phageGenes, -0.1f, 7, 1);
    EXPECT_FLOAT_EQ(grown.getLysisFraction(), 1);
    EXPECT_FLOAT_EQ(grown.getRelativeGrowth(), 0.5f);
    EXPECT_FLOAT_EQ(shrunk.getLysisFraction(), 0); // the host did not grow

    InfectedPolymorphPopulation infectedCopy(grown, 30);
    EXPECT_DOUBLE_EQ(infectedCopy.getSize(), 30);
    EXPECT_DOUBLE_EQ(infectedCopy.getPhageLoad(), 7);
    EXPECT_FLOAT_EQ(infectedCopy.getLysisFraction(), 1);
    EXPECT_EQ(infectedCopy.getPhageGenes().size(), 1u);

    PhagePolymorphPopulation phage(defaults, &environment, 1e6, genome({}), PhagePolymorphPopulation::phageTraits(), phageGenes);
    EXPECT_EQ(phage.getPhageType(), 2);
    EXPECT_EQ(phage.getGrowthProcessor(), nullptr);
    EXPECT_FLOAT_EQ(phage.getOutflowCoefficient(), 1);
    EXPECT_DOUBLE_EQ(phage.takeNS(0, 100), 0);
    PhagePolymorphPopulation phageCopy(phage, 20);
    EXPECT_EQ(phageCopy.getPhageType(), 2);
    EXPECT_EQ(phageCopy.getTrophicStrategyName(), "Virus increaser");
}

TEST(PolymorphPopulation, DescribeListsTheSpectraOfEachKind) {
    Environment environment = cell(defaults);
    const std::vector<GeneticSpectrumVector> phageGenes{gene(0, 4, {10}, {1}, "V")};
    const PopulationGenome host = genome({gene(0, 0, {1, 2}, {0.5f, 0.5f}, "n")}, {}, {}, {gene(1, 3, {1}, {1}, "i")},
                                         {gene(0, 5, {3}, {1}, "c")});
    PolymorphPopulation plain(defaults, &environment, 100, host, traits());
    InfectedPolymorphPopulation infected(defaults, &environment, 100, host, traits(), phageGenes, 0.5f, 0, 1);
    PhagePolymorphPopulation phage(defaults, &environment, 100, genome({}), PhagePolymorphPopulation::phageTraits(), phageGenes);

    EXPECT_EQ(plain.describe(), "Polymorph:\t# n\t(1, 0.5)\t(2, 0.5)\t# i\t(1, 1)\t# c\t(3, 1)");
    EXPECT_EQ(infected.describe(), "Infected:\t# n\t(1, 0.5)\t(2, 0.5)\t# i\t(1, 1)\t# V\t(10, 1)\t# c\t(3, 1)");
    EXPECT_EQ(phage.describe(), "Phage:\t# V\t(10, 1)");
}

TEST(PolymorphPopulation, AddGenotypeMergesEqualAllelesWithinTolerance) {
    const ModelParameters parameters = modelType(1);
    Environment environment = cell(parameters);
    PolymorphPopulation population(parameters, &environment, 100, genome({gene(0, 0, {1})}), traits());
    ASSERT_EQ(population.getGenotypes().size(), 1u);

    Genotype close;
    close.size = 5;
    close.alleles[0] = {1.0005f};
    population.addGenotype(close);
    ASSERT_EQ(population.getGenotypes().size(), 1u);
    EXPECT_DOUBLE_EQ(population.getGenotypes()[0].size, 105);

    Genotype other = close;
    other.alleles[0] = {1.002f};
    population.addGenotype(other);
    ASSERT_EQ(population.getGenotypes().size(), 2u);
    EXPECT_DOUBLE_EQ(population.getGenotypes()[1].size, 5);
}

} // namespace
