/*
 * Holds the caption settings of the kit's controls and draws captions with an outer glow. A
 * radiation effect keeps its glow values inside its own glow painter and its font beside it. It
 * hands out an effect painter that puts that font on the target, then draws or measures through
 * the glow painter. The button text effect owns one radiation effect per button state and makes
 * each state other than Raised on first read. Every state is wired to EffectChanged, so a change
 * in any state, its font included, reaches the button effect's OnChange.
 */
#include "gui/controls/VqTextEffects.h"

#include "gui/graphics/image.h"

// --- VqTextMargins -----------------------------------------------------------

void VqTextMargins::SetLeft(int value) {
    left_ = value;
    Changed();
}

void VqTextMargins::SetRight(int value) {
    right_ = value;
    Changed();
}

void VqTextMargins::SetTop(int value) {
    top_ = value;
    Changed();
}

void VqTextMargins::SetBottom(int value) {
    bottom_ = value;
    Changed();
}

void VqTextMargins::AssignTo(TPersistent* dest) {
    auto* margins = dynamic_cast<VqTextMargins*>(dest);
    // A destination of another type, null included, goes to the base assignment.
    if (margins == nullptr) {
        TPersistent::AssignTo(dest);
        return;
    }
    // The fields are written directly rather than through the setters, so the destination notifies
    // once instead of four times.
    margins->left_ = left_;
    margins->right_ = right_;
    margins->top_ = top_;
    margins->bottom_ = bottom_;
    margins->Changed();
}

void VqTextMargins::Changed() { OnChange(this); }

// --- vq::VqOuterGlowTextEffectPainter ----------------------------------------

namespace vq {

// Each overload only picks the target kind; the character type goes on into the templates below,
// so char and wchar_t captions take the same path.
void VqOuterGlowTextEffectPainter::DrawText(TCanvas* canvas, const char* text, TRect* rect,
                                            UINT format, bool alphaTarget, bool alphaBlend) {
    DrawOnCanvas(canvas, text, rect, format, alphaTarget, alphaBlend);
}

void VqOuterGlowTextEffectPainter::DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                            UINT format, bool alphaTarget, bool alphaBlend) {
    DrawOnCanvas(canvas, text, rect, format, alphaTarget, alphaBlend);
}

void VqOuterGlowTextEffectPainter::DrawText(TBitmap* bitmap, const char* text, TRect* rect,
                                            UINT format, bool alphaTarget, bool alphaBlend) {
    DrawOnBitmap(bitmap, text, rect, format, alphaTarget, alphaBlend);
}

void VqOuterGlowTextEffectPainter::DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect,
                                            UINT format, bool alphaTarget, bool alphaBlend) {
    DrawOnBitmap(bitmap, text, rect, format, alphaTarget, alphaBlend);
}

void VqOuterGlowTextEffectPainter::CalcRect(TCanvas* canvas, const char* text, TRect* rect,
                                            UINT format) {
    Measure(canvas, text, rect, format);
}

void VqOuterGlowTextEffectPainter::CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect,
                                            UINT format) {
    Measure(canvas, text, rect, format);
}

template <class Char>
void VqOuterGlowTextEffectPainter::DrawOnCanvas(TCanvas* canvas, const Char* text, TRect* rect,
                                                UINT format, bool alphaTarget, bool alphaBlend) {
    // The effect's font is put on the canvas and stays there after the call.
    canvas->Font()->Assign(effect_->Font());
    effect_->GlowPainter()->DrawText(canvas, text, rect, format, alphaTarget, alphaBlend);
}

