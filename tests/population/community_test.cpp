#include "population/community.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "population/infected_polymorph_population.h"
#include "population/phage_polymorph_population.h"
#include "population/population_fixtures.h"
#include "space/environment.h"
#include "support/capture_stderr.h"
#include "support/allele_list.h"

namespace {

using namespace fixtures;

// A cell with one nonspecific and one specific substrate.
SubstratesSet substrates() { return SubstratesSet(1, {1}, 1, {1}, 1e-3f); }

// Declares a registry template with the fixture's coefficients.
bool declare(Community& registry, const PopulationGenome& g, double size) {
    const PopulationTraits t = traits();
    return registry.addNewPopulation(1, 1, g, size, t.motility, t.deathCoefficient, t.outflowCoefficient,
                                     t.productionRate, t.nsCapacity, t.ssCapacity, t.trophicStrategyName);
}

TEST(Community, SecondDeclarationOfAKnownIdentifierIsRefusedWithItsDiagnostic) {
    Community registry{defaults};
    ASSERT_TRUE(declare(registry, genome({gene(0, 0, {1})}), 100));
    // Same strategies and gene numbers, other allele values: the same kind.
    const PopulationGenome again = genome({gene(0, 0, {7})});
    CaptureStderr err;
    EXPECT_FALSE(declare(registry, again, 50));

    const std::string id = again.getID().toString();
    // The refusal prints the known identifier, its position in the list (0) and the result of
    // comparing it with the new one.
    EXPECT_EQ(err.text(), "Can't add a population, use another addNewPopulation method\n"
                          "it->first = " + id + "\n"
                          "\tit->second = 0\n" +
                          id + " == " + id + " ? 1\n");
    // Refusing is not merging: the size stays 100 instead of becoming 150, and allele 1 is not
    // joined by 7.
    ASSERT_EQ(registry.getPopulationCount(), 1);
    EXPECT_DOUBLE_EQ(registry.getPopulations()[0]->getSize(), 100);
    EXPECT_EQ(listOf(registry.getPopulations()[0]->getGenome().getGene(0, 0).getValues()), Floats{1});
}

TEST(Community, GenomeFormMakesANewPopulationOrMergesIntoTheKnownOne) {
    Environment cell(defaults, substrates(), 1e-3f);
    Community& community = cell.getCommunity();
    PopulationTraits modelTraits = traits();
    modelTraits.productionRate = 0.1; // not a single-precision value
    PolymorphPopulation model(defaults, 1, 1, 100, genome({gene(0, 0)}), modelTraits);

    // The result is 1 when a new entry is made and 0 when the organisms merge into a known one.
    EXPECT_EQ(community.addNewPopulation(genome({gene(0, 0, {1})}), 300, model), 1);
    ASSERT_EQ(community.getPopulationCount(), 1);
    PolymorphPopulation& made = *community.getPopulations()[0];
    EXPECT_EQ(made.getEnvironment(), &cell);
    EXPECT_EQ(made.getIndex(), 0);
    // The rate ends up rounded to single precision; double(0.1f) differs from 0.1, so comparing
    // with plain 0.1 would fail.
    EXPECT_EQ(made.getProductionRate(), double(0.1f));
    EXPECT_EQ(made.getSynthesisStrategyName(), "SIMPLE");

    EXPECT_EQ(community.addNewPopulation(genome({gene(0, 0, {3})}), 100, model), 0);
    EXPECT_EQ(community.getPopulationCount(), 1);
    // The merge changes the same object, so the reference taken above stays valid. Sizes add, 300
    // + 100 = 400, and each allele is weighted by its organisms: 300 / 400 = 0.75 and 100 / 400 =
    // 0.25.
    EXPECT_DOUBLE_EQ(made.getSize(), 400);
    EXPECT_EQ(listOf(made.getGenome().getGene(0, 0).getValues()), (Floats{1, 3}));
    EXPECT_EQ(listOf(made.getGenome().getGene(0, 0).getFrequencies()), (Floats{0.75f, 0.25f}));

    EXPECT_EQ(community.addNewTemplate(1, 1, genome({gene(0, 0)}, {gene(0, 1)}), 5, model), 1);
    // An entry made as a template has no growth processor, so code that walks the populations must
    // allow for nullptr here.
    EXPECT_EQ(community.getPopulations()[1]->getGrowthProcessor(), nullptr);
}

TEST(Community, CopiesJoinTheListsOfTheirKindAndPhagesAreNoOrganisms) {
    Environment source(defaults, substrates(), 1e-3f);
    Community& sourceCommunity = source.getCommunity();
    PolymorphPopulation model(defaults, 1, 1, 100, genome({gene(0, 0)}), traits());
    sourceCommunity.addNewPopulation(genome({gene(0, 0)}), 100, model);
    sourceCommunity.addInfectedPopulation(genome({gene(0, 0)}), 50, model, {gene(1, 4)}, 5);
    sourceCommunity.addPhagePopulation({gene(2, 4)}, 1e6);

    Environment target(defaults, substrates(), 1e-3f);
    Community& community = target.getCommunity();
    // The copies take size 7 whatever the originals hold (100, 50 and 1e6), and they belong to the
    // target cell, not to the source.
    for (PolymorphPopulation* population : sourceCommunity.getPopulations()) {
        PolymorphPopulation* copy = community.addCopy(7, *population, &target);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getKind(), population->getKind());
        EXPECT_EQ(copy->getGenome().getID(), population->getGenome().getID());
        EXPECT_EQ(copy->getEnvironment(), &target);
    }
    // A copy does not look for its identifier: a second copy is a new entry.
    community.addCopy(3, *sourceCommunity.getPhagePopulations()[0], &target);

