// Keys, letters, the mouse and the waits turned into events.
#include "input/events.h"

#include "input/navigation.h"
#include "input/test_input.h"
#include "platform/device.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace {

// ---------------------------------------------------------------- keys

class Key_Input_Test : public Vorlix_Test {
protected:
    Test_Tree tree;
};

TEST_F(Key_Input_Test, KeysMapToTheirEvents) {
    tree.Special(2);                    // F2
    tree.Special(10);                   // F10
    tree.Special(12, 0, 0x4D);          // Right arrow; slot 11 stays empty
    tree.Special(13, 'x', 0x2D);        // x, whatever its scan code
    tree.Special(14, 0x0D, 0x1C);       // Enter can never be a hot key
    tree.Special(15, 0, 0x3F);          // nor the scan code of a function key
    tree.Special(16, 'y', 0x15);        // beyond the hot keys in use
    hot_keys = 16;
    timer_holder = 6;

    // The types stand as numbers here: this table pins the event codes
    // themselves, so a constant given another value fails it.
    const int any = -1;  // the key of these types is not used
    struct Case {
        const char* name;
        Test_Key pressed;
        int type;
        int key;
    };
    const Case cases[] = {
        {"Home", key_home, 3, any},
        {"Up", key_up, 1, any},
        {"PgUp", {0, 0x49}, 3, any},
        {"Left", key_left, 6, 1},
        {"End", key_end, 4, any},
        {"Down", key_down, 2, any},
        {"PgDn", {0, 0x51}, 4, any},
        {"Delete", key_delete, 6, 1},
        {"F2 with an item", Function_Key(2), 11, 2},
        {"F10 with an item", Function_Key(10), 11, 10},
        {"F5 without an item", Function_Key(5), 0, any},
        {"F1 without an item", Function_Key(1), 0, any},
        {"Right arrow hot key", key_right, 11, 12},
        {"Insert", key_insert, 0, any},
        {"Alt+X is not the x hot key", {0, 0x2D}, 0, any},
        {"Backspace", key_backspace, 6, 1},
        {"Enter", key_enter, 10, any},
        {"Escape", key_escape, 7, 1},
        {"x hot key", {'x', 0x2D}, 11, 13},
        {"x hot key, other scan code", {'x', 0}, 11, 13},
        {"X is another character", {'X', 0x2D}, 8, 'X'},
        {"y past the hot keys in use", {'y', 0x15}, 8, 'y'},
        {"letter", {'a', 0x1E}, 8, 'a'},
        {"code-page byte", {0x84, 0}, 8, 0x84},
        {"Ctrl+A", {0x01, 0x1E}, 8, 0x01},
    };
    for (const Case& c : cases) {
        Press(c.pressed);
        timer = 1;
        Get_Key_Input();
        EXPECT_EQ(event.type, c.type) << c.name;
        if (c.key != any) {
            EXPECT_EQ(event.key, c.key) << c.name;
        }
        EXPECT_EQ(timer, 6) << c.name << ": every key restarts the inactivity count";
        EXPECT_FALSE(Machine_Keys_Waiting()) << c.name << ": the scan code is read with its key";
    }
}

// ---------------------------------------------------------------- letters

class Letter_Test : public Vorlix_Test {
protected:
    Test_Tree tree;

    void Use(Menu* menu, int selected) {
        current_menu = menu;
        current_item = Test_Tree::Item_Number(menu, selected);
        win_index = 0;
        Win[0].item = current_item;
    }
    void Scan(std::uint8_t character) {
        event = {event_typed_character, character};
        Scan_For_Letter(character);
    }
};

