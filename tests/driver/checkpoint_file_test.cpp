/*
 * Checks that a checkpoint survives the way to disk and back, that unusable files are refused with
 * an exact reason, that a run's output files return to their recorded state, and that period texts
 * are read. The file tests use names relative to the working directory, so the fixture gives each
 * test a directory of its own. Writing, checking and restoring return an empty optional on success
 * and the reason otherwise, which is why success is tested with ASSERT_FALSE or EXPECT_FALSE.
 */
#include <gtest/gtest.h>

#include "driver/checkpoint_file.h"
#include "driver/command_line.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class CheckpointFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be saved before the directory changes, since TearDown returns to it.
        previous_ = fs::current_path();
        // The process id and the test name together keep apart tests that run at the same time.
        dir_ = fs::temp_directory_path() /
               ("microcosm-checkpoint-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted process with the same id may have left, which would otherwise
        // be counted among the outputs.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // recordOutputs() takes no path, so the test directory has to be the current one.
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Leave the directory before it is deleted; otherwise the next SetUp would ask for a
        // working directory that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    static void write(const std::string& path, const std::string& text) {
        // A bare name such as "log.txt" has an empty parent path, so "." takes its place.
        fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next call reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path previous_, dir_;
};

CheckpointRun someRun() {
    CheckpointRun run;
    run.scriptPath = "/models/m.txt";
    run.scriptSha256 = std::string(64, 'a');
    run.modelType = 1;
    run.overrides = {"FLOW=0.1"};
    run.seed = 42;
    run.clockSeed = 7;
    return run;
}

TEST_F(CheckpointFile, ReadsBackWhatWasWritten) {
    // The explicit length is needed because construction from the literal alone would stop at the
    // first zero byte: 5 + 1 + 4 + 1 + 5 = 16.
    const std::string body("state\0with\0zeros", 16);
    ASSERT_FALSE(writeCheckpointFile("checkpoint.bin", someRun(), body));
    // No temporary file may remain beside the finished checkpoint.
    EXPECT_FALSE(fs::exists("checkpoint.bin.tmp"));
    const CheckpointContents read = readCheckpointFile("checkpoint.bin");
    ASSERT_FALSE(read.refusal) << *read.refusal;
    EXPECT_EQ(read.body, body);
    EXPECT_EQ(read.run.scriptPath, "/models/m.txt");
    EXPECT_EQ(read.run.overrides, std::vector<std::string>{"FLOW=0.1"});
    EXPECT_EQ(read.run.seed, std::optional<uint64_t>(42));
    EXPECT_EQ(read.run.clockSeed, 7u);
    EXPECT_EQ(read.run.modelType, 1);
}

TEST_F(CheckpointFile, ForeignDamagedOrOtherVersionsAreRefusedWithTheReason) {
    ASSERT_FALSE(writeCheckpointFile("good.bin", someRun(), std::string(1000, 'x')));
    const std::string good = read("good.bin");
    std::string otherVersion = good;
    const std::string version = MICROCOSM_VERSION;
    // The replacement has the same length, so nothing after the version moves and only the version
    // can be the reason for refusal.
    otherVersion.replace(otherVersion.find(version), version.size(), std::string(version.size(), '9'));
    std::string flipped = good;
    // Ten bytes from the end lies inside the 1000-byte body, so one bit changes while the sizes
    // still agree.
    flipped[flipped.size() - 10] ^= 1;
    // The body's size sits before its hash (a length and 64 hex digits) and
    // the 1000 bytes of the body: a damaged one claims far more than the
    // file holds, and nothing may be allocated for it.
    std::string hugeSize = good;
    // Going back 1000 + 72 bytes from the end reaches the start of the hash field, and 2 more the
    // last but one byte of the size. In an eight-byte number stored low byte first, 0x40 there is
    // worth 2^54.
    hugeSize[good.size() - 1000 - 72 - 2] = '\x40';
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"text", "declare\nend declare\n", "it is not a checkpoint of microcosm"},
        {"empty", "", "it is not a checkpoint of microcosm"},
        {"header cut", good.substr(0, 40), "it is damaged (its header is cut short)"},
        {"body cut", good.substr(0, good.size() - 1), "it is damaged (its contents do not match its header)"},
        {"body changed", flipped, "it is damaged (its contents do not match its header)"},
        {"body longer", good + "x", "it is damaged (its contents do not match its header)"},
        {"size damaged", hugeSize, "it is damaged (its contents do not match its header)"},
        {"other version", otherVersion,
         "it was written by microcosm " + std::string(version.size(), '9') + "; this is microcosm " + version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("c.bin", c.bytes);
        const CheckpointContents read = readCheckpointFile("c.bin");
        ASSERT_TRUE(read.refusal);
        EXPECT_EQ(*read.refusal, c.reason);
        // A refused file must not hand out a partial body.
        EXPECT_TRUE(read.body.empty());
    }
    EXPECT_EQ(readCheckpointFile("missing.bin").refusal, std::optional<std::string>("No such file or directory"));
}

