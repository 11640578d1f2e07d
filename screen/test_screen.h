// What the tests of the screen share: the test tree builder and
// whole-screen snapshots to compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/video.h"
#include "script/tree.h"
#include "tests/support/fixture.h"
#include "tests/support/tree_builder.h"

using Screen_Tree = Test_Tree;

// Every cell of the machine's screen, character and attribute.
inline std::vector<std::uint16_t> Snapshot() {
    std::vector<std::uint16_t> cells;
    for (int row = 0; row <= max_screen_y; ++row)
        for (int column = 0; column < max_screen_x; ++column)
            cells.push_back(
                Platform_Read_Cell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)));
    return cells;
}

// The first cell where two snapshots differ, as "column,row", or "" when
// they are the same.
inline std::string First_Difference(const std::vector<std::uint16_t>& before,
                                    const std::vector<std::uint16_t>& after) {
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            return std::to_string(i % max_screen_x) + "," + std::to_string(i / max_screen_x);
    return before.size() == after.size() ? "" : "sizes differ";
}

// True when every key and mouse change handed to the fake machine has been
// taken: reading one more would wait, and the machine ends the run.
inline bool Input_Used_Up() {
    return Exit_Code_Of([] { Platform_Read_Key(); }) == fake_input_ended;
}

// Characters of columns from..to of a row.
inline std::string Row_Text(std::uint8_t row, int from, int to) {
    return Screen_Row(row).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1));
}
