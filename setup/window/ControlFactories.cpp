/*
 * Builds the installer's labels, image buttons and progress bar. Each is created with its owner,
 * parented to it and, for labels and buttons, given the shared Arial font at height 15 and the
 * shared text colours. Image buttons take their size from their normal picture, loaded through
 * LoadPng, so the picture files decide the buttons' sizes in the layout.
 */
#include "setup/window/ControlFactories.h"

#include "gui/controls/VqButton.h"
#include "gui/controls/VqButtonAppearance.h"
#include "gui/controls/VqLabel.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "setup/window/ImageFiles.h"
#include "setup/window/ProgressBar.h"

namespace {
// The common look (TColor is 0x00BBGGRR).
const TColor kTextColor = static_cast<TColor>(0xDEDEDE);
// The hovered, disabled and pressed colours replace the base text colour only in the matching
// state of the button's text effect.
const TColor kHoveredTextColor = static_cast<TColor>(0xFFFFFF);
const TColor kDisabledTextColor = static_cast<TColor>(0x303030);
const TColor kPressedTextColor = static_cast<TColor>(0x8F8F90);
}  // namespace

VqLabel* CreateLabel(TComponent* owner, UnicodeString text) {
    VqLabel* label = new VqLabel(owner);
    label->SetCaption(text);
    label->Font()->SetName(L"Arial");
    label->SetTransparent(true);
    label->SetWordWrap(false);
    label->SetAutoSize(true);
    label->SetVisible(true);
    label->SetAlignment(taLeftJustify);
    label->Font()->SetColor(kTextColor);
    label->Font()->SetHeight(15);
    // An owner that is not a TWinControl gives a null cast here, so the label then gets no
    // windowed parent.
    label->SetParent(dynamic_cast<TWinControl*>(owner));
    // No glow: the skin's texts are plain.
    label->Radiation()->SetRadius(0);
    label->Radiation()->SetSpread(0);
    label->SetShowHint(true);
    return label;
}

void CreateImageButton(TForm* owner, TBitmap* background, VqButton** button, int left, int top,
                       const std::wstring images[4], const wchar_t* caption, const wchar_t* hint) {
    // *button is filled before any picture loads, so the caller already holds the button while
    // LoadPng's message box is up for a missing file.
    VqButton* created = new VqButton(owner);
    *button = created;
    created->SetLeft(left);
    created->SetTop(top);
    VqButtonAppearance* appearance = created->Appearance();
    // The targets follow the order of images: normal into Raised, pressed into Sunken, then
    // hovered and disabled.
    TBitmap* const targets[4] = {appearance->Raised(), appearance->Sunken(), appearance->Hovered(),
                                 appearance->Disabled()};
    for (int i = 0; i < 4; ++i) {
        if (!images[i].empty()) LoadPng(images[i].c_str(), targets[i]);
    }
    // The size comes from the normal picture only: a 120 x 32 normal image makes a 120 x 32
    // button, and an empty normal path leaves it 0 x 0.
    created->SetWidth(appearance->Raised()->Width());
    created->SetHeight(appearance->Raised()->Height());
    // Parented once its place and size are known: on an owner whose window
    // exists already, the button's window is made where it stays instead of
    // being made and then moved and sized step by step.
    created->SetParent(owner);
    created->Font()->SetName(L"Arial");
    created->Font()->SetHeight(15);
    created->Font()->SetColor(kTextColor);
    created->SetInputBkgnd(background);
    VqButtonOuterGlowTextEffect* effect = created->TextEffect();
    effect->Hovered()->Font()->SetColor(kHoveredTextColor);
    effect->Disabled()->Font()->SetColor(kDisabledTextColor);
    effect->Sunken()->Font()->SetColor(kPressedTextColor);
    // When pressed, the caption is drawn one pixel right and one pixel down.
    effect->Sunken()->SetOffsetX(1);
    effect->Sunken()->SetOffsetY(1);
    if (caption != nullptr) created->SetCaption(caption);
    if (hint != nullptr) {
        created->SetHint(hint);
        created->SetShowHint(true);
    }
    created->SetVisible(true);
}

MyProgressBar* CreateProgressBar(TComponent* owner, int left, int top, int width) {
    MyProgressBar* bar = new MyProgressBar(owner);
    bar->SetParent(dynamic_cast<TWinControl*>(owner));
    bar->SetLeft(left);
    bar->SetTop(top);
    bar->SetWidth(width);
    return bar;
}
