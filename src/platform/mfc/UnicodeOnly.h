// The MFC layer is built for wide-character programs only: the Windows
// headers rename members such as LoadString and AppendMenu after the
// character set, so every user must see the same choice as the library.
#pragma once

#ifndef UNICODE
#error The MFC layer needs UNICODE (it is defined for every user of korvane_mfc)
#endif
