/*
 * Starts the program with real command lines in a scratch directory and judges it by its exit
 * status, its two output streams and the files it leaves. Each test writes its scripts with
 * writeFile, calls run, and then reads the results through slurp, manifestOf or outputsOf. Many
 * checks compare two whole runs: outputsOf turns a directory into a map from relative path to
 * content, so runs in different directories can be equal. What must differ between equal runs,
 * such as the manifest and the line about the clock's seed, is left out of that map.
 */
#include "run_fixture.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <map>
#include <regex>

namespace {

namespace fs = std::filesystem;

using CommandLineRun = RunFixture;

// One cell with one growing population; three iterations.
const char* const kSmallModel = "declare\nend declare\nITERATE = 3\n";
// Belongs to the exact bytes of kSmallModel: any change to that text needs a new digest here.
const char* const kSmallModelSha256 = "292243a691c3a55f76d0bc50f33d505b3e1a99f00815b54acca9ac8fb77ea0be";

// The stochastic example without its RANDOM_SEED line: its results depend on
// the seed.
std::string unseededStochasticModel() {
    // Read from the source tree, so an edit to this example changes the model that the seed test
    // runs.
    std::ifstream in(fs::path(MICROCOSM_SOURCE_DIR) / "examples" / "06_stochastic_evolution.txt");
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("RANDOM_SEED", 0) != 0) text += line + "\n";
    return text;
}

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty text, on
// which the JSON parser in manifestOf throws.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file a run wrote below `directory`, by relative path, except the
// manifest and the log's line that records a seed drawn from the clock.
std::map<std::string, std::string> outputsOf(const fs::path& directory) {
    static const std::regex clockSeed("Random seed [0-9]+ drawn from the clock[^\n]*\n");
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), directory).string();
        // The manifest holds the command line and the end time, which differ between runs that
        // should count as equal. Files with .capture in their name are skipped too.
        if (name == "run.json" || name.find(".capture") != std::string::npos) continue;
        // A run that drew its seed from the clock has one more log line than a run given the same
        // seed; without that line the two compare equal.
        files[name] = std::regex_replace(slurp(entry.path()), clockSeed, "");
    }
    return files;
}

nlohmann::json manifestOf(const fs::path& directory) { return nlohmann::json::parse(slurp(directory / "run.json")); }

