// The installer's main window.
//
//   TMainForm         the skinned window: start-up sequence and modes, the
//                     driver set-up thread, the application list and its
//                     selection, the controls, and the runs' reports back
//   DriverThreadProc  entry of the driver set-up thread
//   MainForm          the one main window, set by the application object
//
// The members are grouped by what sets them; the .cpp files follow the same
// split: Main.cpp (life cycle, messages and the window frame: close,
// minimise, leave, dragging), MainCreate.cpp (building the controls; the
// buttons from kMainButtons). A member file Main<Topic>.cpp goes with the
// free functions of <Topic>.h: MainDriverSetup.cpp (the driver thread),
// MainSelection.cpp (the list, its selection and the destination),
// MainRuns.cpp (the Install/Uninstall click and the runs).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "platform/Handles.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclString.h"
#include "setup/window/DriverSetup.h"

class CSetupHelper;
class CSetupManager;
class MyProgressBar;
class VqButton;
class VqLabel;

// Private messages through which a run reports back (sent synchronously to
// the window, lParam 0).
constexpr UINT WM_SETUP_CLOSE = WM_USER + 10;
constexpr UINT WM_SETUP_COMPELETE = WM_USER + 20;
constexpr UINT WM_SETUP_APP_RUNNING = WM_USER + 30;

DWORD WINAPI DriverThreadProc(void* parameter);

// The language id of the version file's text: hexadecimal as the standard
// conversion reads it (0 when no digit), its low 16 bits; false for an empty
// text, which selects no language.
bool ParseLangId(const UnicodeString& text, int* id);

class TMainForm : public TForm {
public:
    // The start-up sequence; a silent run happens inside it and ends the
    // program.
    explicit TMainForm(TComponent* Owner);
    ~TMainForm() override;
    const char* ClassName() const override { return "TMainForm"; }

    void Dispatch(TMessage& Message) override;
    // Refuses while a run is busy: only the run's own report closes the
    // window then.
    bool CloseQuery() override;

    // ---- life cycle (Main.cpp)
    bool ParseCommandLine();
    // The mode flags from the arguments (program path excluded), from scratch.
    void ApplyArguments(int count, const UnicodeString* arguments);
    void OnSetupClose(TMessage& Message);
    void OnSetupComplete(TMessage& Message);
    void OnSetupAppRunning(TMessage& Message);
    // Waits, handling messages, until a started run's worker has ended; at
    // once when none was started.
    void WaitForRun();
    // The worker of the run, kept for the end-of-program wait.
    void SetRunThread(HANDLE thread) { m_hRunThread.reset(thread); }

    // ---- window frame (Main.cpp)
    void CloseClick(TObject* Sender);
    void LeaveClick(TObject* Sender);
    void Leave();
    void MinimizeClick(TObject* Sender);
    void Minimize();
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // ---- driver set-up (MainDriverSetup.cpp)
    void StartDriverSetup();
    int SetupDrivers();

    // ---- list and selection (MainSelection.cpp)
    void LoadAppList();
    TListItem* AddAppItem(const wchar_t* caption);
    void ListViewWndProc(TMessage& Message);
    void CheckAll();
    void UncheckAll();
    void ClearAllClick(TObject* Sender);
    void SelectAllClick(TObject* Sender);
    void AppListViewChange(TObject* Sender, TListItem* Item, TItemChange Change);
    void UpdateSelection();
    void BrowseClick(TObject* Sender);
    // The destination chosen in the folder picker, with the suite's folder
    // appended; false (and nothing changes) when the result would not fit.
    bool ApplyChosenFolder(const char* chosen);

    // ---- construction of the controls (MainCreate.cpp)
    void FormCreate(TObject* Sender);

    // ---- runs (MainRuns.cpp)
    void InstallClick(TObject* Sender);
    // The click's first steps: the window is busy for good, every control
    // disabled.
    void BeginRun();
    // Starts the run's worker (the click has made the window busy); when no
    // thread can be made, RunNotStarted with the system's error code.
    void StartRun();
    // The worker could not be started: the failure is shown and the window
    // closes, as every run ends; nothing of the run happens.
    void RunNotStarted(DWORD error);
    // The silent run after the list is filled: uninstalls the checked
    // entries when found (else only the package setup program), then ends
    // the program as an orderly end would.
    void RunSilent(bool found);
    // The two workers (on the run's thread).
    int InstallSelected();
    int UninstallSelected();

