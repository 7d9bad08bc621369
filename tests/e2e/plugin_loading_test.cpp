/*
 * Copies plug-in libraries into a scratch directory, runs the real program there on an empty
 * declaration script and compares its console output and exit status. Each test must finish
 * installing its files before it calls runScript, because the program looks for plug-ins as it
 * starts. Expected messages are built from pluginPath, since the program prints full paths.
 */
#include "run_fixture.h"

namespace {

// Runs the program in a directory whose plugin/trophic and plugin/synthesis
// hold built plug-in libraries, copied under the names a test chooses.
class PluginRun : public RunFixture {
protected:
    // Throws if the library is missing or the target name is already taken, since copy_file does
    // not overwrite by default; each name can be installed once per kind and test.
    std::filesystem::path install(const std::string& kind, const std::string& library, const std::string& as) {
        std::filesystem::path target = dir() / "plugin" / kind / as;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(MICROCOSM_PLUGIN_DIR) / library, target);
        return target;
    }

    // The path as the program sees it: below its (physical) working directory.
    std::string pluginPath(const std::string& kind, const std::string& file) const {
        // The directory must exist, or canonical throws; it also resolves symbolic links, which a
        // temporary directory's path may contain.
        return (std::filesystem::canonical(dir()) / "plugin" / kind / file).string();
    }

    // Plug-ins are loaded before the script is read, so their messages reach
    // the console, not the run log.
    static constexpr const char* SCRIPT = "declare\nend declare\n";
};

TEST_F(PluginRun, ExamplePluginsAreFoundAndListedOnTheConsole) {
    install("trophic", "monod_increaser.so", "monod_increaser.so");
    // The quotes and the ampersand exercise escaping: the listing puts & before each of them, so
    // "v2" appears as &"v2&" and & as &&.
    install("trophic", "monod_increaser.so", "Monod \"v2\" & more.so");
    install("synthesis", "basal_synthesis.so", "basal_synthesis.so");
    Result result = runScript(SCRIPT);

    EXPECT_EQ(result.status, 0);
    // An empty file name leaves a trailing slash, so names can be appended directly.
    const std::string trophicDir = pluginPath("trophic", "");
    // Compares everything before the first synthesis entry exactly, which also fixes the order:
    // trophic files come first, and "Monod" precedes "monod" because upper case sorts lower in
    // byte order.
    EXPECT_EQ(result.out.substr(0, result.out.find("Processing file:\t\"" + pluginPath("synthesis", ""))),
              "Processing file:\t\"" + trophicDir + "Monod &\"v2&\" && more.so\"\n"
              "Processing file:\t\"" + trophicDir + "monod_increaser.so\"\n");
    EXPECT_NE(result.out.find("Processing file:\t\"" + pluginPath("synthesis", "basal_synthesis.so") + "\"\n"),
              std::string::npos);
    // Two files, one strategy name: the second is refused.
    EXPECT_EQ(result.err, "The plugin is already added to the list of increasers:\tMONOD\n");
}

TEST_F(PluginRun, BrokenPluginsAreReportedAndTheRunGoesOn) {
    writeFile("plugin/trophic/junk.so", "this is not a library\n");
    install("trophic", "probe_no_factory.so", "no_factory.so");
    install("trophic", "probe_no_name.so", "no_name.so");
    install("trophic", "probe_symbiotic.so", "symbiotic.so");
    // The extension match is case-sensitive, so this file must not even be listed.
    install("trophic", "probe_aaa.so", "ignored.SO");
    install("synthesis", "probe_simple.so", "simple.so");
    install("synthesis", "probe_no_factory.so", "no_factory.so");
    Result result = runScript(SCRIPT);

    EXPECT_EQ(result.status, 0);
    for (const char* file : {"junk.so", "no_factory.so", "no_name.so", "symbiotic.so"}) {
        EXPECT_NE(result.out.find("Processing file:\t\"" + pluginPath("trophic", file) + "\"\n"), std::string::npos)
            << file;
    }
    EXPECT_EQ(result.out.find("ignored.SO"), std::string::npos);
    // Each message is searched for separately, so their order on standard error is free. The plain
    // literals are wrapped in std::string because a braced list in a range-for needs a single
    // element type.
    for (const std::string& message : {
             "Can't load library: " + pluginPath("trophic", "junk.so") + "\n",
             "Dynamic library (" + pluginPath("trophic", "no_factory.so") +
                 ")\ndoesn't contain trophic strategy factory method (IncreaserFactory)\n",
             "Dynamic library (" + pluginPath("trophic", "no_name.so") +
                 ")\ndoesn't contain PluginName method (PluginName)\n",
             std::string("The plugin is already added to the list of increasers:\tSYMBIOTIC\n"),
             std::string("The plugin is already added to the list of synthesis strategies:\tSIMPLE\n"),
             "Dynamic library (" + pluginPath("synthesis", "no_factory.so") +
                 ")\ndoesn't contain synthesis strategy factory method (SynthesisStrategyFactory)\n",
         }) {
        EXPECT_NE(result.err.find(message), std::string::npos) << message;
    }
}

TEST_F(PluginRun, NoPluginDirectoryMeansNoPluginOutput) {
    Result result = runScript(SCRIPT);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find("Processing file:"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

} // namespace