TEST_F(CommandLineRun, ExitStatusNamesWhatWentWrong) {
    writeFile("model.txt", kSmallModel);
    // Both declare lines are there, so this script is read without trouble and stops only when its
    // second line is carried out.
    writeFile("bad.txt", "declare\nPENALTY_MAX_GENES = 7.5\nend declare\n");
    writeFile("nodeclare.txt", "VOLUME = 5\n");
    writeFile("blocker", "a file where a directory should be");
    fs::create_directories(dir() / "folder.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message; // the start of the error stream
    };
    const Case cases[] = {
        {{"model.txt"}, 0, ""},
        {{"missing.txt"}, 1, "Script error: cannot read missing.txt: No such file or directory\n"},
        {{"folder.txt"}, 1, "Script error: folder.txt is a directory, not a script file\n"},
        {{"nodeclare.txt"}, 1, "Script error: no DECLARE line in the script\n"},
        {{"-o", "blocker/run", "model.txt"}, 1, "Cannot use the output directory blocker/run: Not a directory\n"},
        {{"bad.txt"}, 2, "Run stopped at script line 1 \"PENALTY_MAX_GENES = 7.5\""},
        {{"--no-such-option", "model.txt"}, 2, "The following argument was not expected: --no-such-option\n"},
        {{"--seed", "-1", "model.txt"}, 2, "--seed -1: the seed must be a whole number"},
        {{"--seed", "12x", "model.txt"}, 2, "--seed 12x: the seed must be a whole number"},
        {{"--output", "json", "model.txt"}, 2, "--output: json not in {text,netcdf}\n"},
        {{"--threads", "0", "model.txt"}, 2, "--threads 0: the number of threads must be a whole number from 1 on\n"},
        {{"--threads", "-2", "model.txt"}, 2, "--threads -2: the number of threads must be a whole number"},
        {{"--threads", "two", "model.txt"}, 2, "--threads two: the number of threads must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args.front());
        Result result = run(c.args);
        EXPECT_EQ(result.status, c.status);
        // Only the start is compared, because some messages go on after the part listed. The empty
        // message of the first row matches any error text.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    }
}

TEST_F(CommandLineRun, UnwritableOutputDirectoryFailsBeforeTheRun) {
    // Root may write to a directory whatever its mode, so the run would succeed and there would be
    // nothing to test.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    fs::create_directories(dir() / "locked");
    ::chmod((dir() / "locked").c_str(), 0500);
    writeFile("model.txt", kSmallModel);
    // The parent directory has mode 0500, without write permission, so locked/run cannot be
    // created in it.
    Result result = run({"-o", "locked/run", "model.txt"});
    ::chmod((dir() / "locked").c_str(), 0700);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("Cannot use the output directory locked/run: Permission denied", 0), 0u) << result.err;
}

TEST_F(CommandLineRun, OutputDirectoryHoldsEverythingTheRunWrites) {
    writeFile("model.txt", kSmallModel);
    Result plain = run({"model.txt"});
    ASSERT_EQ(plain.status, 0);
    auto expected = outputsOf(dir());
    // The plain run writes next to its script, so the script has to be taken out of the expected
    // outputs.
    expected.erase("model.txt");

    fs::create_directories(dir() / "elsewhere");
    // Only elsewhere exists at this point; the program has to create a and b itself.
    Result moved = run({"--output-dir", "elsewhere/a/b", "model.txt"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    // The seed is fixed in neither run, so this comparison needs a model whose results do not
    // depend on it.
    EXPECT_EQ(outputsOf(dir() / "elsewhere" / "a" / "b"), expected);
    EXPECT_EQ(manifestOf(dir() / "elsewhere" / "a" / "b")["status"], "completed");
}

TEST_F(CommandLineRun, PluginDirectoryIsNamedOrBelowTheWorkingDirectory) {
    // The population asks for the increaser MONOD, which here comes from a plug-in library and not
    // from the program itself.
    const std::string script = "declare\nPOPULATION = 1\nINCREASER = MONOD\nGENE_N = 1; allele_values: 1; "
                               "allele_concentrations: 1\nend pop\nend declare\nITERATE = 1\n";
    writeFile("model.txt", script);
    fs::create_directories(dir() / "libs" / "trophic");
    // The library lies in the trophic folder below the plug-in directory and is renamed to
    // monod.so on the way.
    fs::copy_file(fs::path(MICROCOSM_PLUGIN_DIR) / "monod_increaser.so", dir() / "libs" / "trophic" / "monod.so");

    Result named = run({"--plugin-dir", "libs", "-o", "out", "model.txt"});
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.out.find("Processing file:\t\"" + (dir() / "libs" / "trophic" / "monod.so").string()),
              std::string::npos)
        << named.out;
    // The message would appear in the log if the name MONOD had not been found, so this shows that
    // the plug-in was used and not merely opened.
    EXPECT_EQ(slurp(dir() / "out" / "log.txt").find("No such increaser"), std::string::npos);

    // Without the option, plug-ins come from the working directory, not from
    // the output directory.
    Result unnamed = run({"-o", "libs", "model.txt"});
    EXPECT_EQ(unnamed.out.find("Processing file"), std::string::npos) << unnamed.out;
}

TEST_F(CommandLineRun, SeedRepeatsARunAndWinsOverTheScript) {
    writeFile("model.txt", unseededStochasticModel());
    Result first = run({"-o", "first", "model.txt"});
    ASSERT_EQ(first.status, 0) << first.err;
    const nlohmann::json manifest = manifestOf(dir() / "first");
    // Checked before the value is read as uint64_t, so that a missing or negative seed ends the
    // test here.
    ASSERT_TRUE(manifest["seed"].is_number_unsigned());
    const std::string seed = std::to_string(manifest["seed"].get<uint64_t>());
    EXPECT_NE(slurp(dir() / "first" / "log.txt").find("Random seed " + seed + " drawn from the clock"),
              std::string::npos);

    // The clock's seed, given back, repeats the run byte for byte.
    Result again = run({"-o", "again", "--seed", seed, "model.txt"});
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(outputsOf(dir() / "again"), outputsOf(dir() / "first"));
    // The seed is announced in the log only when it was drawn from the clock; here it was given.
    EXPECT_EQ(slurp(dir() / "again" / "log.txt").find("Random seed"), std::string::npos);

    // A seed on the command line replaces the script's RANDOM_SEED.
    const std::string declared = unseededStochasticModel();
    // Eight is the length of "declare" with its line break, so the cut falls right after that line
    // and RANDOM_SEED becomes the first declaration.
    const std::size_t declare = declared.find("declare\n") + 8;
    writeFile("seeded5.txt", declared.substr(0, declare) + "RANDOM_SEED = 5\n" + declared.substr(declare));
    writeFile("seeded7.txt", declared.substr(0, declare) + "RANDOM_SEED = 7\n" + declared.substr(declare));
    ASSERT_EQ(run({"-o", "five", "--seed", "7", "seeded5.txt"}).status, 0);
    ASSERT_EQ(run({"-o", "seven", "seeded7.txt"}).status, 0);
    ASSERT_EQ(run({"-o", "other", "seeded5.txt"}).status, 0);
    EXPECT_EQ(outputsOf(dir() / "five"), outputsOf(dir() / "seven"));
    // The counter-check: seeds 5 and 7 do give different outputs, so the equality above is not
    // just a model that ignores its seed.
    EXPECT_NE(outputsOf(dir() / "other"), outputsOf(dir() / "seven"));
    EXPECT_EQ(manifestOf(dir() / "five")["seed"], 7);
}

TEST_F(CommandLineRun, LogAndManifestSayHowManyThreadsRan) {
    writeFile("model.txt", kSmallModel);
    // Both runs get the same seed, so no line about a clock seed enters either log.
    ASSERT_EQ(run({"-o", "three", "--seed", "4", "--threads", "3", "model.txt"}).status, 0);
    ASSERT_EQ(run({"-o", "one", "--seed", "4", "--threads", "1", "model.txt"}).status, 0);
    EXPECT_EQ(manifestOf(dir() / "three")["threads"], 3);
    EXPECT_EQ(manifestOf(dir() / "one")["threads"], 1);
    EXPECT_NE(slurp(dir() / "three" / "log.txt").find("Threads: 3\n"), std::string::npos);
    // One thread is the run as it always was: its log does not mention threads.
    EXPECT_EQ(slurp(dir() / "one" / "log.txt").find("Threads"), std::string::npos);
}

TEST_F(CommandLineRun, ManifestRecordsTheRunAndHowItEnded) {
    writeFile("model.txt", kSmallModel);
    Result done = run({"model.txt", "2", "--seed", "42"});
    ASSERT_EQ(done.status, 0);
    nlohmann::json manifest = manifestOf(dir());
    EXPECT_EQ(manifest["script"]["sha256"], kSmallModelSha256);
    EXPECT_EQ(manifest["script"]["path"], (dir() / "model.txt").string());
    // The program's name and its four arguments: model.txt, 2, --seed and 42.
    EXPECT_EQ(manifest["command_line"].size(), 5u);
    EXPECT_EQ(manifest["seed"], 42);
    EXPECT_EQ(manifest["model_type"], 2);
    EXPECT_EQ(manifest["status"], "completed");
    EXPECT_EQ(manifest["iterations"], 3);
    EXPECT_TRUE(manifest["stop_message"].is_null());
    EXPECT_TRUE(std::regex_match(manifest["end_time"].get<std::string>(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
    // No temporary file may be left beside the finished manifest.
    EXPECT_FALSE(exists("run.json.tmp"));
    EXPECT_EQ("microcosm " + manifest["version"].get<std::string>() + "\n", run({"--version"}).out);

    writeFile("stops.txt", "declare\nend declare\nITERATE = 2\nSET_FLOW\nITERATE = 5\n");
    Result stopped = run({"stops.txt"});
    EXPECT_EQ(stopped.status, 2);
    // Both runs use the same directory, so this reads the manifest that replaced the first one.
    manifest = manifestOf(dir());
    EXPECT_EQ(manifest["status"], "stopped");
    EXPECT_EQ(manifest["iterations"], 2);
    EXPECT_EQ(manifest["stop_message"], "Run stopped at script line 3 \"SET_FLOW\": SET_FLOW needs a value "
                                        "(\"SET_FLOW = ...\")");
}

// Two cells, two substrates in blocks, two populations.
const char* const kBlockModel =
    "declare\nDIMENSION = 1D: 2\nVOLUME = 2\nSUBSTRATES\nNSUB\nSUB_NAME = sugar\nCONCENTRATION = 1\nEND NSUB\n"
    "SSUB\nSUB_NAME = signal\nCONCENTRATION = 0.1\nEND SSUB\nend substrates\n"
    "POPULATION = 1\nPOP_NAME = first\nSIZE = 2e6\n"
    "GENE_N = 1; allele_values: 1, 5; allele_concentrations: 0.5, 0.5\nend pop\n"
    "POPULATION = 2\nPOP_NAME = second\nSIZE = 2e6\nGENE_N = 1; allele_values: 3; allele_concentrations: 1\n"
    "GENE_S = 1; allele_values: 4; allele_concentrations: 1\nend pop\nend declare\nITERATE = 3\n";

// Replaces the first occurrence only. If from does not occur, at is npos and std::string::replace
// throws std::out_of_range, so an edit that no longer fits the model fails the test instead of
// passing unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return text.replace(at, from.size(), to);
}

// The outputs of a run with overrides, with the log's lines that list them removed.
std::map<std::string, std::string> withoutOverrideLines(std::map<std::string, std::string> files) {
    files["log.txt"] = std::regex_replace(files["log.txt"], std::regex("Override: --set [^\n]*\n"), "");
    return files;
}

TEST_F(CommandLineRun, OverridesWriteWhatTheEditedScriptWrites) {
    writeFile("model.txt", kBlockModel);
    struct Case {
        std::vector<std::string> overrides;
        std::string edited; // the script edited by hand to the same effect
    };
    const std::string base = kBlockModel;
    // A block is addressed by its name, as in first.SIZE, or by its number, as in 2.K_DEATH. A key
    // the script already has is replaced in place. A missing one acts as if added at the end of
    // its block, or, for DIFFUSION_RATE, after the last block and before end declare.
    const Case cases[] = {
        {{"VOLUME=3"}, replaced(base, "VOLUME = 2", "VOLUME = 3")},
        {{"first.SIZE=5e6", "2.K_DEATH=0.01"},
         replaced(replaced(base, "SIZE = 2e6\nGENE_N = 1; allele_values: 1, 5", "SIZE = 5e6\nGENE_N = 1; allele_values: 1, 5"),
                  "GENE_S = 1; allele_values: 4; allele_concentrations: 1\n",
                  "GENE_S = 1; allele_values: 4; allele_concentrations: 1\nK_DEATH = 0.01\n")},
        {{"sugar.CONCENTRATION=2.5", "DIFFUSION_RATE=0.1"},
         replaced(replaced(base, "CONCENTRATION = 1\n", "CONCENTRATION = 2.5\n"), "end pop\nend declare",
                  "end pop\nDIFFUSION_RATE = 0.1\nend declare")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overrides.front());
        std::vector<std::string> args{"-o", "set", "model.txt"};
        // Each pair goes to the front, so the overrides end up in reverse order before -o. That
        // does no harm as long as the items of a case set different keys.
        for (const std::string& item : c.overrides) args.insert(args.begin(), {"--set", item});
        // Files left by the case before would otherwise be counted among the outputs of this one.
        fs::remove_all(dir() / "set");
        fs::remove_all(dir() / "edited");
        ASSERT_EQ(run(args).status, 0);
        writeFile("edited.txt", c.edited);
        ASSERT_EQ(run({"-o", "edited", "edited.txt"}).status, 0);
        // All files must be equal byte for byte, the log after its override lines are removed.
        EXPECT_EQ(withoutOverrideLines(outputsOf(dir() / "set")), outputsOf(dir() / "edited"));
        EXPECT_NE(outputsOf(dir() / "set"), withoutOverrideLines(outputsOf(dir() / "set"))); // the log lists them
    }
}

TEST_F(CommandLineRun, OverridesThatCannotApplyStopTheRunNamingThem) {
    writeFile("model.txt", kBlockModel);
    struct Case {
        const char* item;
        const char* message;
    };
    // The first four items are refused for themselves: an unknown key, an unknown block, a key the
    // block does not offer even though its text has GENE_N lines, and a missing equals sign.
    // VOLUME=lots has the right form and fails only when its value is read, so its message speaks
    // of a stopped run.
    const Case cases[] = {
        {"NO_SUCH_KEY=1", "--set NO_SUCH_KEY=1: no declaration NO_SUCH_KEY\n"},
        {"third.SIZE=1", "--set third.SIZE=1: no population, phage or substrate block third\n"},
        {"first.GENE_N=1", "--set first.GENE_N=1: block first has no key GENE_N\n"},
        {"VOLUME", "--set VOLUME: expected KEY=VALUE or BLOCK.KEY=VALUE\n"},
        {"VOLUME=lots", "Run stopped at override --set VOLUME=lots: \"lots\" is not a number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        fs::remove_all(dir() / "out");
        Result result = run({"--set", c.item, "-o", "out", "model.txt"});
        EXPECT_EQ(result.status, 2);
        // The whole error stream is compared here, so nothing may be printed besides this message.
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(exists("out/popSize.txt")); // nothing was built
    }
}

TEST_F(CommandLineRun, CheckReportsTheModelWithoutRunningIt) {
    writeFile("model.txt", kBlockModel);
    Result checked = run({"--check", "model.txt"});
    EXPECT_EQ(checked.status, 0);
    // The two cells come from DIMENSION = 1D: 2 and the two combinations from the two alleles of
    // the only gene in first. The ITERATE entry starts with a colon because only the end of that
    // report line is compared.
    for (const char* line : {"Lattice: 2 x 1 x 1 = 2 cells (1D)\n", "Substrates: 1 nonspecific (sugar), 1 specific (signal)\n",
                             "Populations and phages: 2\n", "  1 first: 2 allele combinations\n",
                             ": ITERATE = 3\n", "Iterations: 3\n", "Memory of the built model: "})
        EXPECT_NE(checked.out.find(line), std::string::npos) << line << checked.out;
    EXPECT_EQ(checked.out.find("swapping history"), std::string::npos);
    // Nothing is written, an earlier run's files are left as they were.
    for (const char* file : {"popSize.txt", "run.json", "log.txt", "statistics"}) EXPECT_FALSE(exists(file)) << file;

    // A check still reads every declaration, so a bad value gives the same status 2 as in a real
    // run.
    writeFile("bad.txt", replaced(kBlockModel, "VOLUME = 2", "VOLUME = two"));
    EXPECT_EQ(run({"--check", "bad.txt"}).status, 2);
}

TEST_F(CommandLineRun, QuietRunsPrintNoSwapLines) {
    writeFile("model.txt", kSmallModel);
    Result loud = run({"model.txt"});
    Result quiet = run({"--quiet", "model.txt"});
    // The run without the option has to print the line, otherwise its absence from the quiet run
    // would prove nothing.
    EXPECT_NE(loud.out.find("swapping history to disk"), std::string::npos);
    EXPECT_EQ(quiet.out.find("swapping history"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.status, 0);
}

} // namespace
