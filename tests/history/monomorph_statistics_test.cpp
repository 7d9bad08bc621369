#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>

#include "core/checkpoint_types.h"
#include "history/allele_spectra.h"
#include "history/concentration_table.h"
#include "history/monomorph_population_writer.h"
#include "history_fixture.h"

namespace {

using namespace history_fixtures;
using fixtures::gene;
using fixtures::genome;

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::string kHeaderLines = "Gene allelic values " + spaces(5) + spaces(87) + "Concentration" + spaces(5) +
                                 "PartOfPopulationSize\n" + "nSS util. genes" + spaces(5) + "SS util. genes" +
                                 spaces(6) + "SS prod. genes" + spaces(6) + "Immune genes" + spaces(8) +
                                 "Chemotaxis genes" + spaces(4) + "\n";
const std::string kNoGenes = "No such genes" + spaces(7);

class MonomorphFiles : public ScratchDirectory {
protected:
    const ModelParameters monomorph = fixtures::modelType(kGenotypeModel);
};

TEST_F(MonomorphFiles, PopulationSnapshotLayout) {
    // One N gene with two alleles and one S gene: genotypes of 100 and 200.
    PolymorphPopulation population(
        monomorph, 1, 1, 300, genome({gene(0, 0, {1.2345678f, 2.3456789f}, {1, 2})}, {gene(0, 1, {3})}), fixtures::traits());
    ASSERT_EQ(population.getGenotypes().size(), 2u);
    std::ostringstream living;
    writeMonomorphPopulation(living, population, 5);
    // Six digits up to the first share, seven from there on; no final line end.
    EXPECT_EQ(living.str(), kHeaderLines + "1.23457" + spaces(13) + "3" + spaces(19) + kNoGenes + kNoGenes +
                                kNoGenes + "\t0.3333333" + spaces(22) + "100\n" + "2.345679" + spaces(12) + "3" +
                                spaces(19) + kNoGenes + kNoGenes + kNoGenes + "\t0.6666667" + spaces(22) + "200\n" +
                                "\nPopulationSize on 5 generation is equal to 300");

    population.getGenotypes().clear();
    std::ostringstream withoutGenotypes;
    writeMonomorphPopulation(withoutGenotypes, population, 5);
    EXPECT_EQ(withoutGenotypes.str(), kHeaderLines + "\nPopulationSize on 5 generation is equal to 300");

    population.setSize(0);
    std::ostringstream dead;
    writeMonomorphPopulation(dead, population, 5);
    EXPECT_EQ(dead.str(), "Population is dead, concentrations are equal to 0\n");
}

TEST_F(MonomorphFiles, SnapshotNamesCarryTheGenerationPaddedToSixDigits) {
    const struct {
        unsigned long long generation;
        const char* digits;
    } cases[] = {{0, "000000"}, {99, "000099"}, {100000, "100000"}, {1000000, "1000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(monomorphPopulationPath(0, 1, 0, 1, c.generation),
                  std::string("statistics/monomorph_population/1.2.1.monomorphPop2_on_") + c.digits +
                      "_generation.txt");
    }
}

// A 1x1x2 lattice: "Alpha" (N gene "g", alleles 1 and 2 at 1:3) lives in the
// first cell only; "Beta" (S gene "s", allele 7) has size 0 everywhere.
class MonomorphRun : public MonomorphFiles {
protected:
    void SetUp() override {
        MonomorphFiles::SetUp();
        model.declare("Alpha", genome({gene(0, 0, {1, 2}, {1, 3}, "g")}), 100);
        model.declare("Beta", genome({}, {gene(0, 1, {7}, {1}, "s")}), 0);
        model.build(0, 0, 0, {100, 0}, 1, 1);
        model.build(0, 0, 1, {0, 0}, 1, 1);
        model.start();
    }

    PolymorphPopulation& alpha() { return *model.cell(0, 0, 0).getCommunity().getPopulations()[0]; }

