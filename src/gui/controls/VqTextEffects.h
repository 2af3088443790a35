// Caption settings of the kit's controls.
//   VqTextMargins                    the four insets of a caption rectangle
//   VqTextRadiationEffect            font and outer glow of a caption in one state;
//                                    owns the glow painter and hands out its effect painter
//   vq::VqOuterGlowTextEffectPainter puts the effect's font on the target and
//                                    draws through the effect's glow painter
//   VqCtrlTextEffect                 abstract source of a painter per control state
//   VqButtonOuterGlowTextEffect      one radiation effect per button state, made
//                                    on first use from Raised
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "gui/Painter/TextPainter.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

class VqTextMargins : public TPersistent {
public:
    VqTextMargins() = default;
    const char* ClassName() const override { return "VqTextMargins"; }

    int Left() const { return left_; }
    int Right() const { return right_; }
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    // Every write notifies, also one that keeps the value.
    void SetLeft(int value);
    void SetRight(int value);
    void SetTop(int value);
    void SetBottom(int value);

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;
    void Changed();

private:
    int left_ = 0;
    int right_ = 0;
    int top_ = 0;
    int bottom_ = 0;
};

class VqTextRadiationEffect;

namespace vq {

// The painter a radiation effect hands out. It does not own the effect and
// frees nothing; Release does nothing.
class VqOuterGlowTextEffectPainter : public TTextPainter {
public:
    explicit VqOuterGlowTextEffectPainter(VqTextRadiationEffect* effect) : effect_(effect) {}

    void DrawText(TCanvas* canvas, const char* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void DrawText(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void DrawText(TBitmap* bitmap, const char* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void DrawText(TBitmap* bitmap, const wchar_t* text, TRect* rect, UINT format, bool alphaTarget,
                  bool alphaBlend) override;
    void CalcRect(TCanvas* canvas, const char* text, TRect* rect, UINT format) override;
    void CalcRect(TCanvas* canvas, const wchar_t* text, TRect* rect, UINT format) override;

private:
    template <class Char>
    void DrawOnCanvas(TCanvas* canvas, const Char* text, TRect* rect, UINT format,
                      bool alphaTarget, bool alphaBlend);
    template <class Char>
    void DrawOnBitmap(TBitmap* bitmap, const Char* text, TRect* rect, UINT format,
                      bool alphaTarget, bool alphaBlend);
    template <class Char>
    void Measure(TCanvas* canvas, const Char* text, TRect* rect, UINT format);

    VqTextRadiationEffect* effect_;
};

}  // namespace vq

class VqTextRadiationEffect : public TPersistent {
public:
    explicit VqTextRadiationEffect(TNotifyEvent onChange = {});
    ~VqTextRadiationEffect() override;
    const char* ClassName() const override { return "VqTextRadiationEffect"; }

    // The values live in the glow painter; a setter notifies only when the
    // value changes.
    std::uint8_t Opacity() const;
    unsigned Radius() const;
    std::uint8_t Spread() const;
    TColor Color() const;
    int RadiationX() const;
    int RadiationY() const;
    // OffsetX/OffsetY are the same stored values as RadiationX/RadiationY.
    int OffsetX() const { return RadiationX(); }
    int OffsetY() const { return RadiationY(); }
    void SetOpacity(std::uint8_t value);
    void SetRadius(unsigned value);
    void SetSpread(std::uint8_t value);
    void SetColor(TColor value);
    void SetRadiationX(int value);
    void SetRadiationY(int value);
    void SetOffsetX(int value) { SetRadiationX(value); }
    void SetOffsetY(int value) { SetRadiationY(value); }

    // The effect's own font; change it directly or copy another into it.
    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* value);

    // The effect painter; the effect keeps it.
    TTextPainter* GetPainter() const;
    TOuterGlowTextPainter* GlowPainter() const { return glowPainter_.get(); }

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;
    void Changed();

private:
    struct PainterRelease {
        void operator()(TTextPainter* painter) const { painter->Release(); }
    };

    void FontChanged(TObject* sender);

    std::unique_ptr<TOuterGlowTextPainter, PainterRelease> glowPainter_;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<vq::VqOuterGlowTextEffectPainter> effectPainter_;
};

class VqCtrlTextEffect : public TPersistent {
public:
    const char* ClassName() const override { return "VqCtrlTextEffect"; }

    // The painter for a control state (0 normal, 1 pressed, 2 hovered,
    // 3 disabled, 4 focused, 5 active); the text effect keeps it.
    virtual TTextPainter* GetPainter(int state) = 0;

    TNotifyEvent OnChange;

protected:
    // Reports a change of any part as a change of the whole text effect.
    void EffectChanged(TObject* sender);
};

class VqButtonOuterGlowTextEffect : public VqCtrlTextEffect {
public:
    VqButtonOuterGlowTextEffect();
    ~VqButtonOuterGlowTextEffect() override;
    const char* ClassName() const override { return "VqButtonOuterGlowTextEffect"; }

    // Reading a state other than Raised creates its effect on first use, from
    // Raised as it is then. Writing copies into the state's own effect.
    VqTextRadiationEffect* Raised() const { return raised_.get(); }
    VqTextRadiationEffect* Sunken();
    VqTextRadiationEffect* Hovered();
    VqTextRadiationEffect* Disabled();
    VqTextRadiationEffect* Focused();
    VqTextRadiationEffect* Active();
    void SetRaised(VqTextRadiationEffect* value);
    void SetSunken(VqTextRadiationEffect* value);
    void SetHovered(VqTextRadiationEffect* value);
    void SetDisabled(VqTextRadiationEffect* value);
    void SetFocused(VqTextRadiationEffect* value);
    void SetActive(VqTextRadiationEffect* value);

    // The effect of a state; any state outside 1 to 5 is Raised.
    VqTextRadiationEffect* GetEffect(int state);
    TTextPainter* GetPainter(int state) override;

protected:
    void AssignTo(TPersistent* dest) override;

private:
    using Effect = std::unique_ptr<VqTextRadiationEffect>;
    using Fill = void (VqButtonOuterGlowTextEffect::*)(VqTextRadiationEffect*);

    VqTextRadiationEffect* Lazy(Effect& effect, Fill fill);
    void Write(Effect& effect, VqTextRadiationEffect* (VqButtonOuterGlowTextEffect::*get)(),
               VqTextRadiationEffect* value);
    Effect NewEffect();
    void FillSunken(VqTextRadiationEffect* effect);
    void FillCopy(VqTextRadiationEffect* effect);
    void FillDisabled(VqTextRadiationEffect* effect);

    Effect raised_;
    Effect sunken_;
    Effect hovered_;
    Effect disabled_;
    Effect focused_;
    Effect active_;
};
