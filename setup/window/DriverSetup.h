// The driver set-up steps of every start, apart from the window that runs
// them on its thread:
//   SetupDriverSteps       port-I/O driver and library; on the maker's board
//                          also the board driver and the sensor service
//   RunSensorServiceStep   the sibling library's InstallSensorService call
//   RecordProgramName      the suite key's "ExeName"
#pragma once

#include <windows.h>

// The sibling library's entry that installs the hardware-monitor service;
// its argument is the service's folder as ANSI text.
using InstallSensorServiceFunction = int(WINAPI*)(const char* folder);

// 0 when the board is not the maker's, else 1. entry holds the library's
// entry point while it is called (and is null again afterwards).
int SetupDriverSteps(InstallSensorServiceFunction& entry);

// Loads "DrvResource\SupportFunc.dll" next to the program for one call of
// InstallSensorService with the full path of "DrvResource\SensorService";
// -1, without a message, when the library, the folder or the export is
// missing, else the export's result.
int RunSensorServiceStep(InstallSensorServiceFunction& entry);

// Writes "ExeName" = "Korvane3.exe" into the suite key; nothing when the key
// cannot be opened.
void RecordProgramName();