// With an offset the whole drawing moves by it. It is drawn on a copy and
// only the given rectangle is copied back, so nothing lands outside it and
// the target's font stays as it was.
template <class Char>
void VqOuterGlowTextEffectPainter::DrawOnBitmap(TBitmap* bitmap, const Char* text, TRect* rect,
                                                UINT format, bool alphaTarget, bool alphaBlend) {
    TRect shifted = *rect;
    const int dx = effect_->OffsetX();
    const int dy = effect_->OffsetY();
    if (dx == 0 && dy == 0) {
        // Without an offset the glow is drawn straight onto the target, whose canvas keeps the
        // effect's font afterwards.
        bitmap->Canvas()->Font()->Assign(effect_->Font());
        effect_->GlowPainter()->DrawText(bitmap, text, &shifted, format, alphaTarget, alphaBlend);
        return;
    }
    // For example, an offset of (2, 2) moves a rect of (10, 10, 50, 30) to (12, 12, 52, 32) on the
    // copy, while the area taken back is still (10, 10, 50, 30).
    shifted.Left += dx;
    shifted.Right += dx;
    shifted.Top += dy;
    shifted.Bottom += dy;
    TBitmap copy;
    // The copy starts from the target's content, so the parts of the rectangle that the glow does
    // not cover come back unchanged.
    copy.Assign(bitmap);
    copy.Canvas()->Font()->Assign(effect_->Font());
    effect_->GlowPainter()->DrawText(&copy, text, &shifted, format, alphaTarget, alphaBlend);
    TPoint corner = rect->TopLeft();
    CopyBitmapToBitmap(bitmap, rect, &copy, &corner);
}

template <class Char>
void VqOuterGlowTextEffectPainter::Measure(TCanvas* canvas, const Char* text, TRect* rect,
                                           UINT format) {
    // The font is set before measuring, as it is before drawing, so both use the effect's font; it
    // stays on the canvas.
    canvas->Font()->Assign(effect_->Font());
    effect_->GlowPainter()->CalcRect(canvas, text, rect, format);
}

}  // namespace vq

// --- VqTextRadiationEffect ---------------------------------------------------

VqTextRadiationEffect::VqTextRadiationEffect(TNotifyEvent onChange)
    : OnChange(std::move(onChange)),
      glowPainter_(NewOuterGlowTextPainter()),
      font_(std::make_unique<TFont>()),
      effectPainter_(std::make_unique<vq::VqOuterGlowTextEffectPainter>(this)) {
    // The font's change event goes into Changed, so editing Font() directly notifies OnChange just
    // as a setter does.
    font_->OnChange = TNotifyEvent(this, &VqTextRadiationEffect::FontChanged);
}

// Members are cleared in this order: the font, then the glow painter through its Release, then the
// effect painter. The member destructors afterwards find them empty.
VqTextRadiationEffect::~VqTextRadiationEffect() {
    font_.reset();
    glowPainter_.reset();
    effectPainter_.reset();
}

// The getters read the glow painter's fields; the effect stores no copies of its own.
std::uint8_t VqTextRadiationEffect::Opacity() const { return glowPainter_->Opacity; }
unsigned VqTextRadiationEffect::Radius() const { return glowPainter_->Radius; }
std::uint8_t VqTextRadiationEffect::Spread() const { return glowPainter_->Spread; }
TColor VqTextRadiationEffect::Color() const { return glowPainter_->GlowColor; }
int VqTextRadiationEffect::RadiationX() const { return glowPainter_->OffsetX; }
int VqTextRadiationEffect::RadiationY() const { return glowPainter_->OffsetY; }

namespace {

// Stores value and reports whether it differed.
template <class Field, class Value>
bool StoreChanged(Field& field, Value value) {
    // The comparison is made in the field's type, so a value that converts to the stored one
    // counts as unchanged and nothing is written.
    if (field == static_cast<Field>(value)) {
        return false;
    }
    field = static_cast<Field>(value);
    return true;
}

}  // namespace

void VqTextRadiationEffect::SetOpacity(std::uint8_t value) {
    // Changed runs only after the new value is stored, so an OnChange handler reads the new value.
    if (StoreChanged(glowPainter_->Opacity, value)) {
        Changed();
    }
}

void VqTextRadiationEffect::SetRadius(unsigned value) {
    if (StoreChanged(glowPainter_->Radius, value)) {
        Changed();
    }
}

void VqTextRadiationEffect::SetSpread(std::uint8_t value) {
    if (StoreChanged(glowPainter_->Spread, value)) {
        Changed();
    }
}

