#include "setup/window/Entry.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "setup/engine/Suite.h"
#include "setup/window/ImageFiles.h"
#include "setup/window/Main.h"
#include "setup/window/PopupMsg.h"

const char kSetupMutexName[] = "6A1F0C3B-9E47-4D28-B5C1-E27D0A8F4396";

bool CountProgramStart(tessa::RegAccessor& key) {
    if (!key.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) return false;
    DWORD count = 0;
    if (!key.ReadDword("PCA", &count)) count = 0;
    key.WriteDword("PCA", count + 1);
    key.Flush();
    return true;
}

void SingleInstance::HoldUntilProcessEnds() { mutex_.LeaveToProcess(); }

bool SingleInstance::Claim() {
    if (mutex_) return true;
    // A name taken by another kind of object gives no handle: go on, as a
    // start that found no other Setup.
    if (mutex_.Create(kSetupMutexName, true) != platform::NamedMutex::Outcome::existed) return true;
    mutex_.reset();
    return false;
}

int RunSetupProgram() {
    tessa::RegAccessor key;
    SingleInstance instance;
    try {
        CountProgramStart(key);
        // A second Setup ends here, before any window, silently.
        if (!instance.Claim()) {
            key.Close();
            return 0;
        }
        // The windows are destroyed only at the end of the process (their
        // destructors still start a service and free the catalogue): a
        // second Setup must not start in that time.
        instance.HoldUntilProcessEnds();
        Application->Initialize();
        Application->SetMainFormOnTaskBar(true);
        Application->CreateForm(MainForm);
        Application->CreateForm(MsgDlg);
        // Both windows are built: what they show lives in their bitmaps.
        ReleaseDecodedPictures();
        Application->Run();
        // A run's worker may still be busy with the package setup program;
        // it uses what the window owns, so the window waits for it.
        if (MainForm != nullptr) MainForm->WaitForRun();
    } catch (const Exception& exception) {
        Application->ShowException(&exception);
    } catch (...) {
        const Exception unknown(L"");
        Application->ShowException(&unknown);
    }
    key.Close();
    return 0;
}
