// The scripted machine of the fuzz targets.
#include "fuzz/fuzz_machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/device.h"
#include "platform/platform.h"
#include "script/loader.h"
#include "script/tree.h"
#include "tests/support/fake_device.h"

namespace {

bool files_confined = false;
std::vector<std::FILE*> open_streams;

// Names a file inside the scratch directory: relative, or under its full
// path, and never climbing out.
bool Inside_Scratch(const char* name) {
    if (!name) return false;
    const std::string& scratch = Fuzz_Scratch();
    if (name[0] == '/') {
        if (std::strncmp(name, scratch.c_str(), scratch.size()) != 0 || name[scratch.size()] != '/')
            return false;
        name += scratch.size() + 1;
    }
    for (const char* at = name; (at = std::strstr(at, "..")) != nullptr; at += 2)
        if ((at == name || at[-1] == '/') && (at[2] == 0 || at[2] == '/')) return false;
    return true;
}

}  // namespace

// The program opens files through fopen and fdopen; the fuzz targets link
// with --wrap for both and for fclose, so that, while confined, only the
// scratch directory opens, and so that a file the end of a run abandoned
// open (the process would have ended there) is closed before the next.
extern "C" std::FILE* __real_fopen(const char* name, const char* mode);
extern "C" std::FILE* __real_fdopen(int fd, const char* mode);
extern "C" int __real_fclose(std::FILE* file);

extern "C" std::FILE* __wrap_fopen(const char* name, const char* mode) {
    if (files_confined && !Inside_Scratch(name)) return nullptr;
    std::FILE* file = __real_fopen(name, mode);
    if (file && files_confined) open_streams.push_back(file);
    return file;
}

extern "C" std::FILE* __wrap_fdopen(int fd, const char* mode) {
    std::FILE* file = __real_fdopen(fd, mode);
    if (file && files_confined) open_streams.push_back(file);
    return file;
}

extern "C" int __wrap_fclose(std::FILE* file) {
    open_streams.erase(std::remove(open_streams.begin(), open_streams.end(), file), open_streams.end());
    return __real_fclose(file);
}

// What a run abandons where the process would have ended: the records of
// files still open.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:Platform_Open_Read\nleak:Platform_Create\n";
}

const std::string& Fuzz_Scratch() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorlix-fuzz.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data()) || chdir(name.data()) != 0) std::abort();
        // Gone when the fuzzer ends normally; kept after a crash, with the
        // files that led to it. The name is kept where the end of the
        // process cannot have destroyed it first.
        static char removed_at_exit[4096];
        std::snprintf(removed_at_exit, sizeof removed_at_exit, "%s", name.data());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed_at_exit, ignored);
        });
        return std::string(name.data());
    }();
    return path;
}

std::string Fuzz_File(const char* name) { return Fuzz_Scratch() + "/" + name; }

void Fuzz_Write_File(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = __real_fopen(Fuzz_File(name).c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void Fuzz_Start_Machine(std::uint8_t columns, std::uint8_t rows, std::uint8_t mode) {
    Start_Fake_Device(columns, rows, mode);
    // The current drive and C: answer, a formatted diskette sits in A: of
    // two diskette drives, the rest fail.
    Fake_Disk(0, 40u << 20);
    Fake_Disk(1, 1457664);
    Fake_Disk(3, 40u << 20);
    Fake_Equipment(0x41);
    Reset_Every_Area();
}

void Fuzz_Queue(const Fuzz_Input& input) { Fake_Queue(input); }

Fuzz_Input Fuzz_Input_Of(std::uint8_t choice) {
    static const Fuzz_Input table[] = {
        {Fuzz_Input::KEY, 0x0D, 0x1C, 0},  // Enter
        {Fuzz_Input::KEY, 0x1B, 0x01, 0},  // Esc
        {Fuzz_Input::KEY, 0, 0x48, 0},     // Up
        {Fuzz_Input::KEY, 0, 0x50, 0},     // Down
        {Fuzz_Input::KEY, 0, 0x47, 0},     // Home
        {Fuzz_Input::KEY, 0, 0x4F, 0},     // End
        {Fuzz_Input::KEY, 0, 0x4B, 0},     // Left
        {Fuzz_Input::KEY, 0, 0x4D, 0},     // Right
        {Fuzz_Input::KEY, 0x08, 0x0E, 0},  // Backspace
        {Fuzz_Input::KEY, 0x09, 0x0F, 0},  // Tab
        {Fuzz_Input::KEY, 0, 0x53, 0},     // Del
        {Fuzz_Input::KEY, 0, 0x3B, 0},     // F1
        {Fuzz_Input::KEY, 0, 0x3C, 0},     // F2
        {Fuzz_Input::KEY, 0, 0x44, 0},     // F10
        {Fuzz_Input::KEY, 0, 0x2D, 0},     // Alt+X
        {Fuzz_Input::KEY, 'a', 0x1E, 0},  {Fuzz_Input::KEY, 'Z', 0x2C, 0}, {Fuzz_Input::KEY, '1', 0x02, 0},
        {Fuzz_Input::KEY, '2', 0x03, 0},  {Fuzz_Input::KEY, ' ', 0x39, 0}, {Fuzz_Input::KEY, 'y', 0x15, 0},
        {Fuzz_Input::KEY, '%', 0x06, 0},  {Fuzz_Input::KEY, 0x84, 0, 0},  // a code-page letter
        {Fuzz_Input::MINUTE, 0, 0, 0},    {Fuzz_Input::MOUSE, 0, 0, 0},    {Fuzz_Input::MOUSE, 40, 12, 1},
        {Fuzz_Input::MOUSE, 40, 12, 0},   {Fuzz_Input::MOUSE, 10, 5, 1},   {Fuzz_Input::MOUSE, 10, 5, 0},
        {Fuzz_Input::MOUSE, 79, 24, 2},   {Fuzz_Input::MOUSE, 79, 24, 0},  {Fuzz_Input::MOUSE, 3, 24, 1},
        // The terminal changes size: smaller than any menu, larger, back.
        {Fuzz_Input::RESIZE, 12, 6, 0},   {Fuzz_Input::RESIZE, 40, 12, 0}, {Fuzz_Input::RESIZE, 255, 255, 0},
        {Fuzz_Input::RESIZE, 80, 25, 0},
    };
    return table[choice % (sizeof table / sizeof table[0])];
}

void Fuzz_Confine_Files(bool confined) { files_confined = confined; }

void Fuzz_End_Program_Run(int code) {
    Fuzz_End_Run();
    std::remove(Fuzz_File("MENU.BAT").c_str());
    const int ends[] = {exit_run_batch, exit_stop, exit_run_batch_and_stop, exit_restart, fake_input_ended};
    if (std::find(std::begin(ends), std::end(ends), code) == std::end(ends)) std::abort();
}

void Fuzz_Initialize_Program() {
    Fuzz_Scratch();
    unsetenv("VXENV");
    unsetenv("VX_REPLAY");
}

void Fuzz_End_Run() {
    // The loader closes the scripts a fatal error left open when it starts
    // again; the name it is given then opens nothing.
    Exit_Code_Of([] { Parse(""); });
    files_confined = false;
    for (std::FILE* file : open_streams) __real_fclose(file);
    open_streams.clear();
    Machine_Drop_Created_Files();
    Reset_Every_Area();
}
