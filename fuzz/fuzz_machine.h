// What the fuzz targets share: a machine on a scripted device of their own,
// every area put back to its state before start-up between two inputs, a
// scratch directory that files are confined to, and the end of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "tests/support/fake_device.h"

// One input the scripted device hands out at a wait of the program.
using Fuzz_Input = Fake_Input;

// The scratch directory of this process (made once, the working directory
// from then on); every file a target writes lies in it.
const std::string& Fuzz_Scratch();
// The path of a file in the scratch directory.
std::string Fuzz_File(const char* name);
// Writes bytes to a file of the scratch directory.
void Fuzz_Write_File(const char* name, const std::uint8_t* data, std::size_t size);

// Starts the machine on the scripted device with an empty input queue and
// puts every area back to its state before start-up.
void Fuzz_Start_Machine(std::uint8_t columns, std::uint8_t rows, std::uint8_t mode);
// Queues input; when the queue runs out while the program waits, the
// process ends with code 124, as under the replay device.
void Fuzz_Queue(const Fuzz_Input& input);
// One of a fixed table of keys and mouse changes a user may give.
Fuzz_Input Fuzz_Input_Of(std::uint8_t choice);

// While confined, a file outside the scratch directory (an absolute name
// or one that climbs out with "..") cannot be opened: a device such as
// /dev/zero would read forever.
void Fuzz_Confine_Files(bool confined);

// After a run that may have ended the process: files still being written
// are dropped, files still open are closed, and the areas are reset.
void Fuzz_End_Run();

// After a run of the whole program: the hand-off file goes, and any end
// but a hand-off (0 or 2), an exit or a fatal report (1), a warm restart
// (3) or input run out at a wait (124) is a finding.
void Fuzz_End_Program_Run(int code);

// The set-up of a target that runs the whole program: the scratch
// directory, and no launcher or replay in the environment.
void Fuzz_Initialize_Program();

