#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history/cell_files.h"
#include "history/statistics_file.h"
#include "history_fixture.h"

namespace {

using history_fixtures::ScratchDirectory;

using CellFiles = ScratchDirectory;

std::string cellPath(std::size_t cell) { return "cell" + std::to_string(cell) + ".txt"; }

// Twelve cells on one to three threads (three on two cores cuts the cells
// unevenly); the cells in `blocked` find a directory where their file
// belongs. Whatever the threads, the run records the failure of the first
// blocked cell, and every other cell's file is written.
TEST_F(CellFiles, TheFirstFailureInCellOrderIsRecordedWhateverTheThreads) {
    const std::set<std::size_t> blocked{9, 4, 10};
    for (int threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        resetStatisticsWarnings();
        for (std::size_t cell = 0; cell < 12; ++cell) {
            std::filesystem::remove_all(cellPath(cell));
            if (blocked.count(cell) > 0) std::filesystem::create_directory(cellPath(cell));
        }
        writeCellFiles(12, threads, [](std::size_t cell) {
            StatisticsFile file(cellPath(cell), StatisticsFile::Mode::Append);
            file.write(std::to_string(cell) + "\n");
        });
        ASSERT_TRUE(firstUnwritable().has_value());
        EXPECT_EQ(firstUnwritable()->path, "cell4.txt");
        EXPECT_EQ(firstUnwritable()->reason, "Is a directory");
        for (std::size_t cell = 0; cell < 12; ++cell) {
            if (blocked.count(cell) == 0) {
                EXPECT_EQ(read(cellPath(cell)), std::to_string(cell) + "\n");
            }
        }
    }
}

TEST_F(CellFiles, AFailureRecordedBeforeTheCellsStaysTheRunsFirst) {
    recordUnwritable("popSize.txt", "No space left on device");
    std::filesystem::create_directory(cellPath(1));
    writeCellFiles(3, 2, [](std::size_t cell) { StatisticsFile file(cellPath(cell), StatisticsFile::Mode::Truncate); });
    ASSERT_TRUE(firstUnwritable().has_value());
    EXPECT_EQ(firstUnwritable()->path, "popSize.txt");
}

TEST_F(CellFiles, TheFirstExceptionInCellOrderIsThrownAfterTheOtherCells) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        try {
            writeCellFiles(8, threads, [](std::size_t cell) {
                if (cell == 6 || cell == 2) throw std::runtime_error("cell " + std::to_string(cell));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "cell 2");
        }
    }
}

// The starter follows the building of the cells: a writer waiting for a
// file of a built cell gets it, one waiting for a cell never built is let go
// at the end, and nothing is made for it.
TEST(CellFileStarter, MakesTheBuiltCellsFilesOnlyAndLetsEveryWriterGo) {
    std::vector<std::pair<int, std::size_t>> made;
    CellFileStarter starter([&made](CellFileStarter::Kind kind, std::size_t cell) { made.emplace_back(kind, cell); });
    starter.built(2);
    std::thread writer([&starter] {
        starter.await(CellFileStarter::kPopulationSizes, 1);
        starter.await(CellFileStarter::kSubstrateDump, 2);
        starter.await(CellFileStarter::kSubstrateDump, 9);
    });
    starter.built(3);
    starter.allBuilt();
    writer.join();
    EXPECT_FALSE(starter.finish().has_value());
    const std::vector<std::pair<int, std::size_t>> expected{{CellFileStarter::kPopulationSizes, 0},
                                                            {CellFileStarter::kPopulationSizes, 1},
                                                            {CellFileStarter::kPopulationSizes, 2},
                                                            {CellFileStarter::kSubstrateDump, 0},
                                                            {CellFileStarter::kSubstrateDump, 1},
                                                            {CellFileStarter::kSubstrateDump, 2}};
    EXPECT_EQ(made, expected);
}

TEST(CellFileStarter, AnExceptionIsThrownByFinishAndNoWriterIsLeftWaiting) {
    CellFileStarter starter([](CellFileStarter::Kind kind, std::size_t cell) {
        if (kind == CellFileStarter::kPopulationSizes && cell == 1) throw std::runtime_error("no room");
    });
    starter.built(4);
    starter.allBuilt();
    starter.await(CellFileStarter::kSubstrateDump, 3);
    EXPECT_THROW(starter.finish(), std::runtime_error);
}

} // namespace