    ASSERT_EQ(community.getPopulationCount(), 4);
    EXPECT_EQ(community.getInfectedPopulations().size(), 1u);
    ASSERT_EQ(community.getPhagePopulations().size(), 2u);
    EXPECT_EQ(community.getPhagePopulations()[1], community.getPopulations()[3]);
    EXPECT_EQ(community.getPopulations()[3]->getIndex(), 3);
    // The first phage copy stands at 2 and the second at 3 under the same identifier; the index
    // keeps the later position.
    EXPECT_EQ(community.getGenomeIndex().at(sourceCommunity.getPhagePopulations()[0]->getGenome().getID()), 3);
    EXPECT_EQ(community.getSizes(), (std::vector<double>{7, 7, 7, 3}));
    // Phages are left out of the total: 7 + 7 = 14, without their 7 and 3.
    EXPECT_DOUBLE_EQ(community.getTotalSize(), 14);
    EXPECT_FLOAT_EQ(community.getInfectedPopulations()[0]->getLysisFraction(), 0); // host did not grow
}

TEST(Community, ACopySharesTheConstantsOfItsKindUnlessItsCellCannotHoldItsGenes) {
    // The model has taken up and made substances and grown; a copy starts
    // afresh but runs the same growth processor and synthesis strategy.
    Environment source(defaults, substrates(), 1e-3f);
    source.getCommunity().addNewPopulation(genome({gene(0, 0)}, {gene(0, 1)}, {gene(0, 2)}), 100,
                                           PolymorphPopulation(defaults, 1, 1, 100, genome({gene(0, 0)}), traits()));
    PolymorphPopulation& model = *source.getCommunity().getPopulations()[0];
    model.takeNS(0, 5);
    model.setProduced(0, 3);
    growOnce(model);
    ASSERT_NE(model.getGrowthProcessor(), nullptr);

    Environment target(defaults, substrates(), 1e-3f);
    const PolymorphPopulation& copy = *target.getCommunity().addCopy(0, model, &target);
    EXPECT_EQ(&copy.getKindConstants(), &model.getKindConstants());
    EXPECT_EQ(copy.getGrowthProcessor(), model.getGrowthProcessor());
    EXPECT_EQ(copy.getSynthesisStrategy(), model.getSynthesisStrategy());
    EXPECT_EQ(copy.getSynthesisStrategyName(), "SIMPLE");
    EXPECT_EQ(copy.getGenome().getID(), model.getGenome().getID());
    EXPECT_EQ(copy.getNSTaken(), (std::vector<double>{0}));
    EXPECT_EQ(copy.getSSProduced()[0], 0);
    EXPECT_FALSE(copy.isGrown());
    EXPECT_EQ(copy.getRelativeGrowth(), 0);

    // A cell without the specific substrate of the S gene: the copy says so
    // and neither grows nor produces, as any population of its genes there.
    Environment bare(defaults, SubstratesSet(1, {1}, 0, {}, 1e-3f), 1e-3f);
    CaptureStderr err;
    const PolymorphPopulation& stranded = *bare.getCommunity().addCopy(0, model, &bare);
    EXPECT_NE(err.text().find("refers to specific substrate 1, but there are 0"), std::string::npos) << err.text();
    EXPECT_FALSE(stranded.genesFitSubstrates());
    EXPECT_EQ(stranded.getGrowthProcessor(), nullptr);
    EXPECT_EQ(stranded.getSynthesisStrategyName(), "SIMPLE");
}