void VqTextRadiationEffect::SetColor(TColor value) {
    if (StoreChanged(glowPainter_->GlowColor, value)) {
        Changed();
    }
}

void VqTextRadiationEffect::SetRadiationX(int value) {
    if (StoreChanged(glowPainter_->OffsetX, value)) {
        Changed();
    }
}

void VqTextRadiationEffect::SetRadiationY(int value) {
    if (StoreChanged(glowPainter_->OffsetY, value)) {
        Changed();
    }
}

void VqTextRadiationEffect::SetFont(TFont* value) {
    // Passing the effect's own font does nothing; any other font is copied in, and the effect
    // keeps its own object.
    if (value == font_.get()) {
        return;
    }
    font_->Assign(value);
    Changed();
}

// The effect painter is made once in the constructor, so every caller gets the same object, which
// stays owned by the effect.
TTextPainter* VqTextRadiationEffect::GetPainter() const { return effectPainter_.get(); }

void VqTextRadiationEffect::AssignTo(TPersistent* dest) {
    auto* effect = dynamic_cast<VqTextRadiationEffect*>(dest);
    // A destination that is not a radiation effect, null included, goes to the base assignment.
    if (effect == nullptr) {
        TPersistent::AssignTo(dest);
        return;
    }
    // The glow values go from painter to painter, then the font is copied; the destination
    // notifies once, after both.
    CopyGlowSettings(*glowPainter_, *effect->glowPainter_);
    effect->font_->Assign(font_.get());
    effect->Changed();
}

void VqTextRadiationEffect::Changed() { OnChange(this); }

void VqTextRadiationEffect::FontChanged(TObject* /*sender*/) { Changed(); }

// --- VqCtrlTextEffect --------------------------------------------------------

void VqCtrlTextEffect::EffectChanged(TObject* /*sender*/) { OnChange(this); }

// --- VqButtonOuterGlowTextEffect ---------------------------------------------

VqButtonOuterGlowTextEffect::VqButtonOuterGlowTextEffect() : raised_(NewEffect()) {}

// The state effects are cleared Raised first, then in the order of their state numbers 1 to 5.
VqButtonOuterGlowTextEffect::~VqButtonOuterGlowTextEffect() {
    raised_.reset();
    sunken_.reset();
    hovered_.reset();
    disabled_.reset();
    focused_.reset();
    active_.reset();
}

// Every effect made here reports its changes to EffectChanged, which raises this object's
// OnChange.
VqButtonOuterGlowTextEffect::Effect VqButtonOuterGlowTextEffect::NewEffect() {
    return std::make_unique<VqTextRadiationEffect>(
        TNotifyEvent(this, &VqButtonOuterGlowTextEffect::EffectChanged));
}

// The new effect is stored before it is filled, so that the change reports
// of the filling already find it in place.
VqTextRadiationEffect* VqButtonOuterGlowTextEffect::Lazy(Effect& effect, Fill fill) {
    // An effect that already exists is returned as it is; fill runs once, when the effect is
    // created.
    if (!effect) {
        effect = NewEffect();
        (this->*fill)(effect.get());
    }
    return effect.get();
}

void VqButtonOuterGlowTextEffect::FillSunken(VqTextRadiationEffect* effect) {
    // Only Raised's font is taken over. The glow values stay those of a new glow painter, and the
    // text is moved 2 pixels right and 2 pixels down.
    effect->Font()->Assign(raised_->Font());
    effect->SetOffsetX(2);
    effect->SetOffsetY(2);
}

void VqButtonOuterGlowTextEffect::FillCopy(VqTextRadiationEffect* effect) {
    // A full copy of Raised at creation time; a later change of Raised does not reach it.
    effect->Assign(raised_.get());
}

void VqButtonOuterGlowTextEffect::FillDisabled(VqTextRadiationEffect* effect) {
    effect->Assign(raised_.get());
    // After the copy, only the font colour differs from Raised: it is set to clGrayText.
    effect->Font()->SetColor(clGrayText);
}

