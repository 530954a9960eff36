#pragma once

#include <QPushButton>
#include <QString>
#include <Qt>

// Window flags of the program's modal dialogs: a title bar without a close box.
inline constexpr Qt::WindowFlags FixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Gives a control its name, so that it can be found by name.
template <typename Control>
Control *Named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The narrow "..." button beside a path field.
inline QPushButton *BrowseButton(QWidget *parent, const char *name)
{
    auto *button = Named(new QPushButton(QStringLiteral("..."), parent), name);
    button->setAutoDefault(false);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    return button;
}
