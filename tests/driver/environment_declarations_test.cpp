/*
 * Feeds script lines to OrvProcessor3D::declareLines and compares what they leave in declarations
 * and runParameters. The substrate tests follow substrateFlags, five bits that reach 31 when the
 * set is complete, whether its pieces come as single lines or from a SUBSTRATES block. A processor
 * keeps its state between declareLines calls, so several tests call it again to see what a later
 * line changes. Some mistakes throw ScriptStop, others only print a message on the captured error
 * stream.
 */
#include "driver/orv_processor.h"

#include "core/script_stop.h"
#include "support/capture_stderr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace {

TEST(SubstrateDeclarations, FivePiecesInAnyOrderCompleteTheSet) {
    std::vector<std::string> pieces{"NONSPECIFIC = 2", "SPECIFIC = 1", "SUBSTRATES_NS = 1.5, 2.5",
                                    "SUBSTRATES_SS = 0.3", "VOLUME = 1"};
    // The prefix must match at index 0, so SPECIFIC does not find the line NONSPECIFIC = 2.
    auto position = [&](const char* prefix) {
        return std::find_if(pieces.begin(), pieces.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    // next_permutation reaches every order only when it starts from the sorted one. Of the 120
    // orders, 30 have both lists after their counts and are tested; continue jumps to the loop
    // condition, so a skipped order still moves on to the next.
    std::sort(pieces.begin(), pieces.end());
    do {
        // A concentration list only counts after its count.
        if (position("SUBSTRATES_NS") < position("NONSPECIFIC") || position("SUBSTRATES_SS") < position("SPECIFIC"))
            continue;
        OrvProcessor3D processor;
        processor.declareLines(pieces);
        // One bit for each piece: 1 + 2 + 4 + 8 + 16 = 31.
        ASSERT_EQ(processor.declarations.substrateFlags, 31);
        EXPECT_EQ(processor.declarations.substrateSet.nsNames(), (std::vector<std::string>{"N0", "N1"}));
        EXPECT_EQ(processor.declarations.substrateSet.nsConcentration, (std::vector<float>{1.5f, 2.5f}));
        EXPECT_EQ(processor.declarations.substrateSet.ssConcentration, (std::vector<float>{0.3f}));
        EXPECT_EQ(processor.declarations.substrateSet.volume, 1.0f);
        EXPECT_EQ(processor.declarations.nsDistributions, (std::vector<std::string>{"HOMOGENEOUS", "HOMOGENEOUS"}));
        EXPECT_EQ(processor.declarations.ssDistributions, (std::vector<std::string>{"HOMOGENEOUS"}));
    } while (std::next_permutation(pieces.begin(), pieces.end()));
}

TEST(SubstrateDeclarations, ListsBeforeTheirCountAreIgnored) {
    OrvProcessor3D processor;
    processor.declareLines({"SUBSTRATES_NS = 1, 2", "COMSUB = 4", "NONSPECIFIC = 2", "SPECIFIC = 0",
                            "SUBSTRATES_SS = ", "VOLUME = 1"});
    // Bit 8 is missing because the only SUBSTRATES_NS line so far came before its count.
    EXPECT_EQ(processor.declarations.substrateFlags, 1 | 2 | 4 | 16); // a blank list completes a count of 0
    // NONSPECIFIC = 2 sizes both lists with zeros; the earlier 1, 2 and 4 have left no trace.
    EXPECT_EQ(processor.declarations.nsConcentrations, (std::vector<float>{0, 0}));
    EXPECT_EQ(processor.runParameters.nsInflow, (std::vector<float>{0, 0}));
    // Fewer values than substrates are accepted: the single 1 fills the first place and the second
    // stays 0.
    processor.declareLines({"SUBSTRATES_NS = 1", "COMSUB = 0.5,0.25"});
    EXPECT_EQ(processor.declarations.substrateFlags, 31);
    EXPECT_EQ(processor.declarations.substrateSet.nsConcentration, (std::vector<float>{1, 0}));
    EXPECT_EQ(processor.runParameters.nsInflow, (std::vector<float>{0.5f, 0.25f}));
    // A later count resets the lists but leaves the built set alone.
    processor.declareLines({"NONSPECIFIC = 3"});
    EXPECT_EQ(processor.declarations.nsConcentrations, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(processor.declarations.substrateSet.nsCount, 2);
}

TEST(SubstrateDeclarations, MoreValuesThanSubstratesStopTheRun) {
    for (const char* line : {"COMSUB = 1, 2, 3", "SUBSTRATES_NS = 1,2,3", "SUBSTRATES_NS = 1, x"}) {
        SCOPED_TRACE(line);
        OrvProcessor3D processor;
        // Either there are three values for two substrates, or the number of values fits but x is
        // not a number.
        EXPECT_THROW(processor.declareLines({"NONSPECIFIC = 2", line}), ScriptStop);
    }
    OrvProcessor3D processor;
    EXPECT_THROW(processor.declareLines({"NONSPECIFIC = -1"}), ScriptStop);
}

TEST(DimensionDeclaration, FormsAndMessages) {
    struct Case { const char* line; int dimension; int x, y, z; const char* out; const char* err; };
    // Sizes that are not given are 1, and the form does not fix how many must follow: 3D: 10x10
    // gives 10 x 10 x 1. Without a form the dimension is 3 and nothing is announced. With no sizes
    // or four of them, the loading line still appears and the lattice stays 1 x 1 x 1.
    const Case cases[] = {
        {"DIMENSION = 2D: 30x20", 2, 30, 20, 1, "2D version is loading...\n", ""},
        {"DIM = 1D: 100", 1, 100, 1, 1, "1D version is loading...\n", ""},
        {"DIMENSION = 3D: 10x10", 3, 10, 10, 1, "3D version is loading...\n", ""},
        {"DIMENSION = 3D", 3, 1, 1, 1, "3D version is loading...\n", "Bad dimension instruction!\n"},
        {"DIMENSION = 4x5", 3, 4, 5, 1, "", ""},
        {"DIMENSION = 3D: 1x2x3x4", 3, 1, 1, 1, "3D version is loading...\n", "Bad dimension instruction!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CaptureStdout out;
        CaptureStderr err;
        OrvProcessor3D processor;
        processor.declareLines({c.line});
        EXPECT_EQ(processor.declarations.dimension, c.dimension);
        EXPECT_EQ(processor.declarations.sizeX, c.x);
        EXPECT_EQ(processor.declarations.sizeY, c.y);
        EXPECT_EQ(processor.declarations.sizeZ, c.z);
        EXPECT_EQ(out.text(), c.out);
        EXPECT_EQ(err.text(), c.err);
    }
    CaptureStdout out;
    OrvProcessor3D processor;
    // A size that is not a number throws, while a wrong number of sizes only prints a message.
    EXPECT_THROW(processor.declareLines({"DIMENSION = 3D: 10xtenx1"}), ScriptStop);
}

TEST(FlowDeclaration, OneTwoOrThreeComponents) {
    OrvProcessor3D processor;
    processor.declareLines({"FLOW = 0.2"});
    EXPECT_EQ(processor.runParameters.flowX, 0.2f);
    processor.declareLines({"FLOW = (0.1, 0.3)"});
    EXPECT_EQ(processor.runParameters.flowX, 0.1f);
    EXPECT_EQ(processor.runParameters.flowY, 0.3f);
    EXPECT_EQ(processor.runParameters.flowZ, 0.0f);
    processor.declareLines({"FLOW = (-1, 2, 3)"});
    EXPECT_EQ(processor.runParameters.flowZ, 3.0f);
    CaptureStderr err;
    // A single number is accepted bare but not in brackets; the rejected line leaves flowX at the
    // -1 of the line before.
    processor.declareLines({"FLOW = (0.5)"});
    EXPECT_EQ(err.text(), "Bad flow instruction!\n");
    EXPECT_EQ(processor.runParameters.flowX, -1.0f);
}

TEST(SubstratesBlock, NamesCountsAndDistributions) {
    OrvProcessor3D processor;
    processor.declareLines({
        "VOLUME = 2",
        "SUBSTRATES",
        "NSUB",
        "SUB_NAME = glucose",
        "CONCENTRATION = 1.5",
        "INFLOW_NS = 0.1",
        "(1,1,1)=5; (2,1,1)=3",
        "distribution (3,1,1)=1",
        "end nsub",
        "SSUB",
        "// SUB_NAME = ignored",
        "CONCENTRATION = 0.2",
        "INFLOW_NS = 9",
        "DISTRIBUTION = grad: 0.1, 0, 0",
        "END SSUB",
        "NSUB",
        "  END NSUB is not a terminator with blanks in front",
        "END NSUB",
        "End Substrates",
    });
    // VOLUME stands outside the block, so the block itself supplies the other four bits.
    ASSERT_EQ(processor.declarations.substrateFlags, 31);
    EXPECT_EQ(processor.declarations.nsCount, 2u);
    EXPECT_EQ(processor.declarations.ssCount, 1u);
    // A substrate without SUB_NAME is named by its place counted from 1, hence N2, while
    // substrates declared by lists count from N0.
    EXPECT_EQ(processor.declarations.substrateSet.nsNames(), (std::vector<std::string>{"glucose", "N2"}));
    EXPECT_EQ(processor.declarations.substrateSet.ssNames(), (std::vector<std::string>{"S1"}));
    EXPECT_EQ(processor.declarations.nsConcentrations, (std::vector<float>{1.5f, 0}));
    // The INFLOW_NS = 9 inside the SSUB block does not reach this list.
    EXPECT_EQ(processor.runParameters.nsInflow, (std::vector<float>{0.1f, 0}));
    EXPECT_EQ(processor.declarations.ssConcentrations, (std::vector<float>{0.2f}));
    // Coordinate lines, with or without the leading word, are joined by "; " into one user_defined
    // text.
    EXPECT_EQ(processor.declarations.nsDistributions,
              (std::vector<std::string>{"user_defined:(1,1,1)=5; (2,1,1)=3; (3,1,1)=1", "HOMOGENEOUS"}));
    EXPECT_EQ(processor.declarations.ssDistributions, (std::vector<std::string>{"GRAD: 0.1, 0, 0"}));
}

TEST(SubstratesBlock, VolumeAfterTheBlockDropsTheNames) {
    OrvProcessor3D processor;
    CaptureStderr err;
    processor.declareLines({"SUBSTRATES", "NSUB", "SUB_NAME = glucose", "END NSUB", "end substrates", "VOLUME = 1",
                            "NONSPECIFIC = 1", "SUBSTRATES_NS = 4"});
    // The single lines win over the block: the name falls back to N0 and the concentration is 4.
    // The clash is reported but does not stop the run.
    EXPECT_EQ(processor.declarations.substrateSet.nsNames(), (std::vector<std::string>{"N0"}));
    EXPECT_EQ(processor.declarations.substrateSet.nsConcentration, (std::vector<float>{4}));
    EXPECT_EQ(err.text(), "You can't use SUBSTRATES block and SUBSTRATES_NS instruction simultaneously!\n");
}

} // namespace
