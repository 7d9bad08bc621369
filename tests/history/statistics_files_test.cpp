#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "history/biography_writer.h"
#include "core/script_stop.h"
#include "history/history.h"
#include "history/statistics_file.h"
#include "history_fixture.h"

namespace {

using namespace history_fixtures;
using fixtures::gene;
using fixtures::genome;

class StatisticsFiles : public ScratchDirectory {
protected:
    // A 2x1x1 lattice, total volume 2e-3 (1e-3 per cell), two declared
    // populations; cell 1 holds {100, 50}, cell 2 {300, 0}.
    void SetUp() override {
        ScratchDirectory::SetUp();
        model.declare("Alpha", genome({gene(0, 0)}), 400);
        model.declare("Beta", genome({}, {gene(0, 1)}), 50);
        model.build(0, 0, 0, {100, 50}, 1.5f, 0.25f);
        model.build(1, 0, 0, {300, 0}, 2.5f, 0.75f);
    }

    SmallModel model{2, 1, 1};
};

TEST_F(StatisticsFiles, InitialisationEmptiesTheFilesAndRebuildsTheDirectories) {
    write("popSize.txt", "old\n");
    write("dump.substr.txt", "old\n");
    std::filesystem::create_directories("statistics/spectra/inner");
    write("statistics/spectra/inner/left.txt", "x");
    write("statistics/global_spectra/left.txt", "x");
    write("statistics/1.1.1_popSize.txt", "old\n");

    model.start();

    EXPECT_EQ(read("popSize.txt"), "");
    EXPECT_EQ(read("dump.substr.txt"), "");
    EXPECT_EQ(read("statistics/1.1.1_popSize.txt"), "");
    EXPECT_EQ(read("statistics/2.1.1_dump.substr.txt"), "");
    EXPECT_TRUE(std::filesystem::is_empty("statistics/spectra"));
    EXPECT_TRUE(std::filesystem::is_empty("statistics/global_spectra"));
    EXPECT_EQ(read("statistics/biography/Glc.txt"), "Glc\t(1, 1, 1)\t(2, 1, 1)\t\n");
    EXPECT_EQ(read("statistics/biography/Beta.txt"), "Beta\t(1, 1, 1)\t(2, 1, 1)\t\n");
}

TEST_F(StatisticsFiles, TwoSwapsWriteEveryHeldStepOnce) {
    model.start();
    CaptureStdout out;
    CaptureStderr err;
    model.swap(); // step 0 only
    EXPECT_EQ(read("events.txt"), "");

    model.history->addEvent("Flow became 1", 1);
    model.setState(0, 0, 0, {120, 40}, 1.25f, 0.5f);
    model.setState(1, 0, 0, {280, 20}, 2.0f, 1.0f);
    model.recordStep(); // step 1
    // A kind that appeared later: in the registry and in the second cell.
    model.registry.addPhagePopulation({gene(1, 4)}, 1e6);
    model.cell(1, 0, 0).getCommunity().addPhagePopulation({gene(1, 4)}, 1000);
    model.history->addEvent("Virus 2 of size 1000 added\n", 2);
    model.recordStep(); // step 2
    model.swap();

    EXPECT_EQ(out.text(), "Iter #0 swapping history to disk\nIter #2 swapping history to disk\n");
    EXPECT_EQ(err.text(), "Iter 1:\tFlow became 1\nIter 2:\tVirus 2 of size 1000 added\n\n");
    EXPECT_EQ(read("events.txt"), "Iter 1:\tFlow became 1\nIter 2:\tVirus 2 of size 1000 added\n\n");

    // Columns follow the registry; lines of an earlier swap keep their width.
    EXPECT_EQ(read("popSize.txt"), "400\t50\t\n400\t60\t0\t\n400\t60\t1000\t\n");
    EXPECT_EQ(read("statistics/1.1.1_popSize.txt"), "100\t50\t\n120\t40\t0\t\n120\t40\t0\t\n");
    EXPECT_EQ(read("statistics/2.1.1_popSize.txt"), "300\t0\t\n280\t20\t0\t\n280\t20\t1000\t\n");
    EXPECT_EQ(read("statistics/1.1.1_dump.substr.txt"),
              "NS\t1.5\tSS\t0.25\t\nNS\t1.25\tSS\t0.5\t\nNS\t1.25\tSS\t0.5\t\n");
    EXPECT_EQ(read("statistics/2.1.1_dump.substr.txt"), "NS\t2.5\tSS\t0.75\t\nNS\t2\tSS\t1\t\nNS\t2\tSS\t1\t\n");

    EXPECT_EQ(read("statistics/biography/Glc.txt"),
              "Glc\t(1, 1, 1)\t(2, 1, 1)\t\n0\t1.5\t2.5\t\n1\t1.25\t2\t\n2\t1.25\t2\t\n");
    EXPECT_EQ(read("statistics/biography/Ace.txt"),
              "Ace\t(1, 1, 1)\t(2, 1, 1)\t\n0\t0.25\t0.75\t\n1\t0.5\t1\t\n2\t0.5\t1\t\n");
    EXPECT_EQ(read("statistics/biography/Alpha.txt"),
              "Alpha\t(1, 1, 1)\t(2, 1, 1)\t\n0\t100\t300\t\n1\t120\t280\t\n2\t120\t280\t\n");
    EXPECT_EQ(read("statistics/biography/Beta.txt"),
              "Beta\t(1, 1, 1)\t(2, 1, 1)\t\n0\t50\t0\t\n1\t40\t20\t\n2\t40\t20\t\n");
    // Named by kind and number, no header, "0" where and when it was absent.
    EXPECT_EQ(read("statistics/biography/Phage3.txt"), "1\t0\t0\t\n2\t0\t1000\t\n");

    EXPECT_EQ(read("popCodes.txt"), "Polymorph populations codes\n"
                                    "P1:\t| 1 | 0 | 0 | immune: 0 | phages: 0 | chemotaxis: 0 |\n"
                                    "P2:\t| 0 | 1 | 0 | immune: 0 | phages: 0 | chemotaxis: 0 |\n"
                                    "P3:\t| | | | immune: 0 | phages: 2 | chemotaxis: 0 |\n");

    // A swap holding nothing appends nothing and empties "events.txt".
    model.swap();
    EXPECT_EQ(read("events.txt"), "");
    EXPECT_EQ(read("popSize.txt"), "400\t50\t\n400\t60\t0\t\n400\t60\t1000\t\n");
}

TEST_F(StatisticsFiles, SubstrateDumpIsTheVolumeWeightedMeanInSinglePrecision) {
    SmallModel three(3, 1, 1, 0.173f);
    three.declare("Alpha", genome({gene(0, 0)}), 1);
    three.build(0, 0, 0, {1}, 2.37f, 1.0f);
    three.build(1, 0, 0, {1}, 0.12f, 2.0f);
    three.build(2, 0, 0, {1}, 0.35f, 4.0f);
    three.start();
    CaptureStdout out;
    three.swap();
    // (v * 2.37 + v * 0.12 + v * 0.35) / 0.173 with v = 0.173 / 3, all in
    // single precision; in double precision the mean would read 0.946667.
    EXPECT_EQ(read("dump.substr.txt"), "NS\t0.946666\tSS\t2.33333\t\n");
}

TEST_F(StatisticsFiles, NamesOfLaterRegistryEntriesFollowTheirKind) {
    model.start();
    CaptureStderr err; // the registry's own remarks on the templates
    model.registry.addPhagePopulation({gene(3, 4)}, 1e6);
    model.registry.addInfectedPopulation(genome({gene(0, 0)}), 10, *model.registry.getPopulations()[0],
                                         {gene(3, 4)}, 5);
    EXPECT_EQ(populationBiographyPath(*model.history, 1), "statistics/biography/Beta.txt");
    EXPECT_EQ(populationBiographyPath(*model.history, 2), "statistics/biography/Phage3.txt");
    EXPECT_EQ(populationBiographyPath(*model.history, 3), "statistics/biography/Inf4.txt");
}

TEST_F(StatisticsFiles, AFileThatCannotBeWrittenIsRecordedFirstAndTheRestIsWritten) {
    model.start();
    std::filesystem::remove("statistics/1.1.1_popSize.txt");
    std::filesystem::create_directory("statistics/1.1.1_popSize.txt");
    CaptureStdout out;
    CaptureStderr err;
    model.swap();
    model.recordStep();
    model.swap();

    // The driver stops the run on the first failure; the history only records it.
    EXPECT_EQ(err.text(), "");
    const std::optional<UnwritableOutput> lost = firstUnwritable();
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->path, "statistics/1.1.1_popSize.txt");
    EXPECT_EQ(lost->reason, "Is a directory");
    EXPECT_EQ(read("statistics/2.1.1_popSize.txt"), "300\t0\t\n300\t0\t\n");
    EXPECT_EQ(read("popSize.txt"), "400\t50\t\n400\t50\t\n");
}

