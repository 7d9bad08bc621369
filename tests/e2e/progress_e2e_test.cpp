#include "run_fixture.h"

#include <pty.h>

#include <cerrno>

namespace {

// The line is drawn once a command has run for a quarter of a second; the
// commands' length is raised until it has been, however fast the machine.
// History swaps come in between (one every 100 iterations on this lattice).
std::string script(int iterations) {
    return "declare\n"
           "DIMENSION = 2D: 30x30\nVOLUME = 900\n"
           "NONSPECIFIC = 1\nSPECIFIC = 0\nSUBSTRATES_NS = 0.02\nSUBSTRATES_SS = \nCOMSUB = 0.02\n"
           "FLOW = (0.01, 0.01)\nDIFFUSION_RATE = 0.1\nRANDOM_SEED = 5\n"
           "POPULATION = 1\nSIZE = 1e8\nINCREASER = LIEBIG\n"
           "GENE_N = 1; allele_values: 0.5; allele_concentrations: 1\nend pop\n"
           "end declare\n"
           "ITERATE = " +
           std::to_string(iterations) + "\nS_ITERATE = " + std::to_string(iterations) + "\n";
}

using ProgressRun = RunFixture;

// Runs the program with standard output and standard error on a
// pseudo-terminal; returns what the terminal received.
std::string runOnTerminal(const std::filesystem::path& dir, int& status) {
    int master = -1;
    pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::execl(MICROCOSM_BINARY, MICROCOSM_BINARY, "model.txt", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string screen;
    if (child < 0) return screen;
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n > 0) screen.append(chunk, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break; // EIO once the program has ended
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ::close(master);
    return screen;
}

TEST_F(ProgressRun, ShownOnATerminalOnlyAndNeverInTheFiles) {
    std::string screen, popSize, dump, events;
    int iterations = 300;
    for (;; iterations *= 4) {
        writeFile("model.txt", script(iterations));
        Result redirected = run({"model.txt"});
        ASSERT_EQ(redirected.status, 0);
        EXPECT_EQ(redirected.err, "");
        EXPECT_EQ(redirected.out.find("iteration"), std::string::npos);
        popSize = readFile("popSize.txt");
        dump = readFile("dump.substr.txt");
        events = readFile("events.txt");

        int status = -1;
        screen = runOnTerminal(dir(), status);
        EXPECT_EQ(status, 0);
        const bool drawn = screen.find("\r\033[KITERATE: iteration ") != std::string::npos &&
                           screen.find("\r\033[KS_ITERATE: iteration ") != std::string::npos;
        if (drawn || iterations >= 300 * 64) break;
    }
    EXPECT_NE(screen.find("\r\033[KITERATE: iteration "), std::string::npos) << screen;
    EXPECT_NE(screen.find("\r\033[KS_ITERATE: iteration "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" of " + std::to_string(iterations) + " ("), std::string::npos);
    EXPECT_NE(screen.find(" it/s, "), std::string::npos);
    // Erased before the history prints its swaps and before the program ends.
    const std::size_t lastLine = screen.rfind("\r\033[K");
    EXPECT_NE(screen.find("Time elapsed: ", lastLine), std::string::npos) << screen;
    EXPECT_EQ(screen.find("iteration", lastLine), std::string::npos);
    std::size_t swap = 0;
    while ((swap = screen.find("Iter #", swap + 1)) != std::string::npos)
        EXPECT_TRUE(screen.compare(swap - 4, 4, "\r\033[K") == 0 || screen.compare(swap - 1, 1, "\n") == 0)
            << screen.substr(swap - 20, 40);

    EXPECT_EQ(runLog().find("iteration"), std::string::npos);
    // A RANDOM_SEED run repeats itself: the line changes none of its files.
    EXPECT_EQ(readFile("popSize.txt"), popSize);
    EXPECT_EQ(readFile("dump.substr.txt"), dump);
    EXPECT_EQ(readFile("events.txt"), events);
}

} // namespace
