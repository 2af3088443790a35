#include "setup/window/PopupMsg.h"

TMsgDlg* MsgDlg = nullptr;

TMsgDlg::TMsgDlg(TComponent* owner) : TForm(owner) {
    SetName(L"MsgDlg");
    SetBorderStyle(bsNone);
    SetCaption(L"MsgDlg");
    SetClientWidth(347);
    SetClientHeight(240);
}

void TMsgDlg::SetMessage(AnsiString title, AnsiString message, int mode) {
    title_ = std::move(title);
    message_ = std::move(message);
    mode_ = mode;
}
