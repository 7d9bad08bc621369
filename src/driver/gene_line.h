#pragma once

#include <string>
#include <vector>

// One gene line of a population or phage block:
//   GENE_N = 2; allele_values: 0.5, 0.1; allele_concentrations: 0.2, 0.8
// `number` is the gene number counted from 1 as written.
struct GeneLine {
    int number = 0;
    std::vector<float> values;
    std::vector<float> frequencies;
};

// Reads a gene line. With `sortValues` the alleles are put in ascending order
// of value (each keeps its frequency; equal values keep their order).
// A part that is neither list writes a message and ends the reading; lists of
// different lengths, or no alleles at all, stop the run.
GeneLine parseGeneLine(const std::string& line, bool sortValues);
