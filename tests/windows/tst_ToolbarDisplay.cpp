/*
 * Drives the main form's two toolbar bands through their menu entries and checks captions,
 * visibility, button arrangement and what is stored. Before each test, init clears the stored
 * state and builds a new context and form, and cleanup destroys them again. The texts option lives
 * in the ini file and the arrangement in QSettings, both keyed by language name, so a test
 * simulates a later run by replacing form1 through NewForm1. Customizing goes through Customize,
 * which operates the modal dialog from a queued callback.
 */
#include "TestFiles.h"
#include "app/AppContext.h"
#include "platform/MessageBoxService.h"
#include "windows/CoolBar.h"
#include "windows/Form1.h"
#include "windows/ToolbarArrangement.h"
#include "windows/ToolbarCustomizeDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Serves as ctx->LangName, and with it as the key of the texts option in the ini file and of the
// arrangement in QSettings.
const QString Lang = QStringLiteral("TestLang");

// Buttons as the language toolbar's builder makes them.
void AddButtons(QToolBar *toolbar)
{
    const QStringList keys = {QStringLiteral("Build"), QStringLiteral("Run"), QStringLiteral("Clean")};
    for (const QString &key : keys) {
        QPixmap image(16, 16);
        image.fill(Qt::darkCyan);
        // The text ends in an exclamation mark and the key does not, so the two cannot be
        // confused: Texts gives "Build!" where ToolbarArrangement::Current gives "Build".
        QAction *button = toolbar->addAction(QIcon(image), key + QStringLiteral("!"));
        button->setProperty("Key", key);
        button->setProperty("Description", key + QStringLiteral(" it"));
        button->setProperty("Tag", key + QStringLiteral("!"));
        button->setToolTip(key + QStringLiteral(" it"));
    }
}

QStringList Texts(const QToolBar *toolbar)
{
    QStringList texts;
    for (const QAction *button : toolbar->actions())
        texts.append(button->text());
    return texts;
}

} // namespace

class tst_ToolbarDisplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textsOffAndOnAgain();
    void textOptionOnOpen_data();
    void textOptionOnOpen();
    void hidingTheBands();
    void userItemsNeverEnabled();
    void customizedArrangementIsKeptPerLanguage();
    void cancelledCustomizeChangesNothing();
    void customizeListsShowIconsAtToolbarSize();

private:
    std::unique_ptr<Form1> NewForm1();
    // Looked up afresh on every call, because tests replace form1 and a kept band pointer would
    // belong to the destroyed form.
    CoolBarBand *Gengo() const { return form1->CoolBar1->Band(QStringLiteral("Gengo")); }
    QString Ini(const QString &key) const;
    // Queues the dialog's driver before the item that opens it is triggered.
    void Customize(const std::function<void(QWidget *)> &drive);

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    // Declared before ctx, which is given a pointer to it, so that it is destroyed after the
    // context.
    ScriptedMessageBoxes boxes;
    std::unique_ptr<AppContext> ctx;
    // Declared after ctx because the form is built on *ctx and has to be destroyed first.
    std::unique_ptr<Form1> form1;
};

void tst_ToolbarDisplay::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    // setPath affects just the QSettings objects created later, so it has to run before init
    // creates the first one. On Unix it moves the user's native settings into the temporary
    // directory.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
}

void tst_ToolbarDisplay::init()
{
    QSettings(QStringLiteral("Pelmarux"), QStringLiteral("quandelory")).clear();
    // Both stores go back to empty before the form is built, since the form reads them when it
    // opens. Removing a file that does not exist merely returns false, as happens in the first
    // test.
    QFile::remove(dir.filePath(QStringLiteral("quandelory.ini")));
    ctx = std::make_unique<AppContext>();
    ctx->SysIniPath = dir.filePath(QStringLiteral("quandelory.ini"));
    ctx->SetServices(&boxes);
    ctx->WndMode = 1;
    ctx->LangName = Lang;
    form1 = NewForm1();
}

std::unique_ptr<Form1> tst_ToolbarDisplay::NewForm1()
{
    auto form = std::make_unique<Form1>(*ctx);
    // The buttons must exist before ApplyToolbarDisplayOnOpen, which applies the stored texts
    // option and arrangement to them. No project is opened here, so the language menu, disabled on
    // a new form, is enabled by hand.
    AddButtons(form->Toolbar1);
    form->mnuToolBarGengo->menuAction()->setEnabled(true);
    form->show();
    form->ApplyToolbarDisplayOnOpen();
    return form;
}

