// Moving the selection over small menus: wrap-around, separators, numbers.
#include "input/navigation.h"

#include "input/test_input.h"
#include "tests/support/fixture.h"

namespace {

class Navigation_Test : public Vorlix_Test {
protected:
    Test_Tree tree;

    void Use(Menu* menu, int selected) {
        current_menu = menu;
        current_item = Test_Tree::Item_Number(menu, selected);
    }
    static int Number_Of(const Item* item) { return item ? item->number : 0; }
};

TEST_F(Navigation_Test, MovesPassOverSeparatorsAndWrapAround) {
    // 1 and 6 are separators at the ends, 3 one in the middle.
    Menu* menu = tree.Make_Menu("Main", {"-top", "Alpha", "-middle", "Beta", "Gamma", "-bottom"});
    enum Move { HOME, END, PREVIOUS, NEXT };
    struct Case {
        int selected;
        Move move;
        int expected;
    };
    const Case cases[] = {
        {2, NEXT, 4},      // over the middle separator
        {4, PREVIOUS, 2},  // and back
        {5, NEXT, 2},      // past the last choosable item to the first
        {2, PREVIOUS, 5},  // before the first to the last
        {4, HOME, 2},      {4, END, 5}, {2, END, 5}, {5, HOME, 2}, {5, END, 5},
    };
    const char* names[] = {"Home", "End", "Previous", "Next"};
    for (const Case& c : cases) {
        Use(menu, c.selected);
        Item* result = nullptr;
        switch (c.move) {
        case HOME: result = Home_Item(); break;
        case END: result = End_Item(); break;
        case PREVIOUS: result = Previous_Item(); break;
        case NEXT: result = Next_Item(); break;
        }
        EXPECT_EQ(Number_Of(result), c.expected) << names[c.move] << " from item " << c.selected;
        EXPECT_EQ(Number_Of(current_item), c.selected) << "the selection itself is not moved";
    }
}

TEST_F(Navigation_Test, SingleChoosableItemStaysSelected) {
    Menu* menu = tree.Make_Menu("Main", {"-rule", "Only", "-rule"});
    Use(menu, 2);
    EXPECT_EQ(Number_To_Item(2), Previous_Item());
    EXPECT_EQ(Number_Of(Previous_Item()), 2);
    EXPECT_EQ(Number_Of(Next_Item()), 2);
    EXPECT_EQ(Number_Of(Home_Item()), 2);
    EXPECT_EQ(Number_Of(End_Item()), 2);
}

TEST_F(Navigation_Test, NumberToItemFindsAnyItemAndKeepsTheSelectionOtherwise) {
    Menu* menu = tree.Make_Menu("Main", {"One", "-rule", "Three", "Four", "Five"});
    struct Case {
        int selected;
        int n;
        int expected;
    };
    const Case cases[] = {
        {4, 1, 1},  // backwards from the selection
        {1, 5, 5},  // forwards
        {3, 3, 3},
        {1, 2, 2},  // a separator is returned; the callers test it
        {3, 0, 3},  // no item 0
        {3, 6, 3},  // beyond the item count
        {3, 255, 3},
    };
    for (const Case& c : cases) {
        Use(menu, c.selected);
        EXPECT_EQ(Number_Of(Number_To_Item(static_cast<std::uint8_t>(c.n))), c.expected)
            << "item " << c.n << " from item " << c.selected;
    }
}

TEST_F(Navigation_Test, MenusWithoutChoosableItemsHaveNoHomeItem) {
    current_menu = tree.Make_Menu("Rules", {"-one", "-two"});
    current_item = nullptr;
    EXPECT_EQ(Home_Item(), nullptr);
    EXPECT_EQ(End_Item(), nullptr);
    current_menu = tree.Make_Menu("Empty", {});
    EXPECT_EQ(Home_Item(), nullptr);
    EXPECT_EQ(End_Item(), nullptr);
    EXPECT_EQ(Number_To_Item(1), nullptr);
}

}  // namespace
