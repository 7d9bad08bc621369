/*
 * Checks how parseGeneLoss turns a gene loss instruction into a request, including its refusal
 * when the location does not come first.
 */
#include "driver/commands/gene_loss_command.h"

#include <gtest/gtest.h>

#include "core/script_stop.h"
#include "support/capture_stderr.h"

namespace {

using Lists = PopulationGenome::GeneNumberLists;

TEST(ParseGeneLoss, GeneNumbersJoinTheGroupNamedBeforeThem) {
    const GeneLossRequest request =
        *parseGeneLoss("LOCATION:(2,1,1); POP:3; SUB_NUM:2; GENE_TYPE:N; SUB_NUM:1,4; COUNT:0.1", 3);
    EXPECT_EQ(request.cell, (CellCoordinates{1, 0, 0}));
    EXPECT_EQ(request.population, 3);
    // SUB_NUM:2 comes before any GENE_TYPE and lands in list 1 as index 1; after GENE_TYPE:N,
    // numbers 1,4 land in list 0 as 0 and 3.
    EXPECT_EQ(request.genes, (Lists{{{0, 3}, {1}, {}, {}, {}}}));
    EXPECT_EQ(request.share, 0.1);
    EXPECT_EQ(parseGeneLoss("LOCATION:(1,1,1)", 3)->population, std::nullopt);

    CaptureStderr err;
    EXPECT_EQ(parseGeneLoss("COUNT:0.1; LOCATION:(1,1,1)", 3), std::nullopt);
    EXPECT_EQ(err.text(), "You should declare the cell coordinates in the HGT instruction!\n");
    EXPECT_THROW(parseGeneLoss("LOCATION:(1,1,1); COUNT:some", 3), ScriptStop);
}

} // namespace