void tst_ToolbarDisplay::cleanup()
{
    // The form goes before the context it was built on.
    form1.reset();
    ctx.reset();
    QVERIFY(boxes.shown.isEmpty());
}

QString tst_ToolbarDisplay::Ini(const QString &key) const
{
    return ctx->ini.GetIniString(QStringLiteral("TOOLBAR"), key, QStringLiteral("<none>"),
                                 ctx->SysIniPath);
}

// Triggering the customize entry blocks in the dialog's own event loop, so the driver is queued
// first and runs inside that loop. drive must end the dialog with accept or reject, otherwise
// trigger does not return. Capturing by reference works because the locals are still alive while
// trigger is blocked. A failed check inside the callback leaves just the callback, and driven then
// stays false.
void tst_ToolbarDisplay::Customize(const std::function<void(QWidget *)> &drive)
{
    bool driven = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        drive(QApplication::activeModalWidget());
        driven = true;
    });
    form1->mnuToolBarGengoCustom->trigger();
    QVERIFY(driven);
}

void tst_ToolbarDisplay::textsOffAndOnAgain()
{
    // The heights recorded below serve as reference values, so the window has to be on screen and
    // laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(form1.get()));
    const QStringList captions = {QStringLiteral("Build!"), QStringLiteral("Run!"),
                                  QStringLiteral("Clean!")};
    QCOMPARE(Texts(form1->Toolbar1), captions);
    const int bandWithTexts = Gengo()->MinHeight();
    const int coolBarWithTexts = form1->CoolBar1->height();

    form1->mnuToolBarGengoViewStr->trigger();
    QVERIFY(!form1->mnuToolBarGengoViewStr->isChecked());
    QCOMPARE(Gengo()->Caption(), QString());
    QCOMPARE(Gengo()->Tag(), QStringLiteral("言語別"));
    // Three empty strings, not an empty list: the buttons stay and lose just their texts. The
    // tooltip was set explicitly, so it does not follow the text.
    QCOMPARE(Texts(form1->Toolbar1), (QStringList{QString(), QString(), QString()}));
    QCOMPARE(form1->Toolbar1->actions().first()->toolTip(), QStringLiteral("Build it"));
    QVERIFY(Gengo()->MinHeight() < bandWithTexts);
    QCOMPARE(Ini(Lang), QStringLiteral("False"));
    // The cool bar follows the band and the panes follow the cool bar.
    QTRY_VERIFY(form1->CoolBar1->height() < coolBarWithTexts);
    // The new layout arrives through the event loop, hence the retrying checks here, while the
    // band's own minimum height is already changed when trigger returns.
    QTRY_COMPARE(form1->Picture4->y(), form1->CoolBar1->height());

    form1->mnuToolBarGengoViewStr->trigger();
    QCOMPARE(Gengo()->Caption(), QStringLiteral("言語別"));
    QCOMPARE(Texts(form1->Toolbar1), captions);
    QCOMPARE(Gengo()->MinHeight(), bandWithTexts);
    QCOMPARE(Ini(Lang), QStringLiteral("True"));
}

void tst_ToolbarDisplay::textOptionOnOpen_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("texts");

    // A null string means that no entry is written, which is different from writing an empty one;
    // texts are then shown.
    QTest::newRow("no entry") << QString() << true;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("0") << "0" << false;
    // A value that cannot be read as a boolean counts like a missing entry, so the texts stay on.
    QTest::newRow("neither word nor number") << "perhaps" << true;
}

void tst_ToolbarDisplay::textOptionOnOpen()
{
    QFETCH(QString, stored);
    QFETCH(bool, texts);
    if (!stored.isNull())
        ctx->ini.WriteIniString(QStringLiteral("TOOLBAR"), Lang, stored, ctx->SysIniPath);
    // Another language's entry does not count.
    ctx->ini.WriteIniString(QStringLiteral("TOOLBAR"), QStringLiteral("Other"),
                            QStringLiteral("False"), ctx->SysIniPath);
    // The form made by init opened before the entry was written, so another one is needed to read
    // it.
    form1 = NewForm1();
    QCOMPARE(form1->mnuToolBarGengoViewStr->isChecked(), texts);
    QCOMPARE(Gengo()->Caption().isEmpty(), !texts);
    QCOMPARE(form1->Toolbar1->actions().first()->text().isEmpty(), !texts);
}

