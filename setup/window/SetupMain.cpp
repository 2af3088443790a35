// Program entry of Setup.
#include <windows.h>

#include "setup/window/Entry.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunSetupProgram(); }
