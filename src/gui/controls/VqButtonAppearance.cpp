/*
 * Keeps a button's six owned state bitmaps. Each bitmap's own change notice is passed to OnChange
 * together with that bitmap's index, and the image a state shows is chosen by a fallback chain
 * that ends at Raised. SetImage, Load and AssignTo write into the existing bitmaps rather than
 * replacing them, so the pointers returned by Raised() and the other readers stay valid for the
 * object's whole life.
 */
#include "gui/controls/VqButtonAppearance.h"

#include "gui/graphics/image.h"

VqButtonAppearance::VqButtonAppearance(VqAppearanceChangeEvent onChange)
    : OnChange(std::move(onChange)) {
    images_.reserve(ImageCount);
    for (int index = 0; index < ImageCount; ++index) {
        images_.push_back(std::make_unique<TBitmap>());
        // Each bitmap reports its changes through BitmapChanged, which finds the bitmap's index by
        // comparing pointers.
        images_.back()->OnChange = TNotifyEvent(this, &VqButtonAppearance::BitmapChanged);
    }
}

VqButtonAppearance::~VqButtonAppearance() {
    // The owner is going away with us: no change reports from here on.
    for (auto& image : images_) {
        image->OnChange = nullptr;
    }
    // The handlers are all cleared in a first pass, before any bitmap is freed.
    for (auto& image : images_) {
        image.reset();
    }
    images_.clear();
}

void VqButtonAppearance::SetImage(int index, TBitmap* value) {
    if (index < 0 || index >= ImageCount) {
        return;
    }
    images_[static_cast<size_t>(index)]->Assign(value);
    Changed(index);
}

TBitmap* VqButtonAppearance::GetStateImage(int index) const {
    // The unsigned cast folds negative indexes into the same check: -1 becomes a huge value and
    // falls back to Raised.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(ImageCount)) {
        index = RaisedIndex;
    }
    TBitmap* image = images_[static_cast<size_t>(index)].get();
    // Raised ends every chain, so the recursion stops here whether or not Raised is empty. For
    // example, an empty Focused goes to Hovered, and an empty Hovered then goes to Raised.
    if (!IsBitmapEmpty(image) || index == RaisedIndex) {
        return image;
    }
    switch (index) {
        case SunkenIndex:
        case FocusedIndex:
        case ActiveIndex:
            return GetStateImage(HoveredIndex);
        default:
            return GetStateImage(RaisedIndex);
    }
}

void VqButtonAppearance::Load(const std::wstring& folder, const std::wstring& raised,
                              const std::wstring& sunken, const std::wstring& hovered,
                              const std::wstring& disabled) {
    Load(folder.c_str(), raised.c_str(), sunken.c_str(), hovered.c_str(), disabled.c_str());
}

void VqButtonAppearance::Load(const wchar_t* folder, const wchar_t* raised, const wchar_t* sunken,
                              const wchar_t* hovered, const wchar_t* disabled) {
    LoadStateImage(folder, raised, Raised());
    LoadStateImage(folder, sunken, Sunken());
    LoadStateImage(folder, hovered, Hovered());
    LoadStateImage(folder, disabled, Disabled());
}

bool VqButtonAppearance::IsBitmapEmpty(const TBitmap* bitmap) {
    return bitmap == nullptr || bitmap->Width() == 0 || bitmap->Height() == 0;
}

void VqButtonAppearance::AssignTo(TPersistent* dest) {
    auto* appearance = dynamic_cast<VqButtonAppearance*>(dest);
    if (appearance == nullptr) {
        VqCtrlAppearance::AssignTo(dest);
        return;
    }
    for (int index = 0; index < ImageCount; ++index) {
        appearance->images_[static_cast<size_t>(index)]->Assign(
            images_[static_cast<size_t>(index)].get());
    }
}

void VqButtonAppearance::Changed(int index) { OnChange(this, index); }

void VqButtonAppearance::BitmapChanged(TObject* sender) { Changed(IndexOf(sender)); }

int VqButtonAppearance::IndexOf(const TObject* image) const {
    int index = 0;
    // This is a linear search by pointer. A sender that is none of the images gives ImageCount
    // (6), and that value is passed to OnChange as it is.
    while (index < ImageCount && images_[static_cast<size_t>(index)].get() != image) {
        ++index;
    }
    return index;
}

void VqButtonAppearance::LoadStateImage(const wchar_t* folder, const wchar_t* name,
                                        TBitmap* image) {
    if (name == nullptr || *name == L'\0') {
        return;
    }
    // A null folder counts as empty, so the name alone becomes the whole path.
    std::wstring path = folder != nullptr ? folder : L"";
    path += name;
    LoadImageFile(path.c_str(), image);
}
