#include "population/infection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/random_generator.h"
#include "population/community.h"
#include "population/infected_polymorph_population.h"
#include "population/phage_polymorph_population.h"
#include "population/population_fixtures.h"
#include "space/environment.h"
#include "support/allele_list.h"

namespace {

using namespace fixtures;

// The cell volume is the single-precision 1e-3, so figures computed with 1e-3
// agree to about 5e-8 of their size.
void expectClose(double actual, double expected) { EXPECT_NEAR(actual, expected, 1e-6 * expected); }

// A cell of volume 1e-3 with one nonspecific substrate, for hosts and phages.
class InfectionTest : public ::testing::Test {
protected:
    Community& community() { return cell_.getCommunity(); }

    PolymorphPopulation& addHost(const PopulationGenome& hostGenome, double size) {
        community().addNewPopulation(hostGenome, size, model_);
        return *community().getPopulations().back();
    }

    PhagePolymorphPopulation& addPhage(int number, double size, Floats virulence = {10}) {
        community().addPhagePopulation({gene(number, 4, virulence, Floats(virulence.size(), 1), "V")}, size);
        return *community().getPhagePopulations().back();
    }

    Environment cell_{defaults, SubstratesSet(1, {1}, 0, {}, 1e-3f), 1e-3f};
    GrowthContext growth_;
    PolymorphPopulation model_{defaults, 1, 0, 100, genome({gene(0, 0)}), traits()};
};

TEST_F(InfectionTest, HostAndPhagesOfABillionInfectTwoHundredThousand) {
    PolymorphPopulation& host = addHost(genome({gene(0, 0)}), 1e9);
    PhagePolymorphPopulation& phage = addPhage(1, 1e9);

    const std::vector<InfectedPolymorphPopulation*>& made = community().infect();
    ASSERT_EQ(made.size(), 1u);
    expectClose(made[0]->getSize(), 2e5);
    expectClose(1e9 - host.getSize(), 2e5);
    expectClose(1e9 - phage.getSize(), 2e5);

    GenomeID expected = host.getGenome().getID();
    expected.vMask = 2;
    EXPECT_EQ(made[0]->getGenome().getID(), expected);
    EXPECT_EQ(made[0]->getPhageGenes()[0].getNumber(), 1);
    EXPECT_EQ(community().getInfectedPopulations(), made);
    EXPECT_FLOAT_EQ(made[0]->getLysisFraction(), 0); // the host did not grow
}

TEST_F(InfectionTest, ImmunityGeneOfThePhageNumberProtects) {
    struct Case {
        int phageNumber;
        bool infected;
    };
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.phageNumber);
        Environment cell(defaults, SubstratesSet(1, {1}, 0, {}, 1e-3f), 1e-3f);
        Community& community = cell.getCommunity();
        community.addNewPopulation(genome({gene(0, 0)}, {}, {}, {gene(2, 3)}), 1e9, model_);
        community.addPhagePopulation({gene(c.phageNumber, 4, {10})}, 1e9);
        EXPECT_EQ(community.infect().size(), c.infected ? 1u : 0u);
        EXPECT_EQ(community.getPopulations()[0]->getSize() < 1e9, c.infected);
    }
}

TEST_F(InfectionTest, PhagesThatWouldInfectMoreThanTheHostHasShareIt) {
    // Each phage type alone would infect three quarters of the host.
    PolymorphPopulation& host = addHost(genome({gene(0, 0)}), 1e6);
    PhagePolymorphPopulation& first = addPhage(0, 3.75e12);
    PhagePolymorphPopulation& second = addPhage(1, 3.75e12);

    const std::vector<InfectedPolymorphPopulation*>& made = community().infect();
    ASSERT_EQ(made.size(), 2u);
    // Each encounter is divided by the host's total demand over its current
    // size: 1.5 for the first type, 3 for the second, which meets the half
    // of the host the first one left.
    expectClose(made[0]->getSize(), 5e5);
    expectClose(made[1]->getSize(), 1.25e5);
    expectClose(host.getSize(), 3.75e5);
    expectClose(3.75e12 - first.getSize(), 7.5e5);
    expectClose(3.75e12 - second.getSize(), 3.75e5);
}