TEST_F(Letter_Test, FirstLettersSearchOnFromTheSelection) {
    Menu* menu = tree.Make_Menu("Main", {"Print", "-Paint", "Quit", "post", "Exit"});
    struct Case {
        int selected;
        std::uint8_t character;
        int type;
        int key;
    };
    const Case cases[] = {
        {3, 'e', event_go_to_item, 5},
        {5, 'q', event_go_to_item, 3},       // forward, and on from the top
        {3, 'E', event_go_to_item, 5},       // either case
        {3, 'q', event_typed_character, 0},  // the selection's own letter, no other item has it
        {1, 'z', event_typed_character, 0},  // no item has it
        {3, ' ', event_next_item, 0},        // a blank moves down
    };
    for (const Case& c : cases) {
        Use(menu, c.selected);
        Scan(c.character);
        EXPECT_EQ(event.type, c.type) << "'" << c.character << "' from item " << c.selected;
        if (c.type == event_go_to_item) {
            EXPECT_EQ(event.key, c.key) << "'" << c.character << "' from item " << c.selected;
        }
        EXPECT_EQ(current_item->number, c.selected) << "the search only names the item";
    }

    // Two items begin with p (the separator Paint does not count): p
    // alternates between them.
    Use(menu, 1);
    const int expected[] = {4, 1, 4, 1};
    for (int step = 0; step < 4; ++step) {
        Scan(step % 2 ? 'P' : 'p');
        ASSERT_EQ(event.type, event_go_to_item);
        EXPECT_EQ(event.key, expected[step]) << "press " << step + 1;
        current_item = Number_To_Item(event.key);
    }
}

TEST_F(Letter_Test, QuickSelectRunsTheNamedItem) {
    quick_select = 1;
    Menu* two = tree.Make_Menu("Two", {"One", "Two"});
    Use(two, 1);
    Scan('3');
    EXPECT_EQ(event.type, event_typed_character) << "3 names no item of a two-item menu";
    EXPECT_EQ(current_item->number, 1);
    Scan('2');
    EXPECT_EQ(event.type, event_run_item);
    EXPECT_EQ(current_item->number, 2);
    EXPECT_EQ(Win[0].item, current_item);

    // Item 1 begins with z, item 11 is a separator.
    Menu* twelve =
        tree.Make_Menu("Twelve", {"Zulu", "b", "c", "d", "e", "f", "g", "h", "i", "Ten", "-rule", "Twelve"});
    struct Case {
        std::uint8_t character;
        int runs;  // 0: nothing happens
    };
    const Case cases[] = {
        {'a', 10}, {'A', 10}, {'c', 12}, {'1', 1}, {'9', 9},
        {'b', 0},  // the separator
        {'d', 0},  // beyond the twelve items
        {'0', 0},
        {'z', 0},  // no first-letter search with quick select
    };
    for (const Case& c : cases) {
        Use(twelve, 5);
        Scan(c.character);
        if (c.runs) {
            EXPECT_EQ(event.type, event_run_item) << c.character;
            EXPECT_EQ(current_item->number, c.runs) << c.character;
            EXPECT_EQ(Win[0].item, current_item) << c.character;
        } else {
            EXPECT_EQ(event.type, event_typed_character) << c.character;
            EXPECT_EQ(current_item->number, 5) << c.character;
        }
    }
    Use(twelve, 5);
    Scan(' ');
    EXPECT_EQ(event.type, event_next_item);
}

// ---------------------------------------------------------------- mouse and waits

// A real screen with the first window of the menu at column 10, row 5:
// frame columns 10 and 17, title on row 6, item n on row 7 + n, bottom
// frame on row 12.
class Mouse_Test : public Vorlix_Test {
protected:
    Test_Tree tree;
    Menu* main_menu = nullptr;

    void SetUp() override {
        Vorlix_Test::SetUp();
        Get_Video_Info("");
        Set_Up_Mouse();
        Display_Backdrop();
        win_index = empty_stack;
        main_menu = tree.Make_Menu("Main", {"One", "Two", "-rule", "Four"}, 10, 5);
        Open(main_menu);
        ASSERT_EQ(left, 10);
        ASSERT_EQ(right, 17);
        ASSERT_EQ(top, 5);
        ASSERT_EQ(bottom, 12);
    }
    void Open(Menu* menu) {
        ASSERT_EQ(Windowfy_Menu(menu), 1);
        Display_Menu(nullptr);
        Select(current_item);
    }
    // Waits for the next event; a key after the mouse input shows whether
    // the mouse raised an event itself.
    void Wait_Then_Key() {
        Fake_Key('z');
        Wait_For_Event();
    }
};

