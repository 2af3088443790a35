// The application list, the selection and the figures beside it (Selection.h),
// the destination picker.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>

#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "platform/Assert.h"
#include "platform/Seams.h"
#include "platform/vcl/SysUtils.h"
#include "setup/engine/SetupManager.h"
#include "setup/engine/Suite.h"
#include "setup/window/Main.h"
#include "setup/window/Selection.h"
#include "system/IniAccess.h"

namespace {

// Fills the application list from the setup manager, one item per app at the same index, which
// UpdateSelection relies on when it adds sizes by index. A silent run checks the named items and
// hands over to RunSilent without attaching any handlers; otherwise the change handler is
// attached, and uninstall mode also hides the package version column, blocks header resizing and
// clears every check. UpdateSelection recomputes the destination, the space figures, the enabled
// buttons and m_bAllChecked after each change. The folder picker writes a new root only when the
// chosen folder yields one.
const wchar_t* const kSilentSelection[] = {L"Skylet", L"Farlet"};

// COM on the calling thread for the time of one call that needs it.
class ComScope {
public:
    // S_FALSE, when COM is already set up on this thread, also succeeds and must be balanced; a
    // failure such as a different apartment mode leaves nothing to undo.
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

}  // namespace

void TMainForm::LoadAppList() {
    TListColumns* columns = AppListView->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        // The first column is 260 pixels wide, the second 80, every other 100.
        columns->Items(i)->SetWidth(i == 0 ? 260 : i == 1 ? 80 : 100);
    }

    const int count = static_cast<int>(m_SetupManager->GetAppCount());
    // The two state texts, each read from the language file once for the list.
    std::optional<UnicodeString> none;
    std::optional<UnicodeString> installed;
    for (int i = 0; i < count; ++i) {
        const _KORVANE_APP_INFOW info = m_SetupManager->GetAppInfo(i);
        TListItem* item = AddAppItem(info.DisplayName);
        // Every app starts checked; an installed one is unchecked unless its package version is
        // greater. With "2.0" against "1.5" the first code units give '2' > '1', so it stays
        // checked; equal versions uncheck it.
        item->SetChecked(true);
        UnicodeString state;
        if (info.InstalledVersion[0] == L'\0') {
            if (!none) none = GetLangText(L"none");
            state = *none;
        } else {
            if (!installed) installed = GetLangText(L"Installed");
            state = *installed;
            // Compared as texts, code unit by code unit.
            if (std::wcscmp(info.Version, info.InstalledVersion) <= 0) item->SetChecked(false);
        }
        TSubItems* subItems = item->SubItems();
        subItems->SetStrings(suite::kStateColumn, state);
        subItems->SetStrings(suite::kSizeColumn, FloatToStr(info.Size));
        subItems->SetStrings(suite::kPackageVersionColumn, info.Version);
        subItems->SetStrings(suite::kInstalledVersionColumn, info.InstalledVersion);
    }

    // The silent branch returns before the change handler is attached, so UpdateSelection, which
    // asserts a non-silent window, is never reached from it.
    if (m_bSilent) {
        bool found = false;
        TListItems* items = AppListView->Items();
        for (int i = 0; i < items->Count(); ++i) {
            TListItem* item = items->Item(i);
            for (const wchar_t* name : kSilentSelection) {
                if (item->Caption() == name) {
                    item->SetChecked(true);
                    found = true;
                }
            }
        }
        RunSilent(found);
        return;
    }

    AppListView->OnChange = TLVChangeEvent(this, &TMainForm::AppListViewChange);
    if (m_bUninstall) {
        // The old window procedure is kept because ListViewWndProc passes on every message it does
        // not block.
        m_OldListWndProc = AppListView->WindowProc;
        AppListView->WindowProc = TWndMethod(this, &TMainForm::ListViewWndProc);
        TListColumn* packageVersion = columns->Items(suite::HeaderColumn(suite::kPackageVersionColumn));
        // Zero width hides the package version column; the header blocking below keeps it from
        // being dragged open again.
        packageVersion->SetWidth(0);
        packageVersion->SetMinWidth(0);
        packageVersion->SetMaxWidth(1);
        // In uninstall mode nothing is selected at first.
        UncheckAll();
    }
}

TListItem* TMainForm::AddAppItem(const wchar_t* caption) {
    TListItem* item = AppListView->Items()->Add();
    item->SetCaption(caption);
    // Each item gets all its subitems at once, so LoadAppList can write any of them by index.
    for (int i = 0; i < suite::kSubItemCount; ++i) item->SubItems()->Add(L"");
    return item;
}