TEST_F(InfectionTest, HostsThatWouldUseMorePhagesThanExistShareThem) {
    addHost(genome({gene(0, 0)}), 1e13);
    addHost(genome({gene(0, 0)}, {}, {}, {gene(5, 3)}), 1e13);
    PhagePolymorphPopulation& phage = addPhage(0, 1e4);

    const std::vector<InfectedPolymorphPopulation*>& made = community().infect();
    ASSERT_EQ(made.size(), 2u);
    expectClose(made[0]->getSize(), 2e4);
    expectClose(made[1]->getSize(), 1e4);
    // Each host used its share (a quarter, then an eighth) of what it met.
    expectClose(phage.getSize(), 1e4 - 5e3 - 1250);
}

TEST_F(InfectionTest, InfectionsBelowTenOrganismsAreDroppedAndSmallRemaindersDie) {
    PolymorphPopulation& host = addHost(genome({gene(0, 0)}), 15);
    addPhage(0, 3.75e12 * 0.6); // would infect 0.45 of the host: 6.75 organisms
    EXPECT_TRUE(community().infect().empty());
    EXPECT_EQ(community().getInfectedPopulations().size(), 0u);
    EXPECT_DOUBLE_EQ(host.getSize(), 0); // 15 - 6.75 is 10 or fewer
}

TEST_F(InfectionTest, InfectedOrganismsOfAKnownKindAreMerged) {
    PolymorphPopulation& host = addHost(genome({gene(0, 0)}), 1e6);
    const std::vector<GeneticSpectrumVector> first{gene(1, 4, {10})};
    const std::vector<GeneticSpectrumVector> second{gene(1, 4, {20})};
    InfectedPolymorphPopulation* infected = community().addInfectedPopulation(host.getGenome(), 1000, host, first, 50);
    ASSERT_NE(infected, nullptr);
    EXPECT_DOUBLE_EQ(infected->getPhageLoad(), 0);
    infected->setPhageLoad(100);
    infected->setLysisFraction(0.1f);

    EXPECT_EQ(community().addInfectedPopulation(host.getGenome(), 50, host, second, 300), nullptr);
    EXPECT_DOUBLE_EQ(infected->getSize(), 1050);
    EXPECT_DOUBLE_EQ(infected->getPhageLoad(), 400);
    EXPECT_FLOAT_EQ(infected->getLysisFraction(), (0.1f * 100 + 1 * 300) / 400.0f);
    EXPECT_EQ(listOf(infected->getPhageGenes()[0].getValues()), (Floats{10, 20}));
    EXPECT_EQ(listOf(infected->getPhageGenes()[0].getFrequencies()), (Floats{0.25f, 0.75f}));
    EXPECT_EQ(community().getPopulationCount(), 2);
}

