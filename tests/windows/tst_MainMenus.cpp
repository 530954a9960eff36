/*
 * Compares the captions, enabled and checked flags and shortcuts of a newly built main form's
 * menus with fixed expectations. One form is built before the first test and deleted after the
 * last, and the tests just read from it, so none depends on another having run. menuBar walks the
 * entry lists of the menus, while initialStates looks entries up by object name and runs once for
 * each row of its data function.
 */
#include "app/AppContext.h"
#include "windows/Form1.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

// The main window's menus as a user first sees them, before any project is open.
class TestMainMenus : public QObject
{
    Q_OBJECT

    AppContext ctx;
    Form1 *form1 = nullptr;

    // A submenu's object name belongs to the QMenu, but its enabled flag is read from the QAction
    // that opens it, so menus are tried first and answered with their menuAction. A name that
    // matches neither gives null, which initialStates checks before using the result.
    QAction *action(const QString &name) const
    {
        if (auto *menu = form1->findChild<QMenu *>(name))
            return menu->menuAction();
        return form1->findChild<QAction *>(name);
    }

    // Captions of a menu's entries, "-" for a separator.
    static QStringList captions(QMenu *menu)
    {
        QStringList result;
        // Texts are taken unchanged, so an & mnemonic or trailing dots count in the comparison.
        for (QAction *entry : menu->actions())
            result.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
        return result;
    }

private Q_SLOTS:
    // The form is built on ctx, a member that outlives it because cleanupTestCase deletes the form
    // before the test object goes away.
    void initTestCase() { form1 = new Form1(ctx); }
    void cleanupTestCase() { delete form1; }

    void menuBar()
    {
        QCOMPARE(captions(form1->mnuFile),
                 QStringList({QStringLiteral("新規プロジェクト(&N)"), QStringLiteral("プロジェクトを開く(&O)..."),
                              QStringLiteral("-"), QStringLiteral("ファイルの追加(&A)"), QStringLiteral("-"),
                              QStringLiteral("中止"), QStringLiteral("終了(&X)")}));
        QCOMPARE(captions(form1->mnuView),
                 QStringList({QStringLiteral("MDI"), QStringLiteral("SDI"), QStringLiteral("-"),
                              QStringLiteral("ツール バー(&T)")}));
        QCOMPARE(captions(form1->mnuToolBarGengo),
                 QStringList({QStringLiteral("表示する"), QStringLiteral("文字列も表示する"), QStringLiteral("-"),
                              QStringLiteral("設定...")}));
        QCOMPARE(captions(form1->mnuToolBarUser),
                 QStringList({QStringLiteral("表示する"), QStringLiteral("文字列も表示する"), QStringLiteral("-"),
                              QStringLiteral("設定...")}));
        QCOMPARE(captions(form1->mnuSettings),
                 QStringList({QStringLiteral("環境設定"), QStringLiteral("プロジェクト設定")}));
        QCOMPARE(captions(form1->mnuWindow), QStringList({QStringLiteral("重ねて表示"), QStringLiteral("並べて表示")}));
        QCOMPARE(captions(form1->mnuHelp), QStringList({QStringLiteral("バージョン情報(&A)")}));
        QStringList bar;
        for (QAction *entry : form1->menuBar()->actions())
            bar.append(entry->text());
        // Order counts as well as text: a swapped, missing or additional entry makes the two lists
        // differ.
        QCOMPARE(bar, QStringList({QStringLiteral("ファイル(&F)"), QStringLiteral("表示"),
                                   QStringLiteral("設定(&O)"), QStringLiteral("ウィンドウ(&W)"),
                                   QStringLiteral("ヘルプ(&H)")}));
        QCOMPARE(captions(form1->mnuPopup),
                 QStringList({QStringLiteral("ファイルの追加"), QStringLiteral("ファイルの解放"),
                              QStringLiteral("エディターで開く")}));
        QCOMPARE(captions(form1->mnuPopupFileadd),
                 QStringList({QStringLiteral("新規作成"), QStringLiteral("既存のファイル")}));
    }

    void initialStates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("shortcut");
        auto row = [](const char *name, bool enabled, bool checked, const char *shortcut = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << enabled << checked
                                << QString::fromLatin1(shortcut);
        };
        row("mnuFileNewproject", true, false, "Ctrl+N");
        row("mnuFileOpenproject", true, false, "Ctrl+O");
        row("mnuFileAdd", false, false);
        row("mnuExit", true, false);
        row("mnuViewWS1", true, false);
        row("mnuViewWS2", true, false);
        // A submenu's flag is separate from those of its entries: the three rows after this one
        // expect enabled entries under a disabled parent.
        row("mnuToolBarGengo", false, false);
        row("mnuToolBarGengoView", true, true);
        row("mnuToolBarGengoViewStr", true, true);
        row("mnuToolBarGengoCustom", true, false);
        row("mnuToolBarUser", true, false);
        row("mnuToolBarUserView", true, true);
        // Enabled and checked are independent columns because an entry can show its check mark
        // while it cannot be chosen, as here.
        row("mnuToolBarUserViewStr", false, true);
        row("mnuToolBarUserCustm", false, false);
        row("mnuCustom", true, false);
        row("mnuCustPrj", false, false);
        row("mnuVer", true, false);
    }

    void initialStates()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        QFETCH(QString, shortcut);
        QAction *entry = action(name);
        QVERIFY2(entry, qPrintable(name));
        QCOMPARE(entry->isEnabled(), enabled);
        QCOMPARE(entry->isChecked(), checked);
        // toString() gives the portable form by default, so Ctrl+N matches whatever names the
        // platform or a translation uses for the keys.
        QCOMPARE(entry->shortcut().toString(), shortcut);
    }
};

QTEST_MAIN(TestMainMenus)
#include "tst_MainMenus.moc"
