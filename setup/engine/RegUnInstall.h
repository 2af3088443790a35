// The suite's entry in the Windows list of installed programs, and the
// suite's cache folder to which the entry points.
#pragma once

#include <string>

class CRegUnInstall {
public:
    // Completes the entry's key path with the product's GUID.
    CRegUnInstall();

    // Writes the five values of the entry; true only when all were written.
    // Without a cache folder path (no common application-data folder)
    // nothing is written. The caller makes sure that the cache holds the
    // package's Setup.exe (CSetupHelper::InstallComplete).
    bool Register();
    // Deletes the entry's key (when it has no sub keys); true when the entry
    // is gone afterwards, or was not there.
    bool Unregister();
    // "<common application data>\ZENTRA\Korvane III\" (CacheFolderPath);
    // changes nothing: PrepareCacheFolder is the step that makes the folder.
    std::string GetSuiteDataFolder();
};