void tst_ToolbarDisplay::hidingTheBands()
{
    form1->mnuToolBarGengoView->trigger();
    QVERIFY(Gengo()->isHidden());
    // With the band hidden there is nothing to label or arrange, so both entries are disabled
    // until it is shown again.
    QVERIFY(!form1->mnuToolBarGengoViewStr->isEnabled());
    QVERIFY(!form1->mnuToolBarGengoCustom->isEnabled());

    form1->mnuToolBarGengoView->trigger();
    QVERIFY(!Gengo()->isHidden());
    QVERIFY(form1->mnuToolBarGengoViewStr->isEnabled());
    QVERIFY(form1->mnuToolBarGengoCustom->isEnabled());

    CoolBarBand *user = form1->CoolBar1->Band(QStringLiteral("User"));
    form1->mnuToolBarUserView->trigger();
    QVERIFY(user->isHidden());
    form1->mnuToolBarUserView->trigger();
    QVERIFY(!user->isHidden());
    // Nothing of the bands' visibility is stored.
    QCOMPARE(ctx->ini.GetIniSectionNames(ctx->SysIniPath), QStringList());
}

// Nothing enables the user band's text and customize items: every path that
// changes the toolbar menu runs, and after each they are still as created.
void tst_ToolbarDisplay::userItemsNeverEnabled()
{
    WriteFile(dir.filePath(QStringLiteral("lang.qln")),
              "[MAIN]\r\nLANG=TestLang\r\n[Build]\r\nKEY=build\r\nCAPTION=Build\r\nCMD=true\r\nMODE=0\r\n");
    WriteFile(dir.filePath(QStringLiteral("p.qpj")), "[MAIN]\r\nLANGFILE=lang.qln\r\n");
    // The project names its language file without a path; ExeDir and the project's folder are the
    // same directory here, and lang.qln lies in it.
    ctx->ExeDir = dir.path();
    ctx->ProjectFile = dir.filePath(QStringLiteral("p.qpj"));
    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const QString current = QDir::currentPath();
    auto trigger = [](QAction *item) { return [item] { item->trigger(); }; };
    // Order matters: triggering a disabled action does nothing, and the customize entry is
    // disabled while the language band is hidden. The band is therefore shown again before
    // "customized", or no dialog would open and Customize would fail. The name of a step is the
    // message when a check after it fails.
    const QList<std::pair<const char *, std::function<void()>>> steps = {
        {"project opened", [this] { form1->Open_Project(); }},
        {"language band hidden", trigger(form1->mnuToolBarGengoView)},
        {"language band shown", trigger(form1->mnuToolBarGengoView)},
        {"language texts off", trigger(form1->mnuToolBarGengoViewStr)},
        {"language texts on", trigger(form1->mnuToolBarGengoViewStr)},
        {"user band hidden", trigger(form1->mnuToolBarUserView)},
        {"user band shown", trigger(form1->mnuToolBarUserView)},
        {"customized", [this] { Customize([](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); }); }},
        {"SDI", trigger(form1->mnuViewWS[2])},
        {"MDI", trigger(form1->mnuViewWS[1])},
    };
    for (const auto &[name, step] : steps) {
        step();
        QVERIFY2(!form1->mnuToolBarUserViewStr->isEnabled(), name);
        QVERIFY2(form1->mnuToolBarUserViewStr->isChecked(), name);
        QVERIFY2(!form1->mnuToolBarUserCustm->isEnabled(), name);
    }
    QVERIFY(form1->mnuToolBarGengoViewStr->isEnabled()); // the steps did run
    QDir::setCurrent(current);
}