TEST_F(CheckpointFile, TheRunsFilesGoBackToTheirStateAtTheCheckpoint) {
    write("log.txt", "line 1\n");
    write("popSize.txt", "1\t\n");
    write("events.txt", "Iter 3:\tan event\n");
    write("statistics/1.1.1_popSize.txt", "1\t\n");
    write("model.txt", "the script is no output\n");
    const std::vector<OutputRecord> records = recordOutputs();
    // Four of the five files: model.txt is not recorded, so restoring must leave it alone.
    ASSERT_EQ(records.size(), 4u);

    // What the run did after the checkpoint: appended, rewrote, made new files.
    write("log.txt", "line 1\nline 2\n");
    write("popSize.txt", "1\t\n2\t\n");
    // The new text is shorter than the recorded one, 14 bytes against 17, and still no obstacle:
    // the old text has to come from the record, not from the file.
    write("events.txt", "Iter 9:\tlater\n");
    write("statistics/monomorph/new.txt", "later\n");
    EXPECT_FALSE(checkOutputs(records));
    ASSERT_FALSE(restoreOutputs(records));
    EXPECT_EQ(read("log.txt"), "line 1\n");
    EXPECT_EQ(read("popSize.txt"), "1\t\n");
    EXPECT_EQ(read("events.txt"), "Iter 3:\tan event\n");
    // This file was not there at the checkpoint, so restoring removes it, even from a new
    // sub-directory.
    EXPECT_FALSE(fs::exists("statistics/monomorph/new.txt"));
    EXPECT_EQ(read("model.txt"), "the script is no output\n");

    // A file shorter than recorded, or gone, cannot be put back.
    write("popSize.txt", "");
    // The recorded "1\t\n" had 3 bytes and the file now has none, so the missing part cannot be
    // recovered from it.
    EXPECT_EQ(checkOutputs(records),
              std::optional<std::string>("the run's file popSize.txt is shorter than when the checkpoint was written"));
    fs::remove("popSize.txt");
    EXPECT_EQ(checkOutputs(records), std::optional<std::string>("the run's file popSize.txt is gone"));
}

TEST(CheckpointPeriod, ReadsSecondsMinutesAndHours) {
    struct Case {
        const char* text;
        std::optional<long> seconds;
    };
    // A bare number means seconds, and a unit must follow a whole number directly: "30m" is 30 *
    // 60 = 1800. The last text is well formed but is refused for its size.
    const Case cases[] = {{"0", 0},         {"90", 90},         {"90s", 90},       {"30m", 1800},
                          {"2h", 7200},     {"", std::nullopt}, {"m", std::nullopt}, {"1.5h", std::nullopt},
                          {"-5", std::nullopt}, {"5 m", std::nullopt}, {"3d", std::nullopt},
                          {"99999999999h", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto period = parseDuration(c.text);
        // ASSERT, because the comparison below dereferences c.seconds whenever a period was read.
        ASSERT_EQ(period.has_value(), c.seconds.has_value());
        if (period) {
            EXPECT_EQ(period->count(), *c.seconds);
        }
    }
}

} // namespace
