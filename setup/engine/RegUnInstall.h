// The suite's entry in the Windows list of installed programs, and the
// suite's cache folder to which the entry points.
#pragma once

#include <string>

class CRegUnInstall {
public:
    // Completes the entry's key path with the product's GUID.
    CRegUnInstall();

    // Writes the five values of the entry; true only when all were written.
    // Without a cache folder (GetSuiteDataFolder empty) nothing is written.
    bool Register();
    // Deletes the entry's key (when it has no sub keys); true when the entry
    // is gone afterwards, or was not there.
    bool Unregister();
    // "<common application data>\ZENTRA\Korvane III\", each of its two
    // folders created when missing and given the admin-only rights (see
    // CacheFolder.h); empty when the system has no common application-data
    // folder or those folders cannot be made so.
    std::string GetSuiteDataFolder();
};