    SmallModel model{1, 1, 2, 2e-3f, kGenotypeModel};
    CaptureStdout out;
};

TEST_F(MonomorphRun, ConcentrationTablesWidenAndNormalise) {
    const std::string cellAlpha = "statistics/monomorph_concentration/1.1.1.monomorphConcentrationPop1_g.txt";
    const std::string emptyCellAlpha = "statistics/monomorph_concentration/1.1.2.monomorphConcentrationPop1_g.txt";
    const std::string globalAlpha = "statistics/global_monomorph_concentration/monomorphConcentrationPop1_g.txt";
    const std::string globalBeta = "statistics/global_monomorph_concentration/monomorphConcentrationPop2_s.txt";
    EXPECT_EQ(read(cellAlpha), "Al.values:\t1\t2\n");
    EXPECT_EQ(read(globalAlpha), "Al.values:\t1\t2\n");
    EXPECT_EQ(read(globalBeta), "Al.values:\t7\n");
    model.swap(); // step 0

    // Step 1: 2.0009 joins the allele 2; 5 and 9 are new. Step 2: 9 is gone.
    GenotypeList& genotypes = alpha().getGenotypes();
    genotypes.push_back({30, {{{2.0009f}, {}, {}, {}, {}}}});
    genotypes.push_back({50, {{{5}, {}, {}, {}, {}}}});
    genotypes.push_back({20, {{{9}, {}, {}, {}, {}}}});
    alpha().setSize(200);
    model.recordStep();
    genotypes.pop_back();
    alpha().setSize(180);
    model.recordStep();
    model.swap();

    EXPECT_EQ(read(cellAlpha), "Al.values:\t1\t2\t5\n"
                               "0\t0.25\t0.75\t0\n"
                               "1\t0.125\t0.525\t0.25\n"
                               "2\t0.1389\t0.5833\t0.2778\n");
    EXPECT_EQ(read(globalAlpha), read(cellAlpha));
    // A population of size 0 has all shares 0; a total of 0 gives 0.
    EXPECT_EQ(read(emptyCellAlpha), "Al.values:\t1\t2\n0\t0\t0\n1\t0\t0\n2\t0\t0\n");
    EXPECT_EQ(read(globalBeta), "Al.values:\t7\n0\t0\n1\t0\n2\t0\n");

    EXPECT_EQ(read("statistics/monomorph_population/1.1.2.monomorphPop1_on_000002_generation.txt"),
              "Population is dead, concentrations are equal to 0\n");
    EXPECT_TRUE(std::filesystem::exists(
        "statistics/monomorph_population/1.1.1.monomorphPop1_on_000000_generation.txt"));
    EXPECT_EQ(out.text(), "Iter #0 swapping history to disk\nIter #2 swapping history to disk\n");
}

TEST_F(MonomorphRun, GlobalSharesAreOfTheLatticeTotal) {
    model.swap();
    // The second cell now holds 100 organisms of allele 2 as well.
    PolymorphPopulation& second = *model.cell(0, 0, 1).getCommunity().getPopulations()[0];
    second.getGenotypes() = {{0, {{{1}, {}, {}, {}, {}}}}, {100, {{{2}, {}, {}, {}, {}}}}};
    second.setSize(100);
    model.recordStep();
    model.swap();
    EXPECT_EQ(read("statistics/global_monomorph_concentration/monomorphConcentrationPop1_g.txt"),
              "Al.values:\t1\t2\n0\t0.25\t0.75\n1\t0.125\t0.875\n");
    EXPECT_EQ(read("statistics/monomorph_concentration/1.1.2.monomorphConcentrationPop1_g.txt"),
              "Al.values:\t1\t2\n0\t0\t0\n1\t0\t1\n");
}

// The whole lattice recorded at once, on several threads, holds the same
// spectra as the cells recorded one by one in cell order: the same lists in
// the same order, and lattice-wide sums made in the same order. Sizes far
// apart make a sum taken in another order come out different.
TEST_F(MonomorphFiles, LatticeSpectraOnThreadsAreThoseOfTheCellsInOrder) {
    SmallModel model{2, 1, 3, 2e-3f, kGenotypeModel};
    model.declare("Alpha", genome({gene(0, 0, {1}, {1}, "a"), gene(1, 0, {1}, {1}, "b")}, {gene(0, 1, {4}, {1}, "c")}),
                  1);
    model.declare("Beta", genome({gene(0, 0, {1}, {1}, "d")}), 1);
    for (uint64_t x = 0; x < 2; ++x)
        for (uint64_t z = 0; z < 3; ++z) model.build(x, 0, z, {1, 1}, 1, 1);
    // Alpha's genotypes differ from cell to cell, one new value per cell.
    const double sizes[] = {1e17, 3, 5, -1e17, 7, 0.1};
    for (int c = 0; c < 6; ++c) {
        const auto& populations = model.cell(c / 3, 0, c % 3).getCommunity().getPopulations();
        const float v = static_cast<float>(c);
        populations[0]->getGenotypes() = {{sizes[c], {{{1, v}, {4}, {}, {}, {}}}},
                                          {sizes[5 - c], {{{v, 2}, {v + 10}, {}, {}, {}}}}};
        populations[0]->setSize(10);
        populations[1]->getGenotypes() = {{sizes[c], {{{v / 2}, {}, {}, {}, {}}}}};
        populations[1]->setSize(1);
    }
    const auto record = [&](OrvHistory3D& history, int threads) {
        for (uint64_t c = 0; c < 6; ++c) history.recordCell(c / 3, 0, c % 3, model.cell(c / 3, 0, c % 3));
        if (threads == 0) {
            for (uint64_t c = 0; c < 6; ++c) history.recordSpectra(c / 3, 0, c % 3, model.cell(c / 3, 0, c % 3));
        } else {
            history.recordLatticeSpectra(model.lattice, threads);
        }
    };
    const auto same = [](const AlleleList& a, const AlleleList& b, const std::string& where) {
        ASSERT_EQ(a.size(), b.size()) << where;
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].value, b[k].value) << where << " entry " << k;
            EXPECT_EQ(a[k].weight, b[k].weight) << where << " entry " << k;
        }
    };
    OrvHistory3D one(2, 1, 3, HistorySources{model.lattice, model.registry, model.names, model.substrates, 2e-3f});
    record(one, 0);
    record(one, 0);
    for (int threads : {1, 2, 3}) {
        OrvHistory3D many(2, 1, 3, HistorySources{model.lattice, model.registry, model.names, model.substrates, 2e-3f});
        record(many, threads);
        record(many, threads);
        const std::string run = std::to_string(threads) + " threads";
        AlleleList scratch, other;
        for (std::size_t entry = 0; entry < 2; ++entry) {
            ASSERT_NE(many.globalSpectrum(entry), nullptr) << run;
            ASSERT_EQ(many.globalSpectrum(entry)->heldSteps(), 2u) << run;
            for (std::size_t step = 0; step < 2; ++step)
                for (std::size_t g = 0; g < 3; ++g)
                    same(many.globalSpectrum(entry)->gene(step, g, scratch),
                         one.globalSpectrum(entry)->gene(step, g, other),
                         run + " entry " + std::to_string(entry) + " gene " + std::to_string(g));
        }
        for (uint64_t c = 0; c < 6; ++c)
            for (std::size_t position = 0; position < 2; ++position)
                for (std::size_t g = 0; g < 3; ++g)
                    same(many.cellSpectrum(c / 3, 0, c % 3, position)->gene(1, g, scratch),
                         one.cellSpectrum(c / 3, 0, c % 3, position)->gene(1, g, other),
                         run + " cell " + std::to_string(c) + " gene " + std::to_string(g));
    }
    // The lattice-wide list of Alpha's first gene sums the cells in order.
    const AlleleList& first = one.globalSpectrum(0)->step(0)[0];
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().value, 1);
    // Cell 1 adds its second genotype's 7 right after its first's 3.
    EXPECT_EQ(first.front().weight, (((((1e17 + 3) + 7) + 5) + -1e17) + 7) + 0.1);
}

