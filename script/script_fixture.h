// Menu scripts written to a fresh directory for each test, loaded with
// Parse, and the report of a load that ended the process.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/device.h"
#include "script/loader.h"
#include "script/tree.h"
#include "tests/support/fixture.h"

class Script_Test : public Vorlix_Test {
protected:
    void SetUp() override {
        Vorlix_Test::SetUp();
        char pattern[] = "/tmp/vorlix-script-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        previous = std::filesystem::current_path();
        // Relative names keep the reports free of the directory's name.
        std::filesystem::current_path(directory);
    }

    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    void Write(const std::string& name, const std::string& bytes) {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // Writes the script and loads it: -1 when loading returned, else the
    // exit code.
    int Load(const std::string& script, const std::string& name = "menu.mnu") {
        Write(name, script);
        return Exit_Code_Of([&] { Parse(name.c_str()); });
    }

    static std::string Report() { return Machine_Error_Output(); }

    // The report of a fatal error of loading, as standard error shows it.
    static std::string Fatal_Report(const std::string& message_text, const std::string& file, int line) {
        std::string report = "Vorlix v1.73\n\n" + message_text + "\n  file - " + file;
        if (line) report += "\n  line - " + std::to_string(line);
        return report + "\n\n";
    }

    static Menu* Menu_At(int index) {
        Menu* menu = first_menu;
        while (menu && index-- > 0) menu = menu->next_menu;
        return menu;
    }

    static Item* Item_At(Menu* menu, int index) {
        Item* item = menu ? menu->first_item : nullptr;
        while (item && index-- > 0) item = item->next_item;
        return item;
    }

    // The texts of a chain of item lines, joined by "|".
    static std::string Lines_Of(const Linked_Text* line) {
        std::string joined;
        for (; line; line = line->next_line) {
            if (!joined.empty()) joined += "|";
            joined += line->text;
        }
        return joined;
    }

    // The titles of a menu's items, joined by "|".
    static std::string Titles_Of(const Menu* menu) {
        std::string joined;
        for (const Item* item = menu ? menu->first_item : nullptr; item; item = item->next_item) {
            if (!joined.empty()) joined += "|";
            joined += item->title;
        }
        return joined;
    }

    std::filesystem::path directory;
    std::filesystem::path previous;
};