void tst_ToolbarDisplay::customizedArrangementIsKeptPerLanguage()
{
    Customize([](QWidget *dialog) {
        auto *current = dialog->findChild<QListWidget *>(QStringLiteral("currentButtons"));
        QVERIFY(current);
        // From Build, Run, Clean, removing row 0 leaves Run, Clean; moving row 1 up then gives
        // Clean, Run. The removed button must turn up in the other list.
        current->setCurrentRow(0); // Build
        dialog->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
        current->setCurrentRow(1); // Clean
        dialog->findChild<QPushButton *>(QStringLiteral("upButton"))->click();
        auto *available = dialog->findChild<QListWidget *>(QStringLiteral("availableButtons"));
        QCOMPARE(available->count(), 1);
        QCOMPARE(available->item(0)->text(), QStringLiteral("Build!"));
        static_cast<QDialog *>(dialog)->accept();
    });
    const QStringList arranged = {QStringLiteral("Clean"), QStringLiteral("Run")};
    QCOMPARE(ToolbarArrangement::Current(form1->Toolbar1), arranged);
    QCOMPARE(QSettings(QStringLiteral("Pelmarux"), QStringLiteral("quandelory")).value(Lang).toStringList(),
             arranged);

    // A later run of the same language finds it; a texts switch restores it too.
    form1 = NewForm1();
    QCOMPARE(ToolbarArrangement::Current(form1->Toolbar1), arranged);
    // This changes the toolbar but not the stored list, so the texts switch has to bring back
    // Clean, Run from the settings.
    ToolbarArrangement::Apply(form1->Toolbar1, {QStringLiteral("Build")});
    form1->mnuToolBarGengoViewStr->trigger();
    QCOMPARE(ToolbarArrangement::Current(form1->Toolbar1), arranged);

    // Another language keeps its own (none stored: nothing changes).
    ctx->LangName = QStringLiteral("OtherLang");
    // Nothing is stored under this name, so the three buttons keep the order in which AddButtons
    // made them.
    form1 = NewForm1();
    QCOMPARE(ToolbarArrangement::Current(form1->Toolbar1),
             (QStringList{QStringLiteral("Build"), QStringLiteral("Run"), QStringLiteral("Clean")}));

    // Adding a button back puts it after the selected one.
    ctx->LangName = Lang;
    form1 = NewForm1();
    Customize([](QWidget *dialog) {
        // Row 0 here is Clean and the one available button is Build, so adding gives Clean, Build,
        // Run.
        dialog->findChild<QListWidget *>(QStringLiteral("currentButtons"))->setCurrentRow(0);
        dialog->findChild<QListWidget *>(QStringLiteral("availableButtons"))->setCurrentRow(0);
        dialog->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(ToolbarArrangement::Current(form1->Toolbar1),
             (QStringList{QStringLiteral("Clean"), QStringLiteral("Build"), QStringLiteral("Run")}));
}

void tst_ToolbarDisplay::cancelledCustomizeChangesNothing()
{
    Customize([](QWidget *dialog) {
        dialog->findChild<QListWidget *>(QStringLiteral("currentButtons"))->setCurrentRow(0);
        dialog->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
        // Rejecting drops the removal made in the dialog. init cleared the settings, so the list
        // found below can only have been stored by this cancelled run.
        static_cast<QDialog *>(dialog)->reject();
    });
    const QStringList all = {QStringLiteral("Build"), QStringLiteral("Run"), QStringLiteral("Clean")};
    QCOMPARE(ToolbarArrangement::Current(form1->Toolbar1), all);
    // Saved whether or not anything changed.
    QCOMPARE(QSettings(QStringLiteral("Pelmarux"), QStringLiteral("quandelory")).value(Lang).toStringList(),
             all);
}

void tst_ToolbarDisplay::customizeListsShowIconsAtToolbarSize()
{
    // An icon file larger than the toolbar's icons must not make its row taller.
    QToolBar toolbar;
    toolbar.setIconSize(QSize(16, 16));
    for (const int side : {16, 48}) {
        QPixmap picture(side, side);
        picture.fill(Qt::darkBlue);
        QAction *button = toolbar.addAction(QIcon(picture), QStringLiteral("b%1").arg(side));
        button->setProperty("Key", QStringLiteral("k%1").arg(side));
    }
    ToolbarCustomizeDialog dialog(&toolbar, nullptr);
    // Shown so that the list is laid out and its item rectangles have real heights to compare.
    dialog.show();
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("currentButtons"));
    QVERIFY(list);
    // Also ensures that item(0), with the 16 pixel picture, and item(1), with the 48 pixel one,
    // exist before they are measured.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->visualItemRect(list->item(1)).height(),
             list->visualItemRect(list->item(0)).height());
}

QTEST_MAIN(tst_ToolbarDisplay)
#include "tst_ToolbarDisplay.moc"