    // Read access for the runs and the tests.
    bool IsUninstallMode() const { return m_bUninstall; }
    bool IsSilent() const { return m_bSilent; }
    bool HasArgs() const { return m_bHasArgs; }
    bool IsBusy() const { return m_bBusy; }
    bool AllChecked() const { return m_bAllChecked; }
    // The answer to the last restart question; the run restarts afterwards.
    bool RestartAsked() const { return m_bRestartAsked; }
    CSetupManager* SetupManager() const { return m_SetupManager.get(); }
    CSetupHelper* SetupHelper() const { return m_SetupHelper.get(); }

    // ---- controls: the form's own list, then what FormCreate builds
    TListView* AppListView = nullptr;
    TImage* BackgroundImage = nullptr;
    VqButton* CloseButton = nullptr;
    VqButton* MinimizeButton = nullptr;
    VqButton* ClearAllButton = nullptr;
    VqButton* SelectAllButton = nullptr;
    VqButton* InstallButton = nullptr;
    VqButton* LeaveButton = nullptr;
    VqButton* BrowseButton = nullptr;
    VqLabel* SelectAppLabel = nullptr;
    VqLabel* DescriptionLabel = nullptr;
    VqLabel* DestFolderLabel = nullptr;
    VqLabel* RequiredSpaceLabel = nullptr;
    VqLabel* AvailableSpaceLabel = nullptr;
    VqLabel* DestPathLabel = nullptr;
    VqLabel* RequiredSizeLabel = nullptr;
    VqLabel* AvailableSizeLabel = nullptr;
    VqLabel* VersionLabel = nullptr;
    TLabel* StatusLabel = nullptr;
    VqLabel* PercentLabel = nullptr;
    MyProgressBar* SetupProgressBar = nullptr;

private:
    using ThreadHandle = platform::KernelHandle;

    // The form's own description: style, size, font and the list.
    void BuildForm();
    // Frees the list and forgets it, so that later events find none.
    void FreeAppListView();
    // Closes the window on the run's own behalf (also while it is busy).
    void CloseForRun();

    void InitBackground();
    void InitListColumns();
    void InitProgressBar();
    void InitButtons();
    void InitLabels();
    // Without its picture, or with one too small for the controls, the
    // window is sized to its controls with a plain fill, so that nothing
    // lies outside it.
    void FitBackgroundToControls();
    TBitmap* BackgroundBitmap();

    InstallSensorServiceFunction m_pfnInstallSensorService = nullptr;
    bool m_bUninstall = false;
    bool m_bAllChecked = false;
    bool m_bSilent = false;
    bool m_bBusy = false;
    bool m_bDragging = false;
    TPoint m_DragStartCursor;
    TPoint m_DragStartPos;
    ThreadHandle m_hDriverThread;
    std::unique_ptr<CSetupHelper> m_SetupHelper;
    std::unique_ptr<CSetupManager> m_SetupManager;
    TWndMethod m_OldListWndProc;
    bool m_bHasArgs = false;

    // Added: the run's worker, waited for at the end of the program; whether
    // the run has let the window close; whether the picture was loaded.
    ThreadHandle m_hRunThread;
    bool m_bCloseForRun = false;
    bool m_bBackgroundLoaded = false;
    // Added for the runs: whether every uninstall of the run succeeded (the
    // completion message says so only then), and the answer to the restart
    // question, carried out after the package setup program.
    bool m_bRunSucceeded = true;
    bool m_bRestartAsked = false;
};

// The window's seven buttons, in the order they are made: where each sits,
// its pictures, its texts and its click. Construction and the selection
// update both read this table.
struct MainButton {
    VqButton* TMainForm::*member;
    int left;
    int top;
    const wchar_t* folder;     // below the image folder
    const wchar_t* images[4];  // normal, pressed, hovered, disabled
    SIZE place;                // the button's room in the layout: its face without a picture
    const wchar_t* captionKey;    // null: a picture without a caption
    const wchar_t* hintKey;
    const wchar_t* uninstallKey;  // caption and hint in the uninstall window; null: as above
    void (TMainForm::*click)(TObject* Sender);
};
extern const MainButton kMainButtons[7];

// Ends GDI+ when it was started (the silent run's end).
void StopGdiPlus();

extern TMainForm* MainForm;