// The run keeps the headers of the tables it wrote, but a run resumed from a
// checkpoint reads them from disk: there a table may be missing or empty.
TEST_F(MonomorphRun, MissingTablesAreMadeFromTheCurrentSpectrum) {
    std::stringstream checkpoint;
    {
        CheckpointWriter archive(checkpoint);
        model.history->save(archive);
    }
    {
        CheckpointReader archive(checkpoint);
        model.history->load(archive);
    }
    const std::string cellAlpha = "statistics/monomorph_concentration/1.1.1.monomorphConcentrationPop1_g.txt";
    std::filesystem::remove(cellAlpha);
    write("statistics/global_monomorph_concentration/monomorphConcentrationPop1_g.txt", "");
    model.swap();
    EXPECT_EQ(read(cellAlpha), "Al.values:\t1\t2\n0\t0.25\t0.75\n");
    EXPECT_EQ(read("statistics/global_monomorph_concentration/monomorphConcentrationPop1_g.txt"),
              "Al.values:\t1\t2\n0\t0.25\t0.75\n");
}

TEST(ConcentrationTable, WideningCases) {
    const AlleleList current = {{1, 0.5}, {2, 0.25}, {3.0005f, 0.25}};
    const struct {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"new value gets a column of zeros", "Al.values:\t1\t3\n0\t0.5\t0.5\n", "Al.values:\t1\t3\t2\n0\t0.5\t0.5\t0\n"},
        {"nothing new leaves the bytes", "Al.values:\t1\t2\t3\n0\t1\t0\t0\n", "Al.values:\t1\t2\t3\n0\t1\t0\t0\n"},
        {"text after the last line end is dropped", "Al.values:\t1\t2\t3\n0\t1\t0\t0\n1\t0.", "Al.values:\t1\t2\t3\n0\t1\t0\t0\n"},
        {"empty header line", "\n0\t1\n", "Al.values:\t1\t2\t3.0005\n0\t1\n"},
        {"header line missing", "0\t1\n", "Al.values:\t1\t2\t3.0005\n0\t1\n"},
        {"empty table", "", "Al.values:\t1\t2\t3.0005\n"},
    };
    const auto dir = std::filesystem::temp_directory_path() / ("microcosm-table-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& c : cases) {
        const std::string path = (dir / "table.txt").string();
        std::ofstream(path, std::ios::binary) << c.before;
        concentration_table::KnownHeaders known;
        concentration_table::widen(path, current, known);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), c.after) << c.name;
    }
    std::filesystem::remove_all(dir);
}

