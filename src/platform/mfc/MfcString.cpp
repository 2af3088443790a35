#include "platform/mfc/MfcString.h"

#include "platform/mfc/WinApp.h"

BOOL CString::LoadString(UINT id) {
    // With no buffer the call hands back the resource text in place: the
    // whole string, however long, with its length.
    const wchar_t* resourceText = nullptr;
    const int length = ::LoadStringW(AfxGetResourceHandle(), id,
                                     reinterpret_cast<wchar_t*>(&resourceText), 0);
    if (length <= 0 || resourceText == nullptr) {
        text_.clear();
        return FALSE;
    }
    text_.assign(resourceText, static_cast<size_t>(length));
    return TRUE;
}
