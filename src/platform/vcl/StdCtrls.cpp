/*
 * Implements the edit box's window parameters and the label's properties, measuring and painting.
 * Setters that change the space the text takes (word wrap, prefixes, text, AutoSize, font) store
 * the value and then call AdjustBounds; setters that change only the look just invalidate.
 * AdjustBounds and Paint both go through DoDrawText, which measures when DT_CALCRECT is set and
 * draws otherwise. The flags are built in layers: MeasureFlags for the size, PaintFlags adding the
 * alignment, and DoDrawText adding the ellipsis flag.
 */
#include "platform/vcl/StdCtrls.h"

TEdit::TEdit(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 121, 21); }

void TEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.ClassName = L"EDIT";
    params.Style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

// ---------------------------------------------------------------- TCustomLabel

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    TControlStyle style = ControlStyle();
    SetControlStyle(style << csOpaque);
    // A fresh label's size, as the platform gives it; the first change of
    // text or font measures it.
    SetBounds(0, 0, 65, 17);
    // This calls the base setter, not this class's override, so no AdjustBounds runs during
    // construction and the 65 x 17 stays.
    TGraphicControl::SetAutoSize(true);
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) {
        return;
    }
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (value == layout_) {
        return;
    }
    layout_ = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (value == wordWrap_) {
        return;
    }
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) {
        return;
    }
    showAccelChar_ = value;
    // With prefixes shown, "&" is consumed and the next character is underlined, so the measured
    // width changes.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition value) {
    if (value == ellipsisPosition_) {
        return;
    }
    ellipsisPosition_ = value;
    // SetAutoSize(false) runs AdjustBounds, which returns at once; going back to epNone does not
    // turn AutoSize on again.
    if (value != epNone) {
        SetAutoSize(false);
    }
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
    if (value == Transparent()) {
        return;
    }
    TControlStyle style = ControlStyle();
    if (value) {
        style >> csOpaque;
    } else {
        style << csOpaque;
    }
    SetControlStyle(style);
    Invalidate();
}

void TCustomLabel::SetText(const UnicodeString& text) {
    if (text == Text()) {
        return;
    }
    TGraphicControl::SetText(text);
    AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool value) {
    // This runs even when the value is unchanged; turning AutoSize on sizes the label to its text
    // at once.
    TGraphicControl::SetAutoSize(value);
    AdjustBounds();
}

void TCustomLabel::FontChanged(TObject* sender) {
    TGraphicControl::FontChanged(sender);
    AdjustBounds();
}

UINT TCustomLabel::EllipsisFlag(TEllipsisPosition position) {
    switch (position) {
    case epPathEllipsis:
        return DT_PATH_ELLIPSIS;
    case epEndEllipsis:
        return DT_END_ELLIPSIS;
    case epWordEllipsis:
        return DT_WORD_ELLIPSIS;
    case epNone:
        break;
    }
    return 0;
}

UINT TCustomLabel::MeasureFlags() const {
    // There is no alignment flag here: alignment moves the text inside the rectangle without
    // changing its measured size.
    UINT flags = DT_EXPANDTABS;
    if (wordWrap_) {
        flags |= DT_WORDBREAK;
    }
    if (!showAccelChar_) {
        flags |= DT_NOPREFIX;
    }
    return flags;
}

UINT TCustomLabel::PaintFlags() const {
    UINT flags = MeasureFlags();
    if (alignment_ == taRightJustify) {
        flags |= DT_RIGHT;
    } else if (alignment_ == taCenter) {
        flags |= DT_CENTER;
    }
    return flags;
}

void TCustomLabel::AdjustBounds() {
    // While the label is being read it keeps its stored size; without AutoSize the size is the
    // caller's.
    if (ComponentState().Contains(csReading) || !AutoSize()) {
        return;
    }
    // Measured on a memory DC like the screen's, kept for the next
    // measurement (a label is measured at every change of its text, font or
    // glow); a DC lent for a paint in progress is given back afterwards.
    TCanvas* canvas = Canvas();
    // The canvas may already hold a DC for a paint in progress; that DC is kept here and put back
    // after measuring, or the paint would carry on drawing on the memory DC.
    const HDC lent = canvas->HandleAllocated() ? canvas->Handle() : nullptr;
    canvas->SetHandle(measuring_.Canvas()->Handle());
    TRect rect = ClientRect();
    DoDrawText(rect, static_cast<int>(MeasureFlags() | DT_CALCRECT));
    canvas->SetHandle(lent);
    // DT_CALCRECT moved rect's right and bottom to the text's extent: text measuring 40 x 15 from
    // a client rect at 0,0 gives SetBounds(Left, Top, 40, 15).
    SetBounds(Left(), Top(), rect.Width(), rect.Height());
}

void TCustomLabel::Paint() {
    TCanvas* canvas = Canvas();
    TRect rect = ClientRect();
    if (!Transparent()) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(rect);
    }
    const UINT flags = PaintFlags();
    if (layout_ != tlTop) {
        TRect measured = rect;
        DoDrawText(measured, static_cast<int>(flags | DT_CALCRECT));
        // slack is the space below the measured text. A height of 50 and text 15 high give 35,
        // halved to 17 for tlCenter, and the whole rectangle moves down by that amount.
        int slack = Height() - (measured.Bottom - rect.Top);
        if (layout_ == tlCenter) {
            slack /= 2;
        }
        rect.Top += slack;
        rect.Bottom += slack;
    }
    DoDrawText(rect, static_cast<int>(flags));
}

void TCustomLabel::DoDrawText(TRect& rect, int flags) {
    UnicodeString text = GetLabelText();
    // An empty text (or a lone prefix) measures as one line of the font, so
    // that an auto-sized label keeps the height its later text needs.
    if ((flags & DT_CALCRECT) != 0 && (text.empty() || (showAccelChar_ && text == L"&"))) {
        text += L" ";
    }
    const UINT format = static_cast<UINT>(flags) | EllipsisFlag(ellipsisPosition_);
    TCanvas* canvas = Canvas();
    // The font is copied on every call, which also clears the grey left by an earlier draw while
    // disabled.
    canvas->Font()->Assign(Font());
    if (!Enabled()) {
        canvas->Font()->SetColor(clGrayText);
    }
    const HDC dc = canvas->Handle();
    // The text's background is not painted, so Paint's fill, or whatever lies behind a transparent
    // label, shows through.
    SetBkMode(dc, TRANSPARENT);
    RECT area = rect.ToRECT();
    DrawTextW(dc, text.c_str(), -1, &area, format);
    if ((format & DT_CALCRECT) != 0) {
        rect = TRect(area);
    }
}
