// Standard controls of the platform layer.
//   TTextLayout        vertical placement of a text
//   TEllipsisPosition  where a label's text that does not fit is cut
//   TEdit              a single-line edit box: a real EDIT window with a
//                      sunken client edge; its text is the window's text
//   TCustomLabel       a windowless text label: alignment, vertical layout,
//                      word wrap, accelerator prefixes, ellipsis, automatic
//                      sizing to its text; drawn through DoDrawText
//   TLabel             the label as forms create it
#pragma once

#include "platform/vcl/Controls.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

class TEdit : public TWinControl {
public:
    // 121 x 21 pixels, like a fresh edit box of the form designer.
    explicit TEdit(TComponent* owner);
    const char* ClassName() const override { return "TEdit"; }

protected:
    void CreateParams(TCreateParams& params) override;
};

class TCustomLabel : public TGraphicControl {
public:
    // 65 x 17, auto-sized, left-aligned at the top, one line, prefixes
    // shown, opaque.
    explicit TCustomLabel(TComponent* owner);
    const char* ClassName() const override { return "TCustomLabel"; }

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    // True: "&x" draws x underlined. False: the text is shown as it stands
    // (DT_NOPREFIX), as a label showing data needs.
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    // A label that cuts its text keeps its size: anything but epNone turns
    // AutoSize off.
    TEllipsisPosition EllipsisPosition() const { return ellipsisPosition_; }
    void SetEllipsisPosition(TEllipsisPosition value);
    // Not transparent: the label fills its area with Color before the text.
    bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
    void SetTransparent(bool value);

    void SetText(const UnicodeString& text) override;
    void SetAutoSize(bool value) override;

    // With AutoSize and outside form reading: measures the text through
    // DoDrawText (on a memory DC) and sizes the label to it, keeping Left
    // and Top. A word-wrapped label is measured at its current width.
    virtual void AdjustBounds();
    // The text to show; the caption here.
    virtual UnicodeString GetLabelText() const { return Caption(); }

    // The ellipsis flag of a position (0 for epNone).
    static UINT EllipsisFlag(TEllipsisPosition position);

protected:
    // Fills with Color unless Transparent, moves the text down for tlCenter
    // and tlBottom by the measured height, then DoDrawText.
    void Paint() override;
    // Measures (rect receives the size; an empty text is one line of the
    // font) when flags has DT_CALCRECT, else draws the label text into rect
    // on Canvas with the label's font, grey when disabled. The ellipsis flag
    // of EllipsisPosition is added.
    virtual void DoDrawText(TRect& rect, int flags);
    void FontChanged(TObject* sender) override;

    // DT_EXPANDTABS with the word-wrap and prefix flags, as AdjustBounds
    // gives them to DoDrawText; Paint adds the alignment flag.
    UINT MeasureFlags() const;
    UINT PaintFlags() const;

private:
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TEllipsisPosition ellipsisPosition_ = epNone;
    // The empty bitmap whose memory DC AdjustBounds measures on (made at
    // the first measurement).
    TBitmap measuring_;
};

class TLabel : public TCustomLabel {
public:
    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
    const char* ClassName() const override { return "TLabel"; }
};