TEST_F(Mouse_Test, PointerSelectsChoosableItemRowsOnly) {
    struct Case {
        const char* name;
        std::uint8_t column, row;
        int type;  // a typed character: only the key after it
        int key;
    };
    constexpr int typed = event_typed_character;
    const Case cases[] = {
        {"item 2", 12, 9, event_go_to_item, 2},
        {"item 4", 16, 11, event_go_to_item, 4},
        {"the selected item", 12, 8, typed, 'z'},
        {"the separator", 12, 10, typed, 'z'},
        {"the left frame", 10, 9, typed, 'z'},
        {"the right frame", 17, 9, typed, 'z'},
        {"the title", 12, 6, typed, 'z'},
        {"the backdrop", 40, 15, typed, 'z'},
        {"the top-left cell", 0, 0, typed, 'z'},
    };
    for (const Case& c : cases) {
        Park_Pointer();
        Fake_Mouse(c.column, c.row);
        Wait_Then_Key();
        EXPECT_EQ(event.type, c.type) << c.name;
        EXPECT_EQ(event.key, c.key) << c.name;
        if (event.type != event_typed_character) Wait_For_Event();  // the key after the mouse's event
    }
}

TEST_F(Mouse_Test, LeavingTheItemRowsSelectsTheFirstOrLastItem) {
    Fake_Mouse(12, 9);  // item 2
    Wait_For_Event();
    ASSERT_EQ(event.type, event_go_to_item);
    Fake_Mouse(12, 6);  // up onto the title
    Wait_For_Event();
    EXPECT_EQ(event.type, event_go_to_item);
    EXPECT_EQ(event.key, 1);

    Fake_Mouse(12, 9);
    Wait_For_Event();
    Fake_Mouse(12, 14);  // down below the window
    Wait_For_Event();
    EXPECT_EQ(event.type, event_go_to_item);
    EXPECT_EQ(event.key, 4);

    // From outside the item rows nothing is selected.
    Fake_Mouse(12, 15);
    Wait_Then_Key();
    EXPECT_EQ(event.type, event_typed_character);
}

TEST_F(Mouse_Test, LeftClicks) {
    // On an item row reached in the same poll: that item runs.
    Fake_Mouse(12, 9, 1);
    Wait_For_Event();
    EXPECT_EQ(event.type, event_run_item);
    EXPECT_EQ(current_item, Test_Tree::Item_Number(main_menu, 2));
    EXPECT_EQ(Win[0].item, current_item);

    // Held down while moving on, the button is no new click.
    Fake_Mouse(12, 11, 1);
    Wait_For_Event();
    EXPECT_EQ(event.type, event_go_to_item);
    EXPECT_EQ(event.key, 4);

    struct Case {
        const char* name;
        std::uint8_t column, row;
    };
    const Case nothing[] = {
        {"the frame", 10, 8}, {"the title", 13, 6}, {"the separator", 12, 10}, {"the backdrop", 50, 20}};
    for (const Case& c : nothing) {
        Park_Pointer();
        Fake_Mouse(c.column, c.row, 1);
        Wait_For_Event();
        EXPECT_EQ(event.type, event_click) << c.name;
    }
}

TEST_F(Mouse_Test, ClickOnAnOlderWindowClosesTheWindowsAboveIt) {
    Open(tree.Make_Menu("Second", {"Deep"}, 30, 5));
    Open(tree.Make_Menu("Third", {"Deeper"}, 50, 5));
    struct Case {
        const char* name;
        std::uint8_t column, row;
        int windows;
    };
    const Case cases[] = {{"first window", 12, 8, 2}, {"first window's frame", 10, 12, 2}, {"second window", 33, 7, 1}};
    for (const Case& c : cases) {
        Park_Pointer();
        Fake_Mouse(c.column, c.row, 1);
        Wait_For_Event();
        EXPECT_EQ(event.type, event_close_windows) << c.name;
        EXPECT_EQ(event.key, c.windows) << c.name;
    }
    Park_Pointer();
    Fake_Mouse(12, 8, 1);
    Wait_For_Event();
    Remove_Window();
    EXPECT_EQ(win_index, 0);
    EXPECT_EQ(current_menu, main_menu);
}

TEST_F(Mouse_Test, RightClickClosesOneWindowWhereverItIs) {
    const std::uint8_t places[][2] = {{12, 9}, {40, 15}, {12, 6}};
    for (const auto& place : places) {
        Park_Pointer();
        Fake_Mouse(place[0], place[1], 2);
        Wait_For_Event();
        EXPECT_EQ(event.type, event_close_windows) << place[0] << "," << place[1];
        EXPECT_EQ(event.key, 1);
    }
}

