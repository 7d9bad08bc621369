/*
 * Checks how parseTransfer builds a TransferRequest from the items after the location, with
 * defaults for those left out, and how it refuses a value that does not begin with a location.
 */
#include "driver/commands/horizontal_transfer_command.h"

#include <gtest/gtest.h>

#include "core/script_stop.h"
#include "support/capture_stderr.h"

namespace {

using Lists = PopulationGenome::GeneNumberLists;

const char* const kNoLocation = "You should declare the cell coordinates in the HGT instruction!\n";

TEST(ParseTransfer, GeneNumbersJoinTheGroupNamedBeforeThem) {
    TransferRequest request = *parseTransfer(
        "LOCATION:(1,2,1); ACCEPTOR:2; DONOR:3; SUB_NUM:3,+4; GENE_TYPE:n; SUB_NUM:1; GENE_TYPE:P; SUB_NUM:-1; "
        "GENE_TYPE:I; SUB_NUM:2; POP_SIZE:150; ALLELE:GREATEST:2",
        3);
    EXPECT_EQ(request.cell, (CellCoordinates{0, 1, 0}));
    EXPECT_EQ(request.acceptor, 2);
    EXPECT_EQ(request.donor, 3);
    EXPECT_EQ(request.genes, (Lists{{{0}, {2, 3, 1}, {-2}, {}, {}}}));
    EXPECT_EQ(request.size, 150);
    EXPECT_EQ(request.allele.fromTop, 1);
    EXPECT_EQ(request.allele.index, 2);

    struct Case {
        const char* value;
        int fromTop, index;
    };
    // Without a rank the index is 1, and without ALLELE the choice is the greatest. The word is
    // matched in either case.
    for (const Case& c : {Case{"LOCATION:(1,1,1)", 1, 1}, Case{"LOCATION:(1,1,1); ALLELE:smallest:0", -1, 0},
                          Case{"LOCATION:(1,1,1); ALLELE:greatest_value:3", 1, 3},
                          Case{"LOCATION:(1,1,1); ALLELE:GREATEST", 1, 1}}) {
        SCOPED_TRACE(c.value);
        request = *parseTransfer(c.value, 3);
        EXPECT_EQ(request.allele.fromTop, c.fromTop);
        EXPECT_EQ(request.allele.index, c.index);
        EXPECT_EQ(request.acceptor, 1);
        EXPECT_EQ(request.donor, 1);
    }

    CaptureStderr err;
    EXPECT_EQ(parseTransfer("ACCEPTOR:2; LOCATION:(1,1,1)", 3), std::nullopt);
    EXPECT_EQ(parseTransfer("", 3), std::nullopt);
    // Each refusal writes the line once, so two calls give it twice.
    EXPECT_EQ(err.text(), std::string(kNoLocation) + kNoLocation);
    EXPECT_THROW(parseTransfer("LOCATION:(1,1,1); SUB_NUM:2,x", 3), ScriptStop);
}

} // namespace
