#include "space/lattice.h"

#include "core/model_parameters.h"
#include "space/environment.h"

#include <gtest/gtest.h>

namespace {

const ModelParameters parameters{};

// Fills a lattice with cells told apart by their volume, 10 * x + y.
void fill(Lattice3D& lattice) {
    for (uint64_t x = 0; x < lattice.getSizeX(); ++x)
        for (uint64_t y = 0; y < lattice.getSizeY(); ++y)
            lattice.setCell(x, y, 0, std::make_unique<Environment>(parameters, SubstratesSet(), float(10 * x + y)));
}

TEST(Lattice3D, NeighbourCountFollowsTheDimension) {
    EXPECT_EQ(Lattice3D(1, 1, 1, 1, kSpectraModel).getNeighbourCount(), 2);
    EXPECT_EQ(Lattice3D(1, 1, 1, 2, kSpectraModel).getNeighbourCount(), 4);
    EXPECT_EQ(Lattice3D(1, 1, 1, 3, kSpectraModel).getNeighbourCount(), 6); // even for a single cell
    EXPECT_EQ(Lattice3D(1, 3, 1, 1, kSpectraModel).getSizeY(), 3u); // sizes are kept whatever the dimension
}

TEST(Lattice3D, CellsAndNeighboursStopAtTheBorder) {
    Lattice3D lattice(2, 3, 1, 2, kSpectraModel);
    fill(lattice);
    EXPECT_EQ(lattice.getCell(1, 2, 0)->volume, 12.0f);
    EXPECT_EQ(lattice.getCell(2, 0, 0), nullptr);
    EXPECT_EQ(lattice.getCell(0, 0, 1), nullptr);

    lattice.setCursor(0, 1, 0);
    EXPECT_EQ(lattice.cellXMinus(), nullptr);
    EXPECT_EQ(lattice.cellXPlus()->volume, 11.0f);
    EXPECT_EQ(lattice.cellYMinus()->volume, 0.0f);
    EXPECT_EQ(lattice.cellYPlus()->volume, 2.0f);
    EXPECT_EQ(lattice.cellZMinus(), nullptr);
    EXPECT_EQ(lattice.cellZPlus(), nullptr);
}

} // namespace
