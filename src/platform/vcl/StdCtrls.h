// Standard controls of the platform layer.
//   TTextLayout  vertical placement of a text
//   TEdit  a single-line edit box: a real EDIT window with a sunken client
//          edge; its text is the window's text
#pragma once

#include "platform/vcl/Controls.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TEdit : public TWinControl {
public:
    // 121 x 21 pixels, like a fresh edit box of the form designer.
    explicit TEdit(TComponent* owner);
    const char* ClassName() const override { return "TEdit"; }

protected:
    void CreateParams(TCreateParams& params) override;
};