// The cells' files at the start, made beside the building of the cells on
// more than one thread: a start cut short makes only the files of the cells
// built, and a file that cannot be made is the failure a run on one thread
// records first (its cells make their dump, then their sizes).
TEST_F(StatisticsFiles, TheStartMakesTheBuiltCellsFilesAsOneThreadWould) {
    struct Case {
        std::vector<std::string> blocked;
        std::string first;
    };
    const std::vector<Case> cases{
        {{}, ""},
        {{"3.1.1_dump.substr.txt", "2.1.1_popSize.txt"}, "2.1.1_popSize.txt"},
        {{"2.1.1_popSize.txt", "2.1.1_dump.substr.txt"}, "2.1.1_dump.substr.txt"},
        {{"3.1.1_dump.substr.txt"}, "3.1.1_dump.substr.txt"},
    };
    for (int threads : {1, 2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, first " << c.first);
            std::filesystem::remove_all("statistics");
            resetStatisticsWarnings();
            SmallModel four(4, 1, 1);
            four.threads = threads;
            four.declare("Alpha", genome({gene(0, 0)}), 400);
            for (uint64_t x = 0; x < 4; ++x) four.build(x, 0, 0, {double(x + 1)}, 1.0f, 0.5f);
            std::filesystem::create_directories("statistics");
            write("statistics/4.1.1_popSize.txt", "old\n");
            for (const std::string& name : c.blocked) std::filesystem::create_directory("statistics/" + name);

            prepareStatistics();
            four.makeHistory();
            // The fourth cell could not be built.
            for (uint64_t x = 0; x < 3; ++x) four.history->initialiseCell(x, 0, 0, four.cell(x, 0, 0));
            four.history->startCellFiles();
            CaptureStdout out;
            four.swap();

            if (c.first.empty()) {
                EXPECT_FALSE(firstUnwritable().has_value());
            } else {
                ASSERT_TRUE(firstUnwritable().has_value());
                EXPECT_EQ(firstUnwritable()->path, "statistics/" + c.first);
            }
            EXPECT_EQ(read("statistics/1.1.1_popSize.txt"), "1\t\n");
            EXPECT_EQ(read("statistics/1.1.1_dump.substr.txt"), "NS\t1\tSS\t0.5\t\n");
            EXPECT_EQ(read("statistics/4.1.1_popSize.txt"), "old\n");
            EXPECT_FALSE(std::filesystem::exists("statistics/4.1.1_dump.substr.txt"));
        }
    }
}

