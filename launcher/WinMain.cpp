// Program entry: the application object is the global theApp, so all that
// is left is to run it. (The entry sits in the program, not in the MFC
// layer's library: the C runtime asks for it only after the libraries.)
#include "platform/mfc/WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int showCommand) {
    return AfxWinMain(instance, previous, commandLine, showCommand);
}
