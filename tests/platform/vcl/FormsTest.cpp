#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "support/TestSupport.h"

namespace {

TEST(TApplication, ExeNameIsTheFullPathOfTheRunningProgram) {
    ASSERT_NE(nullptr, Application);
    const UnicodeString before = Application->ExeName();
    // Not taken from the current folder.
    testsupport::TempDir elsewhere;
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(testsupport::Widen(elsewhere.path()).c_str());
    const UnicodeString name = Application->ExeName();
    SetCurrentDirectoryW(saved);

    EXPECT_EQ(before, name);
    EXPECT_EQ(testsupport::Widen(testsupport::ProgramFolder()), ExtractFilePath(name));
    const size_t slash = name.find_last_of(L'\\');
    ASSERT_NE(UnicodeString::npos, slash);
    EXPECT_EQ(L"vcl_tests.exe", name.substr(slash + 1));
    EXPECT_TRUE(testsupport::FileExists(testsupport::Narrow(name)));
}

}  // namespace

namespace {

// ---- GetParentForm: the form at the top of the parent chain, or none

TEST(GetParentForm, FindsTheFormAtTheTopOfTheParentChain) {
    TForm form(nullptr);
    auto* panel = new TCustomControl(&form);
    panel->SetParent(&form);
    auto* inner = new TGraphicControl(&form);
    inner->SetParent(panel);
    TCustomControl formless(nullptr);
    auto* onFormless = new TGraphicControl(&formless);
    onFormless->SetParent(&formless);
    TGraphicControl orphan(nullptr);
    // A form parented to another control is not the top of the chain.
    TCustomControl host(nullptr);
    auto* embedded = new TForm(&host);
    embedded->SetParent(&host);
    auto* onEmbedded = new TGraphicControl(embedded);
    onEmbedded->SetParent(embedded);

    const struct {
        const char* what;
        TControl* control;
        TCustomForm* expected;
    } rows[] = {
        {"the form itself", &form, &form},
        {"a child of the form", panel, &form},
        {"a grandchild of the form", inner, &form},
        {"a control on a control that is no form", onFormless, nullptr},
        {"a control without a parent", &orphan, nullptr},
        {"a control on a form inside a control", onEmbedded, nullptr},
        {"null", nullptr, nullptr},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.expected, GetParentForm(row.control)) << row.what;
    }
}

TEST(TCustomForm, StartsHiddenWithNoModalResult) {
    TForm form(nullptr);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(mrNone, form.ModalResult());
    form.SetModalResult(mrOk);
    EXPECT_EQ(mrOk, form.ModalResult());
    EXPECT_EQ(1, mrOk);
    EXPECT_EQ(2, mrCancel);
}

}  // namespace
