/*
 * Reads one value from version.ini beside the running executable, opening the file afresh on every
 * call.
 */
#include "system/Helper.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/SysUtils.h"

UnicodeString ReadVersionIni(UnicodeString section, UnicodeString key) {
    const TIniFile versionFile(ExtractFilePath(Application->ExeName()) + L"version.ini");
    return versionFile.ReadString(section, key, L"");
}
