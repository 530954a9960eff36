#pragma once

#include "platform/MessageBoxService.h"

// Message boxes on QMessageBox, modal to the active window.
class QtMessageBoxes : public MessageBoxService
{
public:
    MsgResult Show(MsgIcon icon, MsgButtons buttons, const QString &title,
                   const QString &text) override;
};
