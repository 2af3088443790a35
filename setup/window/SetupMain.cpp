// Program entry of Setup. The installer window is not built yet; until then
// the program only links the libraries it is made of and ends.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