// A population of a kind the community does not know.
class StrangePopulation : public PolymorphPopulation {
public:
    using PolymorphPopulation::PolymorphPopulation;
    int getKind() const override { return 7; }
};

TEST(Community, CopyOfAnUnknownKindIsRefused) {
    Community community{defaults};
    StrangePopulation strange(defaults, 1, 1, 100, genome({gene(0, 0)}), traits());
    CaptureStderr err;
    // An unknown kind yields nullptr and no entry, so a caller has to test the result before using
    // the copy.
    EXPECT_EQ(community.addCopy(10, strange, nullptr), nullptr);
    EXPECT_EQ(err.text(), "Bad type ID! Population was not added\n");
    EXPECT_EQ(community.getPopulationCount(), 0);
}

TEST(Community, AdditionsToACellOrToTheRegistryStayWhereTheyWereMade) {
    // Cells start with the registry's identifier index and share it until
    // one of them adds a population.
    Community registry{defaults};
    declare(registry, genome({gene(0, 0)}), 100);
    // The vector gives one size for each registry population, in place of the 100 declared there,
    // and the cell takes ownership of the new community.
    Environment first(std::make_unique<Community>(registry, std::vector<double>{10}), substrates(), 1e-3f);
    Environment second(std::make_unique<Community>(registry, std::vector<double>{20}), substrates(), 1e-3f);
    const PolymorphPopulation& model = *registry.getPopulations()[0];

    const PopulationGenome added = genome({gene(0, 0)}, {gene(0, 1)});
    EXPECT_EQ(first.getCommunity().addNewPopulation(added, 5, model), 1);
    EXPECT_EQ(first.getCommunity().getGenomeIndex().at(added.getID()), 1);
    // The first cell must get an index of its own before changing it; writing to the shared one
    // would make the new kind show up here and in the registry.
    EXPECT_EQ(second.getCommunity().getGenomeIndex().find(added.getID()), second.getCommunity().getGenomeIndex().end());
    EXPECT_EQ(registry.getGenomeIndex().size(), 1u);

    // Merged, not added twice, in the cell that has it; new in the other.
    EXPECT_EQ(first.getCommunity().addNewPopulation(added, 5, model), 0);
    EXPECT_EQ(second.getCommunity().addNewPopulation(added, 7, model), 1);
    EXPECT_DOUBLE_EQ(first.getCommunity().getPopulations()[1]->getSize(), 10);
    EXPECT_DOUBLE_EQ(second.getCommunity().getPopulations()[1]->getSize(), 7);

    const PopulationGenome declaredLater = genome({gene(1, 0)});
    declare(registry, declaredLater, 100);
    // Position 1 now means this kind in the registry but the earlier added one in both cells, so
    // positions cannot be exchanged between communities once they have diverged.
    EXPECT_EQ(registry.getGenomeIndex().at(declaredLater.getID()), 1);
    EXPECT_EQ(first.getCommunity().getGenomeIndex().size(), 2u);
    EXPECT_EQ(first.getCommunity().getGenomeIndex().find(declaredLater.getID()),
              first.getCommunity().getGenomeIndex().end());
}

