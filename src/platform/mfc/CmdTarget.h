// The root of the MFC layer's classes with a message map, on its own so that
// the window side needs nothing of the application side.
//   CCmdTarget  message map and command lookup
#pragma once

#include "platform/mfc/UnicodeOnly.h"

#include <windows.h>

#include "platform/mfc/MessageMap.h"

class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Runs the command's entry of this object's message map; false when the
    // map has none.
    virtual BOOL OnCmdMsg(UINT id);

protected:
    static const ::mfc::MessageMap* GetThisMessageMap();
    virtual const ::mfc::MessageMap* GetMessageMap() const;
};
