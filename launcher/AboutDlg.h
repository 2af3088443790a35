// The About box, reached from the main dialog's system menu.
#pragma once

#include "platform/mfc/Afx.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* dx) override;

    DECLARE_MESSAGE_MAP()
};
