/*
 * Connects the toolbar menu items to the bands of the main window and applies the stored display
 * settings on opening. The choice of texts goes to the ini file under the language name, the
 * button arrangement to QSettings under the same name. Both ways of setting the texts, the menu
 * and ApplyToolbarDisplayOnOpen, pass through Form1::chg_ToolbarStr, which also restores the
 * stored arrangement.
 */
#include "windows/ToolbarDisplay.h"

#include "app/AppContext.h"
#include "windows/CoolBar.h"
#include "windows/Form1.h"
#include "windows/LayoutRules.h"
#include "windows/ToolbarArrangement.h"
#include "windows/ToolbarCustomizeDialog.h"

#include <QAction>
#include <QToolBar>

const QString ToolbarDisplay::Company = QStringLiteral("Pelmarux");
const QString ToolbarDisplay::Product = QStringLiteral("quandelory");

namespace {

const QString ToolbarSection = QStringLiteral("TOOLBAR");

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The form is also the QObject parent, so this object is deleted with it.
ToolbarDisplay::ToolbarDisplay(Form1 &form) : QObject(&form), form1(form)
{
    connect(form1.mnuToolBarGengoView, &QAction::triggered, this, &ToolbarDisplay::OnGengoView);
    connect(form1.mnuToolBarGengoViewStr, &QAction::triggered, this, &ToolbarDisplay::OnGengoViewStr);
    connect(form1.mnuToolBarGengoCustom, &QAction::triggered, this, &ToolbarDisplay::OnGengoCustom);
    connect(form1.mnuToolBarUserView, &QAction::triggered, this, &ToolbarDisplay::OnUserView);
}

// The checkable items have already inverted their check when these run.
void ToolbarDisplay::OnGengoView()
{
    const bool shown = form1.mnuToolBarGengoView->isChecked();
    // The text and customize items can be chosen only while the band is shown.
    form1.mnuToolBarGengoViewStr->setEnabled(shown);
    form1.mnuToolBarGengoCustom->setEnabled(shown);
    form1.CoolBar1->Band(QStringLiteral("Gengo"))->setVisible(shown);
}

void ToolbarDisplay::OnGengoViewStr()
{
    const bool texts = form1.mnuToolBarGengoViewStr->isChecked();
    form1.chg_ToolbarStr(1, texts);
    // The language name is the ini key, so without one the choice lasts only until the display is
    // applied again.
    if (!form1.ctx.LangName.isEmpty())
        form1.ctx.ini.WriteIniString(ToolbarSection, form1.ctx.LangName, BoolText(texts),
                                     form1.ctx.SysIniPath);
}

void ToolbarDisplay::OnGengoCustom()
{
    ToolbarCustomizeDialog dialog(form1.Toolbar1, &form1);
    if (dialog.exec() == QDialog::Accepted)
        ToolbarArrangement::Apply(form1.Toolbar1, dialog.Arrangement());
    // Saved before anything else can call chg_ToolbarStr, which would put the previously stored
    // arrangement back over the one just applied.
    ToolbarArrangement::SaveToolbar(form1.Toolbar1, Company, Product, form1.ctx.LangName);
}

void ToolbarDisplay::OnUserView()
{
    form1.CoolBar1->Band(QStringLiteral("User"))->setVisible(form1.mnuToolBarUserView->isChecked());
}

void Form1::chg_ToolbarStr(int band, bool Checked)
{
    CoolBarBand *target = CoolBar1->Band(band);
    if (!target)
        return;
    QToolBar *toolbar = target->Child();
    target->SetCaption(Checked ? target->Tag() : QString());
    // Switching texts off erases them, so switching on rebuilds each one from the "Tag" property.
    for (QAction *button : toolbar->actions())
        if (!button->isSeparator())
            button->setText(Checked ? button->property("Tag").toString() : QString());
    toolbar->setToolButtonStyle(Checked ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    // Measured after the texts and the style are set, because the size hint depends on both.
    target->SetMinHeight(toolbar->sizeHint().height());
    ToolbarArrangement::RestoreToolbar(toolbar, ToolbarDisplay::Company, ToolbarDisplay::Product,
                                       ctx.LangName);
    RefWindow();
}

void Form1::ApplyToolbarDisplayOnOpen()
{
    // Texts are on by default: an empty language name skips the ini file, and a missing entry
    // reads as "True".
    const bool texts =
        ctx.LangName.isEmpty()
        || LayoutRules::BoolSetting(ctx.ini.GetIniString(ToolbarSection, ctx.LangName,
                                                         QStringLiteral("True"), ctx.SysIniPath),
                                    true);
    mnuToolBarGengoViewStr->setChecked(texts);
    // setChecked does not emit triggered, so OnGengoViewStr does not run; the texts must be
    // applied here, and nothing is written back to the ini file.
    chg_ToolbarStr(1, texts);
}
