// The shared fixture of the unit tests: a machine on a fake device of a
// chosen size, every subsystem's globals back at their initial values, and
// helpers to read the screen and to catch the end of the process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fake_device.h"

// Starts the machine on the fake device and resets every subsystem.
void Start_Fake_Machine(std::uint8_t columns = 80, std::uint8_t rows = 25, std::uint8_t mode = 3);

// The characters of a row as bytes, and one cell's attribute.
std::string Screen_Row(std::uint8_t row);
std::uint8_t Screen_Attribute(std::uint8_t column, std::uint8_t row);
std::uint8_t Screen_Char(std::uint8_t column, std::uint8_t row);


// The fixture: a fresh 80 x 25 colour machine for every test.
class Vorlix_Test : public ::testing::Test {
protected:
    void SetUp() override { Start_Fake_Machine(); }
};