TEST_F(Mouse_Test, FooterLabelsHighlightAndRun) {
    tree.Special(1, 0, 0, "Help");
    tree.Special(3, 0, 0, "Mail");
    Display_Footer();  // " F1= Help  F3= Mail ": end columns 10 and 20
    Fake_Mouse(12, 24);
    Fake_Mouse(12, 24, 1);
    Wait_For_Event();
    EXPECT_EQ(selected_fn, 3);
    EXPECT_EQ(event.type, event_run_special_item);
    EXPECT_EQ(event.key, 3);

    Fake_Mouse(40, 15);
    Wait_Then_Key();
    EXPECT_EQ(selected_fn, 0) << "leaving the footer takes the highlight back";
    EXPECT_EQ(Screen_Attribute(12, 24), footer_color);
}

TEST_F(Mouse_Test, NewActiveWindowTakesTheItemUnderTheRestingPointer) {
    Machine_Mouse_Cell(33, 9, 0);  // on the backdrop for now
    Update_Mouse();
    ASSERT_EQ(event.type, event_none);
    // The new window's second item comes to lie under the pointer.
    Open(tree.Make_Menu("Second", {"Deep", "Deeper"}, 30, 5));
    Fake_Key('z');
    Wait_For_Event();
    EXPECT_EQ(event.type, event_go_to_item);
    EXPECT_EQ(event.key, 2);
}

TEST_F(Mouse_Test, MouseChangesRestartTheInactivityCount) {
    timer_holder = 5;
    timer = 1;
    Machine_Mouse_Cell(40, 15, 0);
    Update_Mouse();
    EXPECT_EQ(timer, 5);
    timer = 1;
    Update_Mouse();  // resting still
    EXPECT_EQ(timer, 1);
    Machine_Mouse_Cell(40, 15, 2);
    Update_Mouse();  // a button is a change too
    EXPECT_EQ(timer, 5);
}

TEST_F(Mouse_Test, KeyInTheSamePollAsTheMouseWins) {
    Machine_Mouse_Cell(12, 9, 0);
    Machine_Push_Key(0x1B, 0x01);
    Wait_For_Event();
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_EQ(last_y, 9) << "the mouse change was still taken";
}

TEST_F(Mouse_Test, TimerRunningOutIsASpecialItemEvent) {
    timer_holder = 2;
    timer = 2;
    // The first clock update acts at once and uses up one minute change.
    current_minute = no_minute;
    Fake_Minute();
    Wait_For_Event();
    EXPECT_EQ(event.type, event_run_special_item);
    EXPECT_EQ(event.key, 0);
}

TEST_F(Mouse_Test, PauseEndsOnlyOnSeriousActions) {
    // Each input ends the pause with its last event; a pause that went on
    // would run out of input instead of returning.
    struct Case {
        const char* name;
        void (*input)();
        int type;
    };
    const Case cases[] = {
        {"hover, then Escape", [] { Fake_Mouse(12, 9); Press(key_escape); }, event_close_windows},
        {"a key without meaning, then Escape", [] { Press({key_insert, key_escape}); }, event_close_windows},
        {"a letter", [] { Press({'a', 0x1E}); }, event_none},
        {"Enter", [] { Press(key_enter); }, event_none},
        {"a click on the backdrop", [] { Fake_Mouse(50, 20, 1); }, event_none},
        {"a right click", [] { Fake_Mouse(50, 20, 2); }, event_close_windows},
        {"F2 with an item", [] { Press(Function_Key(2)); }, event_run_special_item},
        {"F5 without an item, then Enter", [] { Press({Function_Key(5), key_enter}); }, event_none},
    };
    tree.Special(2);
    for (const Case& c : cases) {
        Park_Pointer();
        c.input();
        EXPECT_EQ(Exit_Code_Of([] { Pause_Until_Serious_Action(); }), -1) << c.name;
        EXPECT_EQ(event.type, c.type) << c.name;
    }
}

TEST_F(Mouse_Test, SetUpPutsThePointerAtTheOriginWithinTheScreen) {
    Set_Up_Mouse();
    std::uint16_t x = 1, y = 1, buttons = 1;
    Platform_Mouse_State(&x, &y, &buttons);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    Machine_Mouse_Cell(200, 200, 0);
    Platform_Mouse_State(&x, &y, &buttons);
    EXPECT_EQ(x / 8, 79);
    EXPECT_EQ(y / 8, 24);
}

}  // namespace