VqTextRadiationEffect* VqButtonOuterGlowTextEffect::Sunken() {
    return Lazy(sunken_, &VqButtonOuterGlowTextEffect::FillSunken);
}

VqTextRadiationEffect* VqButtonOuterGlowTextEffect::Hovered() {
    return Lazy(hovered_, &VqButtonOuterGlowTextEffect::FillCopy);
}

VqTextRadiationEffect* VqButtonOuterGlowTextEffect::Disabled() {
    return Lazy(disabled_, &VqButtonOuterGlowTextEffect::FillDisabled);
}

VqTextRadiationEffect* VqButtonOuterGlowTextEffect::Focused() {
    return Lazy(focused_, &VqButtonOuterGlowTextEffect::FillCopy);
}

VqTextRadiationEffect* VqButtonOuterGlowTextEffect::Active() {
    return Lazy(active_, &VqButtonOuterGlowTextEffect::FillCopy);
}

void VqButtonOuterGlowTextEffect::SetRaised(VqTextRadiationEffect* value) {
    // Passing Raised itself does nothing. Any other value is copied into the existing Raised,
    // which stays the same object.
    if (value != raised_.get()) {
        raised_->Assign(value);
    }
}

// A null value for a state that does not exist yet equals the field and so
// does nothing; for an existing state Assign refuses it.
void VqButtonOuterGlowTextEffect::Write(Effect& effect,
                                        VqTextRadiationEffect* (VqButtonOuterGlowTextEffect::*get)(),
                                        VqTextRadiationEffect* value) {
    // The getter makes the state from Raised if needed, then the value is copied over it, so a
    // state that is set ends up equal to value and not to Raised.
    if (value != effect.get()) {
        (this->*get)()->Assign(value);
    }
}

void VqButtonOuterGlowTextEffect::SetSunken(VqTextRadiationEffect* value) {
    Write(sunken_, &VqButtonOuterGlowTextEffect::Sunken, value);
}

void VqButtonOuterGlowTextEffect::SetHovered(VqTextRadiationEffect* value) {
    Write(hovered_, &VqButtonOuterGlowTextEffect::Hovered, value);
}

void VqButtonOuterGlowTextEffect::SetDisabled(VqTextRadiationEffect* value) {
    Write(disabled_, &VqButtonOuterGlowTextEffect::Disabled, value);
}

void VqButtonOuterGlowTextEffect::SetFocused(VqTextRadiationEffect* value) {
    Write(focused_, &VqButtonOuterGlowTextEffect::Focused, value);
}

void VqButtonOuterGlowTextEffect::SetActive(VqTextRadiationEffect* value) {
    Write(active_, &VqButtonOuterGlowTextEffect::Active, value);
}

VqTextRadiationEffect* VqButtonOuterGlowTextEffect::GetEffect(int state) {
    // A state from 1 to 5 is made on its first read here. Its fill can raise OnChange, because an
    // Assign always notifies, even when a painter is only being looked up.
    switch (state) {
        case 1:
            return Sunken();
        case 2:
            return Hovered();
        case 3:
            return Disabled();
        case 4:
            return Focused();
        case 5:
            return Active();
        default:
            return raised_.get();
    }
}

TTextPainter* VqButtonOuterGlowTextEffect::GetPainter(int state) {
    return GetEffect(state)->GetPainter();
}

void VqButtonOuterGlowTextEffect::AssignTo(TPersistent* dest) {
    auto* effect = dynamic_cast<VqButtonOuterGlowTextEffect*>(dest);
    if (effect == nullptr) {
        VqCtrlTextEffect::AssignTo(dest);
        return;
    }
    // Every state is read on both sides, so all six effects exist afterwards in the source and in
    // the destination, even states never used before. Each destination state then notifies on its
    // Assign.
    effect->Raised()->Assign(Raised());
    effect->Sunken()->Assign(Sunken());
    effect->Hovered()->Assign(Hovered());
    effect->Disabled()->Assign(Disabled());
    effect->Focused()->Assign(Focused());
    effect->Active()->Assign(Active());
}
