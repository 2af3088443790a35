// Restart of the computer, with the shutdown privilege switched on for the
// request and off again afterwards. Outside the NT family no privilege is
// needed and the privilege steps succeed without doing anything.
#pragma once

// True when the restart was asked for and accepted.
bool RebootSystem();
bool IsWinNT();
// Switch a privilege of the process token on or off. systemName null: the
// local computer. A privilege the token does not hold counts as failure.
bool EnablePrivilege(const char* privilegeName, const char* systemName);
bool DisablePrivilege(const char* privilegeName, const char* systemName);
bool EnableShutdownPrivilege();
bool DisableShutdownPrivilege();
