// Appearance settings of the kit's controls.
//   VqCtrlAppearance    empty base of a control's appearance
//   VqButtonAppearance  the six state images of a button, owned bitmaps that
//                       are never replaced; picks the image for a state with
//                       fallbacks and reports every change with the image index
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

class VqCtrlAppearance : public TPersistent {
public:
    const char* ClassName() const override { return "VqCtrlAppearance"; }
};

// Sender and the index (0 to 5) of the image that changed.
using VqAppearanceChangeEvent = TClosure<void(TObject* Sender, int Index)>;

class VqButtonAppearance : public VqCtrlAppearance {
public:
    // Image indexes; 0 to 3 are also the button states.
    static constexpr int RaisedIndex = 0;
    static constexpr int SunkenIndex = 1;
    static constexpr int HoveredIndex = 2;
    static constexpr int DisabledIndex = 3;
    static constexpr int FocusedIndex = 4;
    static constexpr int ActiveIndex = 5;
    static constexpr int ImageCount = 6;

    explicit VqButtonAppearance(VqAppearanceChangeEvent onChange = {});
    ~VqButtonAppearance() override;
    const char* ClassName() const override { return "VqButtonAppearance"; }

    // Reading gives the owned bitmap itself (draw or load into it directly);
    // writing copies the given bitmap into it.
    TBitmap* Raised() const { return images_[RaisedIndex].get(); }
    TBitmap* Sunken() const { return images_[SunkenIndex].get(); }
    TBitmap* Hovered() const { return images_[HoveredIndex].get(); }
    TBitmap* Disabled() const { return images_[DisabledIndex].get(); }
    TBitmap* Focused() const { return images_[FocusedIndex].get(); }
    TBitmap* Active() const { return images_[ActiveIndex].get(); }
    void SetRaised(TBitmap* value) { SetImage(RaisedIndex, value); }
    void SetSunken(TBitmap* value) { SetImage(SunkenIndex, value); }
    void SetHovered(TBitmap* value) { SetImage(HoveredIndex, value); }
    void SetDisabled(TBitmap* value) { SetImage(DisabledIndex, value); }
    void SetFocused(TBitmap* value) { SetImage(FocusedIndex, value); }
    void SetActive(TBitmap* value) { SetImage(ActiveIndex, value); }

    // Copies value (null: empties) into the image at index and reports the
    // index; the bitmap's own change has reported it once already. An index
    // outside 0 to 5 is ignored.
    void SetImage(int index, TBitmap* value);

    // The image to show for a state: the state's own image when it is not
    // empty, else its fallback (1, 4, 5 -> 2 -> 0; 3 -> 0); Raised for index 0
    // and for any index outside 0 to 5, even when Raised is empty. Never null.
    TBitmap* GetStateImage(int index) const;

    // Loads Raised, Sunken, Hovered and Disabled from folder + name (folder
    // must end with a separator); a null or empty name leaves that image.
    void Load(const std::wstring& folder, const std::wstring& raised, const std::wstring& sunken,
              const std::wstring& hovered, const std::wstring& disabled);
    void Load(const wchar_t* folder, const wchar_t* raised, const wchar_t* sunken,
              const wchar_t* hovered, const wchar_t* disabled);

    static bool IsBitmapEmpty(const TBitmap* bitmap);

    VqAppearanceChangeEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;
    void Changed(int index);

private:
    void BitmapChanged(TObject* sender);
    int IndexOf(const TObject* image) const;
    static void LoadStateImage(const wchar_t* folder, const wchar_t* name, TBitmap* image);

    std::vector<std::unique_ptr<TBitmap>> images_;  // always ImageCount entries
};