void TMainForm::ListViewWndProc(TMessage& Message) {
    // LParam is tested before it is read as the notification header.
    if (Message.Msg == WM_NOTIFY && Message.LParam != 0) {
        const int code = static_cast<int>(reinterpret_cast<const NMHDR*>(Message.LParam)->code);
        if (code == static_cast<int>(HDN_BEGINTRACKA) || code == static_cast<int>(HDN_BEGINTRACKW) ||
            code == static_cast<int>(HDN_DIVIDERDBLCLICKA) || code == static_cast<int>(HDN_DIVIDERDBLCLICKW)) {
            // The header may not resize a column: the hidden one stays hidden.
            Message.Result = 1;
            return;
        }
    }
    m_OldListWndProc(Message);
}

void TMainForm::CheckAll() {
    if (AppListView == nullptr) return;
    TListItems* items = AppListView->Items();
    for (int i = 0; i < items->Count(); ++i) items->Item(i)->SetChecked(true);
}

void TMainForm::UncheckAll() {
    if (AppListView == nullptr) return;
    TListItems* items = AppListView->Items();
    for (int i = 0; i < items->Count(); ++i) items->Item(i)->SetChecked(false);
}

void TMainForm::ClearAllClick(TObject*) {
    UncheckAll();
    UpdateSelection();
}

void TMainForm::SelectAllClick(TObject*) {
    CheckAll();
    UpdateSelection();
}

void TMainForm::AppListViewChange(TObject*, TListItem*, TItemChange) { UpdateSelection(); }

void TMainForm::UpdateSelection() {
    VQ_ASSERT(!m_bSilent);
    // No controls yet, or the list is gone because the window is closing.
    if (DestPathLabel == nullptr || AppListView == nullptr) return;
    if (m_bBusy) {
        // While a run is busy, all seven buttons and the list are disabled, and nothing else is
        // recomputed.
        for (const MainButton& row : kMainButtons) (this->*row.member)->SetEnabled(false);
        AppListView->SetEnabled(false);
        return;
    }

    const std::string root = m_SetupManager->GetRootPath();
    DestPathLabel->SetCaption(vq::AnsiToWide(root));
    DestPathLabel->SetWidth(BrowseButton->Left() - DestPathLabel->Left() - 7);

    TListItems* items = AppListView->Items();
    // The base size from GetTarselInfo is always counted; checked apps add theirs. A base of 10
    // with checked apps of 5 and 3 gives 18.
    double required = m_SetupManager->GetTarselInfo().Size;
    for (int i = 0; i < items->Count(); ++i) {
        if (items->Item(i)->Checked()) required += m_SetupManager->GetAppInfo(i).Size;
    }
    RequiredSizeLabel->SetCaption(RequiredSpaceText(required));
    AvailableSizeLabel->SetCaption(AvailableSpaceText(FreeBytesOnRootOf(root)));

    // Everything is enabled first, then Browse is disabled when the suite is installed or in
    // uninstall mode, and Install when nothing is checked.
    for (const MainButton& row : kMainButtons) (this->*row.member)->SetEnabled(true);
    if (m_SetupManager->IsSuiteInstalled()) BrowseButton->SetEnabled(false);

    // An empty list leaves both flags true: every item counts as checked, and Install is disabled.
    m_bAllChecked = true;
    bool none = true;
    for (int i = 0; i < items->Count(); ++i) {
        if (items->Item(i)->Checked()) {
            none = false;
        } else {
            m_bAllChecked = false;
        }
    }
    if (none) InstallButton->SetEnabled(false);
    if (m_bUninstall) BrowseButton->SetEnabled(false);
}

void TMainForm::BrowseClick(TObject*) {
    // The folder picker needs COM on this thread.
    const ComScope com;
    char displayName[MAX_PATH] = {};
    BROWSEINFOA browse = {};
    browse.hwndOwner = Handle();
    browse.pidlRoot = nullptr;
    browse.pszDisplayName = displayName;
    browse.lpszTitle = "Select the destination path: ";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    browse.lpfn = nullptr;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    // A cancelled dialog returns null and changes nothing.
    if (chosen == nullptr) return;
    char path[MAX_PATH] = {};
    SHGetPathFromIDListA(chosen, path);
    // The item list returned by the dialog is the caller's to free.
    CoTaskMemFree(chosen);
    if (ApplyChosenFolder(path)) UpdateSelection();
}

bool TMainForm::ApplyChosenFolder(const char* chosen) {
    const std::string root = SuiteRootBelow(chosen);
    // An empty root from SuiteRootBelow leaves the manager's path unchanged and returns false, so
    // the window is not refreshed.
    if (root.empty()) return false;
    m_SetupManager->SetRootPath(root);
    return true;
}
