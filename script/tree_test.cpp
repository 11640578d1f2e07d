// The storage of the menu tree: records carved while a script is read, and
// the query dialogs' temporary records, which are freed again.
#include "script/tree.h"

#include <cstdint>
#include <string>

#include "script/script_fixture.h"

namespace {

class Tree_Test : public Script_Test {};

bool Aligned(const void* record, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(record) % alignment == 0;
}

// Texts of every length up to the longest line, so that records of every
// size meet the ends of the chunks they are carved from.
std::string Text_Of(int number) {
    std::string text = "T" + std::to_string(number) + "-";
    text.append(static_cast<std::size_t>(number * 37 % 130), static_cast<char>('a' + number % 26));
    return text;
}

// Every menu, item and line that the large script of the test below loads,
// in order and aligned.
void Expect_Large_Tree(int menus, int items) {
    int menu_number = 0;
    for (Menu* menu = first_menu; menu; menu = menu->next_menu, ++menu_number) {
        ASSERT_TRUE(Aligned(menu, alignof(Menu)));
        EXPECT_EQ(std::string(menu->label), "M" + std::to_string(menu_number));
        int item_number = 0;
        for (Item* item = menu->first_item; item; item = item->next_item, ++item_number) {
            int number = menu_number * items + item_number;
            ASSERT_TRUE(Aligned(item, alignof(Item)));
            ASSERT_TRUE(Aligned(item->first_line, alignof(Linked_Text)));
            ASSERT_EQ(std::string(item->title), Text_Of(number));
            ASSERT_EQ(std::string(item->first_line->text), Text_Of(number + 1));
            ASSERT_EQ(item->first_line->next_line, nullptr);
        }
        EXPECT_EQ(item_number, items);
    }
    EXPECT_EQ(menu_number, menus);
}

TEST_F(Tree_Test, LargeScriptKeepsEveryTextAndAlignment) {
    constexpr int menus = 40, items = 100;
    std::string script;
    for (int menu = 0; menu < menus; ++menu) {
        script += "%M" + std::to_string(menu) + "\n";
        for (int item = 0; item < items; ++item) {
            int number = menu * items + item;
            script += Text_Of(number) + "\n " + Text_Of(number + 1) + "\n";
        }
    }
    // The second load is carved from the chunks the first one released.
    for (int load = 0; load < 2; ++load) {
        Reset_Tree();
        ASSERT_EQ(Load(script), -1) << Report();
        Expect_Large_Tree(menus, items);
    }
}

TEST_F(Tree_Test, TemporaryRecordsAreFreedAndTreeRecordsStay) {
    ASSERT_EQ(Load("%Main\nEditor\n vi\nShell\n sh\n"), -1) << Report();
    Item* editor = first_menu->first_item;

    // What the query dialogs do at run time, many times over.
    for (int round = 0; round < 100; ++round) {
        l_len = 20;
        Menu* menu = Allocate_Menu();
        Item* item = Allocate_Item();
        item->title[0] = 'Y';
        Free_Item(item);
        Free_Menu(menu);
    }

    // Freeing a record of the tree leaves it as it was.
    Free_Item(editor);
    Free_Menu(first_menu);
    EXPECT_EQ(std::string(first_menu->label), "Main");
    EXPECT_EQ(std::string(editor->title), "Editor");
    EXPECT_EQ(std::string(editor->first_line->text), "vi");
    EXPECT_EQ(std::string(editor->next_item->title), "Shell");

    // Starting over releases everything, and a second load builds anew.
    Reset_Tree();
    ASSERT_EQ(Load("%Other\nOne\n true\n"), -1) << Report();
    EXPECT_EQ(std::string(first_menu->label), "Other");
    EXPECT_EQ(std::string(first_menu->first_item->first_line->text), "true");
}

}  // namespace
