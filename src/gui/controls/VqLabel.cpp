/*
 * Draws a label's caption through an outer-glow text painter that the label owns, and exposes that
 * painter's settings as a persistent object. VqRadiation reads and writes the settings directly in
 * its owner's painter. Each real change re-runs the owner's AdjustBounds, except while the
 * component is being read. Measuring and drawing use the same flags, with the ellipsis flag added
 * to both. PaintTo and PaintOnParent shift the caption by Layout before drawing it into a bitmap.
 */
#include "gui/controls/VqLabel.h"

// ---------------------------------------------------------------- VqRadiation

TOuterGlowTextPainter* VqRadiation::Painter() const { return owner_->glowPainter_.get(); }

std::uint8_t VqRadiation::Opacity() const { return Painter()->Opacity; }
unsigned VqRadiation::Radius() const { return Painter()->Radius; }
std::uint8_t VqRadiation::Spread() const { return Painter()->Spread; }
TColor VqRadiation::Color() const { return Painter()->GlowColor; }
int VqRadiation::X() const { return Painter()->OffsetX; }
int VqRadiation::Y() const { return Painter()->OffsetY; }

namespace {

// Writes the value only when it differs and reports whether it did, so the setters call Changed
// only on a real change.
template <class Value>
bool Store(Value& field, Value value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

void VqRadiation::SetOpacity(std::uint8_t value) {
    if (Store<BYTE>(Painter()->Opacity, value)) Changed();
}
void VqRadiation::SetRadius(unsigned value) {
    if (Store(Painter()->Radius, value)) Changed();
}
void VqRadiation::SetSpread(std::uint8_t value) {
    if (Store<BYTE>(Painter()->Spread, value)) Changed();
}
void VqRadiation::SetColor(TColor value) {
    if (Store(Painter()->GlowColor, value)) Changed();
}
void VqRadiation::SetX(int value) {
    if (Store(Painter()->OffsetX, value)) Changed();
}
void VqRadiation::SetY(int value) {
    if (Store(Painter()->OffsetY, value)) Changed();
}

void VqRadiation::AssignTo(TPersistent* dest) {
    auto* radiation = dynamic_cast<VqRadiation*>(dest);
    if (radiation == nullptr) {
        TPersistent::AssignTo(dest);
        return;
    }
    // Copies the glow settings into the destination's painter, then has the destination's owner
    // adjust its bounds.
    CopyGlowSettings(*Painter(), *radiation->Painter());
    radiation->Changed();
}

void VqRadiation::Changed() {
    // While the component is being read (csReading), a settings change leaves the owner's bounds
    // alone.
    if (!owner_->ComponentState().Contains(csReading)) {
        owner_->AdjustBounds();
    }
}

// ---------------------------------------------------------------- VqLabel

VqLabel::VqLabel(TComponent* owner)
    : TCustomLabel(owner),
      glowPainter_(NewOuterGlowTextPainter()),
      radiation_(std::make_unique<VqRadiation>(this)) {}

VqLabel::~VqLabel() {
    // The painter is released first, then the radiation object that reads it.
    glowPainter_.reset();
    radiation_.reset();
}

UINT VqLabel::DrawTextFlags() const {
    // Left alignment adds no flag, because DT_LEFT is 0.
    UINT flags = DT_EXPANDTABS | EllipsisFlag(EllipsisPosition());
    if (Alignment() == taRightJustify) {
        flags |= DT_RIGHT;
    } else if (Alignment() == taCenter) {
        flags |= DT_CENTER;
    }
    if (WordWrap()) {
        flags |= DT_WORDBREAK;
    }
    if (!ShowAccelChar()) {
        flags |= DT_NOPREFIX;
    }
    return flags;
}

void VqLabel::DoDrawText(TRect& rect, int flags) {
    Canvas()->Font()->Assign(Font());
    // The ellipsis flag is added to whatever flags the caller passed.
    const unsigned format = static_cast<unsigned>(flags) | EllipsisFlag(EllipsisPosition());
    // DT_CALCRECT sends the call to measuring instead of drawing.
    if ((format & DT_CALCRECT) != 0) {
        CalcCaptionRect(Canvas(), rect, format);
    } else {
        DrawCaption(Canvas(), rect, format);
    }
}

void VqLabel::CalcCaptionRect(TCanvas* canvas, TRect& rect, unsigned flags) {
    canvas->Font()->Assign(Font());
    const UnicodeString text = GetLabelText();
    glowPainter_->CalcRect(canvas, text.c_str(), &rect, flags);
}

void VqLabel::DrawCaption(TCanvas* canvas, TRect& rect, unsigned flags) {
    canvas->Font()->Assign(Font());
    // An opaque label first fills rect with its own colour.
    if (!Transparent()) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(rect);
    }
    const UnicodeString text = GetLabelText();
    if (Enabled()) {
        glowPainter_->DrawText(canvas, text.c_str(), &rect, flags, false, true);
        return;
    }
    // A disabled label is drawn in clGrayText without glow. It uses a shared plain painter
    // instance that is released after use.
    TTextPainter* plain = TTextPainter::Instance();
    canvas->Font()->SetColor(clGrayText);
    plain->DrawText(canvas, text.c_str(), &rect, flags, false, true);
    plain->Release();
}

void VqLabel::AdjustLayout(TCanvas* canvas, TRect& rect, unsigned flags) {
    if (Layout() == tlTop) {
        return;
    }
    TRect measured = rect;
    CalcCaptionRect(canvas, measured, flags);
    // The slack is the room below the measured text. For example, Height 40 with text from Top 0
    // to Bottom 16 gives 24. tlCenter halves it to 12, tlBottom keeps 24, and the rect moves down
    // by that amount.
    int slack = Height() - (measured.Bottom - rect.Top);
    if (Layout() != tlBottom) {
        slack /= 2;
    }
    rect.Top += slack;
    rect.Bottom += slack;
}

void VqLabel::PaintTo(TBitmap* target) {
    // An empty caption leaves the target untouched, including its size.
    if (Caption().empty()) {
        return;
    }
    // The target takes the label's size, and the caption is placed within (0, 0, Width, Height).
    target->SetWidth(Width());
    target->SetHeight(Height());
    PaintIn(target, TRect(0, 0, Width(), Height()));
}

void VqLabel::PaintOnParent(TBitmap* target, bool) {
    if (Caption().empty()) {
        return;
    }
    // Draws within the label's bounds in parent coordinates, without resizing the target.
    PaintIn(target, BoundsRect());
}

void VqLabel::PaintIn(TBitmap* target, TRect rect) {
    const UINT flags = DrawTextFlags();
    AdjustLayout(target->Canvas(), rect, flags);
    DrawCaption(target->Canvas(), rect, flags);
}
