// Message maps of the MFC layer: each class that declares one has a static
// table of entries and a virtual accessor; a lookup walks the class's table,
// then its base's, so a derived class's entry wins.
//
// Entries hold small converting functions made by the ON_... macros, so a
// handler is called with its own typed arguments and no member-pointer casts.
#pragma once

#include <windows.h>

class CCmdTarget;

namespace mfc {

// Calls the handler on `target` with the message's arguments; returns the
// message result.
using MessageThunk = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;    // 0 ends the table
    UINT commandId;  // for WM_COMMAND entries: the command; otherwise 0
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* base;  // null for the root
    const MessageMapEntry* entries;
};

// The first entry for the message (and, for WM_COMMAND, the command id) in
// the map or its bases; null when there is none.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT commandId);

}  // namespace mfc

#define DECLARE_MESSAGE_MAP()                                  \
protected:                                                     \
    static const ::mfc::MessageMap* GetThisMessageMap();       \
    const ::mfc::MessageMap* GetMessageMap() const override;   \
                                                               \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
    const ::mfc::MessageMap* theClass::GetMessageMap() const {                   \
        return GetThisMessageMap();                                              \
    }                                                                            \
    const ::mfc::MessageMap* theClass::GetThisMessageMap() {                     \
        using ThisClass [[maybe_unused]] = theClass;                             \
        typedef baseClass TheBaseClass;                                          \
        static const ::mfc::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                        \
        {0, 0, nullptr}};                                                        \
        static const ::mfc::MessageMap map = {TheBaseClass::GetThisMessageMap(), \
                                              entries};                          \
        return &map;                                                             \
    }

#define MFC_TARGET(t) static_cast<ThisClass&>(t)

// A command (menu item, button click, accelerator) with the given id.
#define ON_COMMAND(id, memberFxn)                                               \
    {WM_COMMAND, static_cast<UINT>(id),                                         \
     [](CCmdTarget& t, WPARAM, LPARAM) -> LRESULT {                             \
         (MFC_TARGET(t).*(memberFxn))();                                        \
         return 0;                                                              \
     }},

#define ON_WM_SYSCOMMAND()                                                      \
    {WM_SYSCOMMAND, 0, [](CCmdTarget& t, WPARAM w, LPARAM l) -> LRESULT {       \
         MFC_TARGET(t).OnSysCommand(static_cast<UINT>(w), l);                   \
         return 0;                                                              \
     }},

#define ON_WM_PAINT()                                                           \
    {WM_PAINT, 0, [](CCmdTarget& t, WPARAM, LPARAM) -> LRESULT {                \
         MFC_TARGET(t).OnPaint();                                               \
         return 0;                                                              \
     }},

#define ON_WM_QUERYDRAGICON()                                                   \
    {WM_QUERYDRAGICON, 0, [](CCmdTarget& t, WPARAM, LPARAM) -> LRESULT {        \
         return reinterpret_cast<LRESULT>(MFC_TARGET(t).OnQueryDragIcon());     \
     }},

#define ON_WM_WINDOWPOSCHANGING()                                               \
    {WM_WINDOWPOSCHANGING, 0, [](CCmdTarget& t, WPARAM, LPARAM l) -> LRESULT {  \
         MFC_TARGET(t).OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(l));    \
         return 0;                                                              \
     }},