TEST(Community, CellCopyOfAMixedRegistryTakesTheGivenSizes) {
    Community registry{defaults};
    declare(registry, genome({gene(0, 0)}), 100);
    Environment somewhere(defaults, substrates(), 1e-3f);
    registry.addCopy(5, InfectedPolymorphPopulation(defaults, &somewhere, 5, genome({gene(0, 0)}), traits(), {gene(1, 4)},
                                                    0.5f, 0, 1),
                     nullptr);
    registry.addPhagePopulation({gene(1, 4)}, 1e3);

    Environment cell(std::make_unique<Community>(registry, std::vector<double>{10, 20, 30}), substrates(), 1e-3f);
    const Community& community = cell.getCommunity();
    ASSERT_EQ(community.getPopulationCount(), 3);
    EXPECT_EQ(community.getSizes(), (std::vector<double>{10, 20, 30}));
    ASSERT_EQ(community.getInfectedPopulations().size(), 1u);
    ASSERT_EQ(community.getPhagePopulations().size(), 1u);
    // The lists by kind must point at the cell's own copies; pointers carried over from the
    // registry would make both work on the same populations.
    EXPECT_EQ(community.getInfectedPopulations()[0], community.getPopulations()[1]);
    EXPECT_EQ(community.getPhagePopulations()[0], community.getPopulations()[2]);
    EXPECT_EQ(community.getGenomeIndex(), registry.getGenomeIndex());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(community.getPopulations()[i]->getIndex(), i);
        EXPECT_EQ(community.getPopulations()[i]->getEnvironment(), &cell);
        EXPECT_NE(community.getPopulations()[i], registry.getPopulations()[i]);
    }
    EXPECT_EQ(community.getPhagePopulations()[0]->getPhageType(), 1);
}

TEST(Community, GrowAllTellsTheGrowthCodeWhichPopulationItGrows) {
    Environment cell(defaults, substrates(), 1e-3f);
    Community& community = cell.getCommunity();
    PolymorphPopulation model(defaults, 1, 1, 100, genome({gene(0, 0)}), traits());
    community.addNewPopulation(genome({gene(0, 0)}), 100, model);
    community.addPhagePopulation({gene(0, 4)}, 10); // dies at its growth
    community.addNewPopulation(genome({}, {gene(0, 1)}), 200, model);

    GrowthContext growth;
    std::vector<int> seen;
    // Entry 1 is the phage, which is given no strategy here, so the recorded indices skip it.
    for (int i : {0, 2}) {
        useStrategy(*community.getPopulations()[i], [&seen, &growth](double amount, const Floats&) {
            // growAll has to set populationIndex before it calls a population's strategy; the
            // lambda reads it through a reference to the same context that is passed in below.
            seen.push_back(growth.populationIndex);
            return amount * 2;
        });
    }
    growth.growthCounter = 5;
    community.growAll(community.getTotalSize(), 1, growth);
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    // The counter rises once for the whole step, from 5 to 6, not once per population.
    EXPECT_EQ(growth.growthCounter, 6);
    EXPECT_EQ(community.getSizes(), (std::vector<double>{200, 0, 400}));
}

TEST(Community, PrintCodesNumbersPopulationsFromOne) {
    Community registry{defaults};
    declare(registry, genome({gene(0, 0)}), 100);
    declare(registry, genome({}, {gene(0, 1)}, {}, {gene(2, 3)}), 100);
    std::ostringstream out;
    registry.printCodes(out);
    // A gene sets the bit of its number, so immune gene 2 prints as 1 << 2 = 4.
    EXPECT_EQ(out.str(), "Polymorph populations codes\n"
                         "P1:\t| 1 | 0 | 0 | immune: 0 | phages: 0 | chemotaxis: 0 |\n"
                         "P2:\t| 0 | 1 | 0 | immune: 4 | phages: 0 | chemotaxis: 0 |\n");
}

} // namespace