// What the run remembers of a table's header is what a read of the file
// would give, and a table it has not seen end with a whole line is read again.
TEST(ConcentrationTable, KnownHeadersReadAsTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("microcosm-known-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "table.txt").string();
    const auto fromDisk = [&path] {
        concentration_table::KnownHeaders fresh;
        std::vector<float> values;
        EXPECT_TRUE(concentration_table::readHeader(path, fresh, values));
        return values;
    };
    const auto remembered = [&path](concentration_table::KnownHeaders& known) {
        std::vector<float> values;
        EXPECT_TRUE(concentration_table::readHeader(path, known, values));
        return values;
    };

    // 0.1234567 prints as 0.123457, which reads back as another float.
    concentration_table::KnownHeaders known;
    concentration_table::create(path, {{0.1234567f, 1}}, known);
    EXPECT_EQ(remembered(known), fromDisk());
    concentration_table::widen(path, {{0.1234567f, 1}, {2, 1}}, known);
    EXPECT_EQ(remembered(known), fromDisk());
    EXPECT_EQ(fromDisk().size(), 2u);

    // Met first with a partial line at its end: the header is read, and the
    // next widening still drops the partial line.
    std::ofstream(path, std::ios::binary) << "Al.values:\t1\n0\t1\n1\t0.";
    concentration_table::KnownHeaders later;
    EXPECT_EQ(remembered(later), std::vector<float>{1});
    concentration_table::widen(path, {{1, 1}}, later);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Al.values:\t1\n0\t1\n");
    std::filesystem::remove_all(dir);
}

TEST(ConcentrationTable, DataLineTakesTheFirstMatchWithFourDigits) {
    std::string line;
    concentration_table::appendLine(line, 12, {2, 4, 8}, {{2.0005f, 1.0 / 3}, {1.9996f, 0.5}, {8.001f, 0.25}});
    EXPECT_EQ(line, "12\t0.3333\t0\t0\n");
    line.clear();
    concentration_table::appendLine(line, 3, {2}, {{2, 50}}, 0.0);
    EXPECT_EQ(line, "3\t0\n");
}

// Shares as a data line prints them, with the stream's own formatting.
std::string printedShare(double share) {
    std::ostringstream text;
    text << std::setprecision(concentration_table::kShareDigits) << share;
    return text.str();
}

// Every step of a cell's series reads back with the values it was given, in
// order, and with weights that print as they did; runs of equal layouts,
// changed ones (order, a new allele, another gene count), a share whose
// nearest float prints differently (0.10015 prints 0.1002, its float 0.1001)
// and one no float can hold (which makes the series keep its shares as
// given) are all read back so. A cleared series starts afresh.
TEST(CellSpectrumSeries, StepsReadBackAsAppended) {
    const std::vector<StepSpectra> narrow = {
        {{{1, 0.25}, {2, 0.75}}, {{5, 1}}},
        {{{1, 0.5}, {2, 0.5}}, {{5, 1}}},
        {{{2, 0.5}, {1, 0.5}}, {{5, 1}}},
        {{{1, 0.10015}, {2, 0.7}, {3, 1.0 / 3}}, {{5, 1}}},
        {{{1, 1}}, {}, {{7, 0.10025}}},
        {{{1, 1}}, {}, {{7, 1}}},
    };
    std::vector<StepSpectra> wideSteps = narrow;
    wideSteps.push_back({{{1, 1e-300}}, {}, {{7, 1}}});
    const std::vector<StepSpectra>& wide = wideSteps;
    for (const auto* steps : {&narrow, &wide}) {
        CellSpectrumSeries series;
        for (const StepSpectra& step : *steps) series.append(step);
        ASSERT_EQ(series.heldSteps(), steps->size());
        AlleleList scratch;
        for (std::size_t s = 0; s < steps->size(); ++s) {
            for (std::size_t g = 0; g < 4; ++g) {
                const AlleleList& read = series.gene(s, g, scratch);
                const AlleleList expected = g < (*steps)[s].size() ? (*steps)[s][g] : AlleleList{};
                ASSERT_EQ(read.size(), expected.size()) << "step " << s << " gene " << g;
                for (std::size_t k = 0; k < read.size(); ++k) {
                    EXPECT_EQ(read[k].value, expected[k].value) << "step " << s << " gene " << g;
                    EXPECT_EQ(printedShare(read[k].weight), printedShare(expected[k].weight))
                        << "step " << s << " gene " << g;
                }
            }
        }
        EXPECT_TRUE(series.gene(steps->size(), 0, scratch).empty());

        series.clear();
        EXPECT_EQ(series.heldSteps(), 0u);
        series.append((*steps)[4]);
        ASSERT_EQ(series.heldSteps(), 1u);
        EXPECT_EQ(series.gene(0, 2, scratch).front().value, 7);
    }
}

} // namespace
