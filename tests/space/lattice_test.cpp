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
    EXPECT_EQ(lattice.getCell(1, 2, 0)->getVolume(), 12.0f);
    EXPECT_EQ(lattice.getCell(2, 0, 0), nullptr);
    EXPECT_EQ(lattice.getCell(0, 0, 1), nullptr);

    lattice.setCursor(0, 1, 0);
    EXPECT_EQ(lattice.cellXMinus(), nullptr);
    EXPECT_EQ(lattice.cellXPlus()->getVolume(), 11.0f);
    EXPECT_EQ(lattice.cellYMinus()->getVolume(), 0.0f);
    EXPECT_EQ(lattice.cellYPlus()->getVolume(), 2.0f);
    EXPECT_EQ(lattice.cellZMinus(), nullptr);
    EXPECT_EQ(lattice.cellZPlus(), nullptr);
}

TEST(Lattice3D, NeighboursByFlatPositionAgreeWithTheCursor) {
    // Every cell and direction of a lattice with sides of 1, 2 and 3 cells:
    // the flat neighbour is the cursor's, -1 across a border or for a
    // direction that is none.
    for (const std::array<uint64_t, 3>& sides :
         {std::array<uint64_t, 3>{3, 2, 4}, std::array<uint64_t, 3>{1, 3, 2}, std::array<uint64_t, 3>{2, 1, 1}}) {
        Lattice3D lattice(sides[0], sides[1], sides[2], 3, kSpectraModel);
        for (uint64_t flat = 0; flat < lattice.cellCount(); ++flat) {
            const std::array<uint64_t, 3> at = lattice.positionOf(flat);
            lattice.setCursor(at[0], at[1], at[2]);
            for (int direction = 0; direction <= 7; ++direction)
                EXPECT_EQ(lattice.neighbourOf(flat, direction), lattice.neighbourIndex(direction))
                    << sides[0] << "x" << sides[1] << "x" << sides[2] << " cell " << flat << " direction " << direction;
        }
    }
}

} // namespace
