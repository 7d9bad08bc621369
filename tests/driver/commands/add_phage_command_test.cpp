/*
 * Exercises the ADD_PHAGE instruction at two levels: parseAddPhage turns the text into an optional
 * PhageRelease or a message, and runAddPhage also looks up the cell through a ModelContext and
 * adds the phage there. Scripts count cells from 1 while the code counts from 0, so (1,2,1) is
 * read as {0,1,0}. Expected stderr text is compared whole, so an extra or missing warning fails a
 * test.
 */
#include "driver/commands/add_phage_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/script_stop.h"
#include "population/community.h"
#include "population/phage_polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "support/event_list.h"
#include "support/capture_stderr.h"

namespace {

const char* const kNoLocation = "You should declare the cell coordinates in the ADD_PHAGE instruction!\n";

TEST(AddPhageCommand, ReadsTheItemsAfterTheLocation) {
    struct Case {
        const char* value;
        bool read;
        CellCoordinates cell;
        double size;
        int type;
        float virulence;
        std::string message;
    };
    // Items left out fall back to size 0, type 1 and virulence 10, as the third row shows. An
    // unknown item only causes a warning and reading goes on, so TYPE:3 after COLOUR still counts.
    const Case cases[] = {
        {"LOCATION:(1,2,1); P_SIZE:100; TYPE:2; VIRULENCE:15", true, {0, 1, 0}, 100, 2, 15, ""},
        {" location : (2,1,3) ; pop_size: 50", true, {1, 0, 2}, 50, 1, 10, ""},
        {"LOCATION:(1,1,1);", true, {0, 0, 0}, 0, 1, 10, ""},
        {"LOCATION:(1,1,1); COLOUR:red; TYPE:3", true, {0, 0, 0}, 0, 3, 10,
         "Warning! Unknown item in the ADD_PHAGE instruction: COLOUR (ignored)\n"},
        {"P_SIZE:100; LOCATION:(1,1,1)", false, {}, 0, 0, 0, kNoLocation},
        {"", false, {}, 0, 0, 0, kNoLocation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CaptureStderr err;
        const std::optional<PhageRelease> release = parseAddPhage(c.value, 3);
        EXPECT_EQ(err.text(), c.message);
        ASSERT_EQ(release.has_value(), c.read);
        // A refused value holds no release, and dereferencing the empty optional below would be
        // undefined.
        if (!release) continue;
        EXPECT_EQ(release->cell, c.cell);
        EXPECT_DOUBLE_EQ(release->size, c.size);
        EXPECT_EQ(release->type, c.type);
        EXPECT_FLOAT_EQ(release->virulence, c.virulence);
    }
    // A size that is not a number stops the script instead of giving an empty result.
    EXPECT_THROW(parseAddPhage("LOCATION:(1,1,1); P_SIZE:many", 3), ScriptStop);
}

TEST(AddPhageCommand, FindsTheCellAndRecordsTheEvent) {
    const ModelParameters parameters;
    Community registry{parameters};
    Lattice3D lattice(1, 1, 1, 3, parameters.modelType);
    lattice.setCell(0, 0, 0, std::make_unique<Environment>(parameters, SubstratesSet(1, {1}, 0, {}, 1e-3f), 1e-3f));
    const ActiveRegion region{{0, 0, 0}, {1, 1, 1}};
    EventList events;
    const ModelContext context{registry, &lattice, region, 3, {1, 0}, 1, events};

    runAddPhage("LOCATION:(1,1,1); P_SIZE:20", context);
    {
        CaptureStderr err;
        runAddPhage("LOCATION:(2,1,1); P_SIZE:20", context);
        runAddPhage("P_SIZE:20", context);
        EXPECT_EQ(err.text(), "Warning! No cell (2,1,1) in the lattice for the ADD_PHAGE instruction (nothing added)\n" +
                                  std::string(kNoLocation));
    }
    EXPECT_EQ(events.texts, std::vector<std::string>{"Cell: (1,1,1); Virus 1 of size 20 added\n"});
    // The one accepted call shows up with size 20 in both the cell's community and the registry,
    // while the refused calls leave no trace in either.
    EXPECT_EQ(lattice.getCell(0, 0, 0)->getCommunity().getSizes(), std::vector<double>{20});
    EXPECT_EQ(registry.getSizes(), std::vector<double>{20});

    // Before the lattice is built no cell can be found.
    const ModelContext unbuilt{registry, nullptr, region, 3, {1, 0}, 1, events};
    CaptureStderr err;
    runAddPhage("LOCATION:(1,1,1); P_SIZE:20", unbuilt);
    EXPECT_EQ(err.text(), "Warning! No cell (1,1,1) in the lattice for the ADD_PHAGE instruction (nothing added)\n");
}

} // namespace
