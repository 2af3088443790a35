/*
 * Builds the key path of the suite's entry under the Windows uninstall root from the product GUID,
 * then writes or removes that entry in HKEY_LOCAL_MACHINE. The first constructor fills a shared
 * static path, so Register and Unregister rely on a CRegUnInstall having been constructed before
 * them. Register points the entry at Setup.exe and Setup.ico in the cache folder and takes the
 * version from the version INI. Unregister counts success by the key being absent afterwards.
 */
#include "setup/engine/RegUnInstall.h"

#include <windows.h>
#include <objbase.h>

#include "platform/Handles.h"
#include "setup/engine/CacheFolder.h"
#include "system/Helper.h"
#include "system/WinRegistry.h"

namespace {

const char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// {7C3E1A90-5B2F-4E61-A8D4-0F9B6C2E7A15}
const GUID kProductGuid = {0x7C3E1A90, 0x5B2F, 0x4E61, {0xA8, 0xD4, 0x0F, 0x9B, 0x6C, 0x2E, 0x7A, 0x15}};
const char kDisplayName[] = "Korvane 3";
const char kPublisher[] = "Zentrak Computer Inc.";

// The entry's key path; completed once, kept for the whole run.
std::string& EntryKeyPath() {
    // Stays empty until the first CRegUnInstall is constructed; every instance then shares the
    // same text.
    static std::string path;
    return path;
}

std::string GuidText(const GUID& guid) {
    wchar_t wide[64] = {};
    // StringFromGUID2 returns 0 when the buffer is too small; 64 wide characters leave room for
    // the 38-character braced form and its terminator.
    if (StringFromGUID2(guid, wide, 64) == 0) return std::string();
    std::string text;
    for (const wchar_t* c = wide; *c; ++c) text.push_back(static_cast<char>(*c));  // hex digits, braces, hyphens
    return text;
}

std::string ToAnsi(const std::wstring& text) {
    if (text.empty()) return std::string();
    // With length -1 the size counts the terminator, so 1 means an empty result and 0 a failed
    // conversion.
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &result[0], size, nullptr, nullptr);
    // Drops the terminator the conversion wrote inside the string's own characters.
    result.resize(static_cast<size_t>(size) - 1);
    return result;
}

}  // namespace

CRegUnInstall::CRegUnInstall() {
    // Only the first instance builds the path; later ones find it already set.
    if (EntryKeyPath().empty()) EntryKeyPath() = kUninstallRoot + GuidText(kProductGuid);
}

bool CRegUnInstall::Register() {
    tessa::RegAccessor entry;
    if (!entry.Open(HKEY_LOCAL_MACHINE, EntryKeyPath().c_str(), true)) return false;

    const std::string cacheFolder = GetSuiteDataFolder();
    if (cacheFolder.empty()) return false;
    // Quoted so a cache path with spaces stays one program name, followed by the -u switch that
    // HasUninstallArgument looks for.
    const std::string uninstallString = "\"" + cacheFolder + "Setup.exe\" -u";
    const std::string displayIcon = cacheFolder + "Setup.ico";
    const std::string version = ToAnsi(ReadVersionIni(L"common", L"version"));

    // In this order; values already written stay when a later one fails.
    const bool written = entry.WriteString("DisplayName", kDisplayName) &&
                         entry.WriteString("UninstallString", uninstallString) &&
                         entry.WriteString("DisplayIcon", displayIcon) &&
                         entry.WriteString("Publisher", kPublisher) &&
                         entry.WriteString("DisplayVersion", version);
    if (!written) return false;
    entry.Flush();
    return true;
}

bool CRegUnInstall::Unregister() {
    tessa::RegAccessor machine;
    machine.Attach(HKEY_LOCAL_MACHINE);
    machine.DeleteSubKey(EntryKeyPath().c_str(), false);
    machine.Flush();
    // An entry that stays (a sub key of its own, no rights) would still list
    // the suite as installed: that is no success. A missing one is.
    HKEY entry = nullptr;
    const LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, EntryKeyPath().c_str(), 0, KEY_READ, &entry);
    platform::RegKey opened(status == ERROR_SUCCESS ? entry : nullptr);
    // Only a key known to be absent is success: ERROR_SUCCESS means the entry is still there, and
    // any other error leaves it unknown.
    return status == ERROR_FILE_NOT_FOUND;
}

std::string CRegUnInstall::GetSuiteDataFolder() { return CacheFolderPath(); }
