/*
 * Shows a QMessageBox and turns the button that closed it into a MsgResult. Show returns only
 * after the box is closed; exec runs an event loop meanwhile, so timers and other events are still
 * handled.
 */
#include "platform/QtMessageBoxes.h"

#include "app/Version.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgResult QtMessageBoxes::Show(MsgIcon icon, MsgButtons buttons, const QString &title,
                               const QString &text)
{
    const bool question = buttons != MsgButtons::Ok;
    // Both branches need one type: Yes | No is already a StandardButtons value, so the single Ok
    // is wrapped to match.
    const auto qtButtons = question ? QMessageBox::Yes | QMessageBox::No
                                    : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(ToQtIcon(icon), title.isEmpty() ? Version::AppTitle : title, text, qtButtons,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    if (buttons == MsgButtons::YesNoDefaultNo)
        box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        // Ok arrives here, and a question that ends with neither button counts as No, so that only
        // a pressed Yes agrees to anything.
        return question ? MsgResult::No : MsgResult::Ok;
    }
}