TEST_F(StatisticsFiles, ADirectoryThatCannotBeMadeStopsTheRunWithItsReason) {
    write("statistics", "a file where the directory belongs");
    EXPECT_THROW(model.makeHistory(), OutputStop);
}

} // namespace

namespace {

using WholeFiles = ScratchDirectory;

TEST_F(WholeFiles, AFailedWriteThroughTheStreamKeepsTheSystemsReason) {
    // The writers print into the stream. A block larger than the stream's
    // buffer goes to the file at once and fails there; by the time the file
    // is closed there is nothing left to write and no error number to read.
    {
        StatisticsFile file("/dev/full", StatisticsFile::Mode::Append);
        ASSERT_TRUE(file.isOpen());
        file.stream() << std::string(1 << 20, 'x');
    }
    const std::optional<UnwritableOutput> lost = firstUnwritable();
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->path, "/dev/full");
    EXPECT_EQ(lost->reason, "No space left on device");
}

// Files may grow to `bytes` while one lives; a write past that fails with
// "File too large", after writing what still fits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(WholeFiles, AFailedBlockIsCutBackToTheFileAtOpening) {
    // Each block is too long for the limit: its first bytes fit, the rest
    // fails, and the file is left as it was before the block.
    struct Case {
        const char* name;
        StatisticsFile::Mode mode;
        bool throughStream; // printed into the stream in pieces, else one write()
        const char* expected;
    };
    const Case cases[] = {
        {"appended block", StatisticsFile::Mode::Append, false, "old line\n"},
        {"appended stream", StatisticsFile::Mode::Append, true, "old line\n"},
        {"emptied file", StatisticsFile::Mode::Truncate, false, ""},
        {"emptied file through the stream", StatisticsFile::Mode::Truncate, true, ""},
    };
    // Larger than the stream's buffer, so that some of it reaches the file
    // before the failure.
    const std::string line(99, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetStatisticsWarnings();
        write("table.txt", "old line\n");
        {
            const FileSizeLimit limit(100000);
            StatisticsFile file("table.txt", c.mode);
            if (c.throughStream) {
                for (int i = 0; i < 2000; ++i) file.stream() << line << '\n';
            } else {
                file.write(std::string(2000 * 100, 'y'));
            }
            EXPECT_FALSE(file.close());
        }
        EXPECT_EQ(read("table.txt"), c.expected);
        ASSERT_TRUE(firstUnwritable().has_value());
        EXPECT_EQ(firstUnwritable()->path, "table.txt");
        EXPECT_EQ(firstUnwritable()->reason, "File too large");
    }
}

