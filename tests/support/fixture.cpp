// The fixture of the unit tests: the fake machine and the screen readers.
#include "tests/support/fixture.h"

#include "platform/device.h"

// Starts the fake device, then resets the program's areas, and reads the screen back cell by cell,
// with the character in the low byte and the attribute in the byte above it.
void Start_Fake_Machine(std::uint8_t columns, std::uint8_t rows, std::uint8_t mode) {
    Start_Fake_Device(columns, rows, mode);
    Reset_Every_Area();
}

// Covers the machine's current width, so the length changes after a resize.
std::string Screen_Row(std::uint8_t row) {
    std::string text;
    for (std::uint8_t column = 0; column < Machine_Columns(); ++column)
        text.push_back(static_cast<char>(Platform_Read_Cell(column, row) & 0xFF));
    return text;
}

std::uint8_t Screen_Attribute(std::uint8_t column, std::uint8_t row) {
    return static_cast<std::uint8_t>(Platform_Read_Cell(column, row) >> 8);
}

std::uint8_t Screen_Char(std::uint8_t column, std::uint8_t row) {
    return static_cast<std::uint8_t>(Platform_Read_Cell(column, row) & 0xFF);
}
