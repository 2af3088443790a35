// The launcher's main dialog: never shown; its initialisation starts the
// server once per logon and ends the program.
#pragma once

#include "platform/mfc/Afx.h"

class CSkyletServerLauncherDlg : public CDialog {
public:
    explicit CSkyletServerLauncherDlg(CWnd* parent = nullptr);
    ~CSkyletServerLauncherDlg() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnWindowPosChanging(WINDOWPOS* windowPos);

    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()

private:
    void AddAboutItemToSystemMenu();
};