TEST_F(WholeFiles, AnAppendOfNothingLeavesTheFileAlone) {
    // Not created when missing, not reported when it could not be written.
    { StatisticsFile("missing.txt", StatisticsFile::Mode::Append).write(""); }
    { StatisticsFile("missing.txt", StatisticsFile::Mode::Append).stream() << std::string(); }
    EXPECT_FALSE(std::filesystem::exists("missing.txt"));
    std::filesystem::create_directory("taken.txt");
    { StatisticsFile("taken.txt", StatisticsFile::Mode::Append).write(""); }
    EXPECT_FALSE(firstUnwritable().has_value());

    { StatisticsFile("missing.txt", StatisticsFile::Mode::Append).write("1\n"); }
    { StatisticsFile("missing.txt", StatisticsFile::Mode::Append).write("2\n"); }
    EXPECT_EQ(read("missing.txt"), "1\n2\n");
    { StatisticsFile("taken.txt", StatisticsFile::Mode::Append).write("1\n"); }
    ASSERT_TRUE(firstUnwritable().has_value());
    EXPECT_EQ(firstUnwritable()->reason, "Is a directory");
}

TEST_F(WholeFiles, AnEmptiedFileIsMadeOrEmptiedAndItsFailureReported) {
    write("full.txt", "old\n");
    write("target.txt", "old\n");
    std::filesystem::create_symlink("target.txt", "link.txt");
    for (const char* path : {"new.txt", "full.txt", "link.txt"}) truncateStatisticsFile(path);
    EXPECT_EQ(read("new.txt"), "");
    EXPECT_EQ(read("full.txt"), "");
    // A link is followed, as an opened file's is: its target is emptied.
    EXPECT_TRUE(std::filesystem::is_symlink("link.txt"));
    EXPECT_EQ(read("target.txt"), "");
    EXPECT_FALSE(firstUnwritable().has_value());

    for (const char* path : {"absent/new.txt", "taken"}) {
        SCOPED_TRACE(path);
        resetStatisticsWarnings();
        std::filesystem::create_directories("taken/inner");
        truncateStatisticsFile(path);
        ASSERT_TRUE(firstUnwritable().has_value());
        EXPECT_EQ(firstUnwritable()->path, path);
    }
    EXPECT_EQ(firstUnwritable()->reason, "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory("taken/inner"));
}

TEST_F(WholeFiles, AReplacementAppearsWholeOrNotAtAll) {
    write("table.txt", "old\n");
    {
        StatisticsFile file("table.txt", StatisticsFile::Mode::Replace);
        file.write("new\n");
        // Until it is closed the old file is in place, the new one beside it.
        EXPECT_EQ(read("table.txt"), "old\n");
    }
    EXPECT_EQ(read("table.txt"), "new\n");
    EXPECT_FALSE(std::filesystem::exists("table.txt.tmp"));
    EXPECT_FALSE(firstUnwritable().has_value());

    // A replacement that cannot be renamed into place leaves the old one.
    std::filesystem::create_directories("held/inner");
    { StatisticsFile("held", StatisticsFile::Mode::Replace).write("x\n"); }
    ASSERT_TRUE(firstUnwritable().has_value());
    EXPECT_EQ(firstUnwritable()->path, "held");
    EXPECT_TRUE(std::filesystem::is_directory("held/inner"));
    EXPECT_FALSE(std::filesystem::exists("held.tmp"));
}

} // namespace