TEST_F(InfectionTest, BurstReleasesPhagesInProportionToVirulence) {
    // Without N, S or P genes the host does not grow.
    PolymorphPopulation& host = addHost(genome({}, {}, {}, {gene(7, 3)}), 1e6);
    InfectedPolymorphPopulation& infected = *community().addInfectedPopulation(
        host.getGenome(), 1000, host, {gene(3, 4, {10, 20}, {0.5f, 0.5f}, "V")}, 0);
    infected.setLysisFraction(0.1f);
    growOnce(infected, 0);

    const double burst = double(0.1f) * 1000;
    EXPECT_DOUBLE_EQ(infected.getSize(), 1000 - burst);
    EXPECT_DOUBLE_EQ(infected.getPhageLoad(), infected.getSize());
    EXPECT_TRUE(infected.getLysisFraction() == 0 || infected.getLysisFraction() == 0.1f);
    ASSERT_EQ(community().getPhagePopulations().size(), 1u);
    PhagePolymorphPopulation& released = *community().getPhagePopulations()[0];
    EXPECT_DOUBLE_EQ(released.getSize(), 15 * burst * 1000); // 1.5e6
    const GeneticSpectrumVector& releasedGene = released.getPhageGenes()[0];
    EXPECT_EQ(releasedGene.getNumber(), 3);
    EXPECT_EQ(releasedGene.getName(), "V");
    EXPECT_EQ(listOf(releasedGene.getValues()), (Floats{10, 20}));
    EXPECT_FLOAT_EQ(releasedGene.getFrequencies()[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(releasedGene.getFrequencies()[1], 2.0f / 3);
    // The infected organisms keep the phages they carry.
    EXPECT_EQ(listOf(infected.getPhageGenes()[0].getFrequencies()), (Floats{0.5f, 0.5f}));
}

TEST_F(InfectionTest, NoBurstOfFewerThanTenOrganisms) {
    PolymorphPopulation& host = addHost(genome({}, {}, {}, {gene(7, 3)}), 1e6);
    InfectedPolymorphPopulation& infected =
        *community().addInfectedPopulation(host.getGenome(), 99, host, {gene(3, 4, {10})}, 0);
    infected.setLysisFraction(0.1f);
    growOnce(infected, 0);
    EXPECT_DOUBLE_EQ(infected.getSize(), 99);
    EXPECT_TRUE(community().getPhagePopulations().empty());
}

TEST_F(InfectionTest, PhagePopulationsOfTenOrFewerDie) {
    struct Case {
        double size, after;
    };
    for (const Case c : {Case{10, 0}, Case{10.5, 10.5}, Case{3, 0}}) {
        SCOPED_TRACE(c.size);
        PhagePolymorphPopulation phage(defaults, &cell_, c.size, genome({}), PhagePolymorphPopulation::phageTraits(),
                                       {gene(0, 4)});
        growOnce(phage, 1e9);
        EXPECT_DOUBLE_EQ(phage.getSize(), c.after);
    }
}

TEST_F(InfectionTest, LysisDecisionsRepeatUnderAScriptSeed) {
    auto decisions = [this] {
        RandomGenerator::useScriptSeed(4242);
        std::vector<float> fractions;
        for (int i = 0; i < 60; ++i) {
            // A host that did not grow: no lysis until a draw says so.
            InfectedPolymorphPopulation infected(defaults, &cell_, 5, genome({}), traits(), {gene(0, 4)}, 0, 0, 1);
            growOnce(infected, 0);
            fractions.push_back(infected.getLysisFraction());
        }
        return fractions;
    };
    const std::vector<float> first = decisions();
    EXPECT_EQ(first, decisions());
    const auto tenths = std::count(first.begin(), first.end(), 0.1f);
    EXPECT_GT(tenths, 0);
    EXPECT_LT(tenths, 60);
}

TEST_F(InfectionTest, CellStepGrowsThenInfectsAndTheNewPopulationBurstsWholeAtItsFirstGrowth) {
    PolymorphPopulation& host = addHost(genome({gene(0, 0)}), 1e9);
    useStrategy(host, [](double amount, const Floats&) { return amount * 2; });
    PhagePolymorphPopulation& phage = addPhage(1, 1e9);
    const int64_t rounds = growth_.growthCounter;

    const std::vector<InfectedPolymorphPopulation*>& made = cell_.step(1, growth_);
    ASSERT_EQ(made.size(), 1u);
    InfectedPolymorphPopulation& infected = *made[0];
    expectClose(infected.getSize(), 4e5); // met the grown host of 2e9
    EXPECT_FLOAT_EQ(infected.getLysisFraction(), 1);
    EXPECT_EQ(growth_.growthCounter, rounds + 1);
    EXPECT_EQ(listOf(cell_.nsDemand()), Floats{0});
    const double phagesBefore = phage.getSize();

    useStrategy(infected, [](double amount, const Floats&) { return amount; });
    EXPECT_TRUE(cell_.step(2, growth_).empty()); // the new infections merge into it
    // Every infected organism burst and released 10,000 phages into the
    // existing phage population; what is left are this step's infections,
    // one per phage used, due to burst whole at their first growth.
    EXPECT_GT(phage.getSize(), phagesBefore + 4e9 - 1e8);
    EXPECT_EQ(community().getPhagePopulations().size(), 1u);
    EXPECT_GT(infected.getSize(), 0);
    EXPECT_DOUBLE_EQ(infected.getSize(), infected.getPhageLoad());
    EXPECT_FLOAT_EQ(infected.getLysisFraction(), 1);
}

} // namespace
