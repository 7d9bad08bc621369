/*
 * Checks parseGeneLine, which turns a script line of three parts separated by semicolons into a
 * gene number, allele values and their frequencies. The second argument decides whether the
 * alleles are sorted by value, and malformed lines throw ScriptStop.
 */
#include "driver/gene_line.h"
#include "core/script_stop.h"

#include "support/capture_stderr.h"

#include <gtest/gtest.h>

namespace {

TEST(GeneLine, ValuesAreSortedWithTheirFrequencies) {
    GeneLine gene = parseGeneLine("GENE_N = 2; allele_values: 0.5, 0.1, 0.3; allele_concentrations: 0.2, 0.3, 0.5", true);
    EXPECT_EQ(gene.number, 2);
    // Each frequency moves with its value: the pairs 0.5/0.2, 0.1/0.3, 0.3/0.5 become 0.1/0.3,
    // 0.3/0.5, 0.5/0.2.
    EXPECT_EQ(gene.values, (std::vector<float>{0.1f, 0.3f, 0.5f}));
    EXPECT_EQ(gene.frequencies, (std::vector<float>{0.3f, 0.5f, 0.2f}));

    GeneLine phage = parseGeneLine("GENE_V = 3; allele_values: 2, 1; allele_concentrations: 1, 1", false);
    EXPECT_EQ(phage.values, (std::vector<float>{2, 1}));

    // Equal values keep their order; the text after the last ":" is the list.
    GeneLine equal = parseGeneLine("GENE_S=1;ALLELE_VALUES: a: 1, 1;allele_concentrations:0.25,0.75", true);
    EXPECT_EQ(equal.frequencies, (std::vector<float>{0.25f, 0.75f}));
}

TEST(GeneLine, UnknownPartEndsTheReading) {
    CaptureStderr err;
    GeneLine gene = parseGeneLine("GENE_N = 1; allele_values: 1; allele_concentrations: 1; alleles: 9; junk", true);
    EXPECT_EQ(gene.values, (std::vector<float>{1}));
    EXPECT_EQ(err.text(), "Wrong alleles distribution description. Break.\n");
}

TEST(GeneLine, MalformedLinesStopTheRun) {
    // In order: two values with one frequency, a gene number in letters, a value x, missing lists,
    // and no equals sign.
    for (const char* line : {"GENE_N = 1; allele_values: 1, 2; allele_concentrations: 1",
                             "GENE_N = one; allele_values: 1; allele_concentrations: 1",
                             "GENE_N = 1; allele_values: 1, x; allele_concentrations: 1, 2",
                             "GENE_N = 1", "GENE_N 1; allele_values: 1; allele_concentrations: 1"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(parseGeneLine(line, true), ScriptStop);
    }
}

} // namespace
