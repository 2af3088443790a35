#include "platform/vcl/Forms.h"

#include <windows.h>

namespace {
TApplication theApplication;
}  // namespace

// Constant-initialised, so code that runs during static initialisation finds it.
TApplication* Application = &theApplication;

UnicodeString TApplication::ExeName() const {
    // The name is cut when it does not fit, so grow until it does.
    UnicodeString name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
        if (length == 0) return UnicodeString();
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        if (name.size() >= 32768) return UnicodeString();
        name.resize(name.size() * 2);
    }
}

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TCustomForm* GetParentForm(TControl* control) {
    if (control == nullptr) return nullptr;
    while (control->Parent() != nullptr) {
        control = control->Parent();
    }
    return dynamic_cast<TCustomForm*>(control);
}
