#include "population/phage_release.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "population/community.h"
#include "population/phage_polymorph_population.h"
#include "population/population_fixtures.h"
#include "space/environment.h"
#include "support/capture_stderr.h"
#include "support/allele_list.h"

namespace {

class AddPhageTest : public ::testing::Test {
protected:
    Community registry_{fixtures::defaults};
    Environment cell_{fixtures::defaults, SubstratesSet(1, {1}, 0, {}, 1e-3f), 1e-3f};
};

TEST_F(AddPhageTest, PutsPhagesIntoTheRegistryAndTheCellAndNamesThemAfterTheCell) {
    const std::optional<std::string> event = addPhage({{0, 1, 0}, 100, 2, 15}, registry_, cell_.getCommunity());
    EXPECT_EQ(event, "Cell: (1,2,1); Virus 2 of size 100 added\n");
    for (Community* community : {&registry_, &cell_.getCommunity()}) {
        ASSERT_EQ(community->getPhagePopulations().size(), 1u);
        PhagePolymorphPopulation& phage = *community->getPhagePopulations()[0];
        EXPECT_DOUBLE_EQ(phage.getSize(), 100);
        EXPECT_EQ(phage.getPhageType(), 1);
        EXPECT_EQ(phage.getPhageGenes()[0].getName(), "Cell: (1,2,1); Virus 2");
        EXPECT_EQ(listOf(phage.getPhageGenes()[0].getValues()), std::vector<float>{15});
        EXPECT_EQ(phage.getGenome().getID().vMask, 2);
    }
    EXPECT_EQ(cell_.getCommunity().getPhagePopulations()[0]->getEnvironment(), &cell_);
}

TEST_F(AddPhageTest, FewerThanTenPhagesAddNothingButAreRecorded) {
    EXPECT_EQ(addPhage({{0, 0, 0}, 9.5, 1, 10}, registry_, cell_.getCommunity()),
              "Cell: (1,1,1); Virus 1 of size 9.5 added\n");
    EXPECT_EQ(registry_.getPopulationCount(), 0);
    EXPECT_EQ(cell_.getCommunity().getPopulationCount(), 0);
}

TEST_F(AddPhageTest, TheSameTypeTwiceMergesWeightedBySize) {
    addPhage({{0, 0, 0}, 100, 1, 10}, registry_, cell_.getCommunity());
    addPhage({{0, 0, 0}, 300, 1, 20}, registry_, cell_.getCommunity());
    for (Community* community : {&registry_, &cell_.getCommunity()}) {
        ASSERT_EQ(community->getPopulationCount(), 1);
        PhagePolymorphPopulation& phage = *community->getPhagePopulations()[0];
        EXPECT_DOUBLE_EQ(phage.getSize(), 400);
        EXPECT_EQ(listOf(phage.getPhageGenes()[0].getValues()), (std::vector<float>{10, 20}));
        EXPECT_EQ(listOf(phage.getPhageGenes()[0].getFrequencies()), (std::vector<float>{0.25f, 0.75f}));
    }
}

TEST_F(AddPhageTest, TypesWithoutAPhageGeneNumberAreRefused) {
    for (int type : {0, -3, 32}) {
        SCOPED_TRACE(type);
        CaptureStderr err;
        EXPECT_EQ(addPhage({{0, 0, 0}, 100, type, 10}, registry_, cell_.getCommunity()), std::nullopt);
        EXPECT_EQ(err.text(), "Warning! Phage type " + std::to_string(type) +
                                  " in the ADD_PHAGE instruction: types run from 1 to 31 (nothing added)\n");
    }
    EXPECT_EQ(registry_.getPopulationCount(), 0);
    EXPECT_TRUE(addPhage({{0, 0, 0}, 100, 31, 10}, registry_, cell_.getCommunity()).has_value());
    EXPECT_EQ(cell_.getCommunity().getPhagePopulations()[0]->getGenome().getID().vMask, 1 << 30);
}

} // namespace
