// A dialog that records what the MFC layer calls on it, and an application
// object with a command of its own, for the layer's tests.
#pragma once

#include "platform/mfc/Afx.h"

#include <functional>
#include <vector>

constexpr UINT kShownDialog = 200;         // WS_VISIBLE
constexpr UINT kNoSystemMenuDialog = 201;
constexpr UINT kProbeDialog = 202;         // as 200 without WS_VISIBLE

class ProbeDialog : public CDialog {
public:
    explicit ProbeDialog(UINT templateId = kProbeDialog, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    // Runs inside OnInitDialog, after the base's.
    std::function<void(ProbeDialog&)> onInit;
    // Runs from a timer once the modal loop has run for a while.
    std::function<void(ProbeDialog&)> onTimer;
    bool keepHidden = false;  // clear SWP_SHOWWINDOW, as the launcher does
    HCURSOR dragIcon = nullptr;

    int initCount = 0;
    std::vector<BOOL> exchanges;  // m_bSaveAndValidate of each DoDataExchange
    std::vector<UINT> sysCommands;
    int paints = 0;
    bool paintHadDc = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override { exchanges.push_back(dx->m_bSaveAndValidate); }

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon() { return dragIcon; }
    void OnWindowPosChanging(WINDOWPOS* windowPos);

    DECLARE_MESSAGE_MAP()
};

class ProbeApp : public CWinApp {
public:
    explicit ProbeApp(const wchar_t* name = nullptr) : CWinApp(name) {}
    int helpCommands = 0;
    int okCommands = 0;
    BOOL initResult = FALSE;
    bool postQuitInInit = false;
    int quitCode = 0;

    BOOL InitInstance() override;
    int Run() override {
        ranLoop = true;
        return CWinApp::Run();
    }
    bool ranLoop = false;

    void OnProbeHelp() { ++helpCommands; }
    void OnProbeOk() { ++okCommands; }

    DECLARE_MESSAGE_MAP()
};
