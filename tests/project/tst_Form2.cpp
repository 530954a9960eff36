#include "app/AppContext.h"
#include "platform/DesktopServices.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "windows/EditorWindows.h"
#include "windows/Form1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>


class tst_Form2 : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    RecordingDesktopServices desktop;
    RecordingEditorWindows windows;
    AppContext ctx;
    Form1 *form1 = nullptr;
    Form2 *form2 = nullptr;

    QString Path(const QString &name) const { return dir.filePath(name); }

    void Select(const QString &key)
    {
        QTreeWidgetItem *node = form2->Node(key);
        QVERIFY(node);
        form2->TreeView1->setCurrentItem(node);
    }

    void DoubleClick(const QString &key)
    {
        form2->TreeView1->expandAll(); // a double-click on a group folds it
        Select(key);
        QTreeWidgetItem *node = form2->Node(key);
        const QPoint at = form2->TreeView1->visualItemRect(node).center();
        QWidget *viewport = form2->TreeView1->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &doubleClick);
    }

    void ReleaseRightButton()
    {
        QWidget *viewport = form2->TreeView1->viewport();
        QTest::mouseRelease(viewport, Qt::RightButton, {}, viewport->rect().center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile lang(Path(QStringLiteral("c.qln")));
        QVERIFY(lang.open(QIODevice::WriteOnly));
        lang.write("[MAIN]\nSOURCE=c,h\n");
        lang.close();
        ctx.SetServices(&boxes);
        ctx.desktop = &desktop;
        ctx.LangFile = lang.fileName();
        ctx.SysIniPath = Path(QStringLiteral("quandelory.ini"));
        form1 = new Form1(ctx);
        form1->editorWindows = &windows;
        form2 = new Form2(ctx, form1);
        form1->form2 = form2;
        form2->show();
        QVERIFY(QTest::qWaitForWindowExposed(form2));
        for (const char *name : {"main.c", "notes.txt", "util.h", "plan.txt"})
            form1->Add_File_List(Path(QString::fromLatin1(name)), 0);
    }

    void cleanupTestCase() { delete form1; }

    void groupsAndImageNumbering()
    {
        QTreeWidget *tree = form2->TreeView1;
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("ソースファイル"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("その他のファイル"));
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        // Images 1 and 2 are the groups' "open" and "close"; files follow in the order added.
        QCOMPARE(form2->Node(QStringLiteral("_cmain.c"))->data(0, Form2::ImageRole).toInt(), 3);
        QCOMPARE(form2->Node(QStringLiteral("_onotes.txt"))->data(0, Form2::ImageRole).toInt(), 4);
        QCOMPARE(form2->Node(QStringLiteral("_cutil.h"))->data(0, Form2::ImageRole).toInt(), 5);
        QCOMPARE(form2->Node(QStringLiteral("_cutil.h"))->parent(), form2->Node(QStringLiteral("_c")));

        tree->collapseItem(tree->topLevelItem(1));
        QCOMPARE(tree->topLevelItem(1)->icon(0).cacheKey(), form2->ImageList1.at(1).cacheKey());
        tree->expandItem(tree->topLevelItem(1));
        QCOMPARE(tree->topLevelItem(1)->icon(0).cacheKey(), form2->ImageList1.at(0).cacheKey());
    }

    void imagesAreNeverReused()
    {
        const int images = form2->ImageList1.size();
        delete form2->Node(QStringLiteral("_oplan.txt")); // as releasing a file does
        form1->Add_File_List(Path(QStringLiteral("extra.c")), 0);
        QCOMPARE(form2->Node(QStringLiteral("_cextra.c"))->data(0, Form2::ImageRole).toInt(), images + 1);
    }

    void popupOnlyForSelectedFile()
    {
        Select(QStringLiteral("_c"));
        ReleaseRightButton();
        QVERIFY(!form1->mnuPopup->isVisible());

        form2->TreeView1->setCurrentItem(nullptr);
        ReleaseRightButton();
        QVERIFY(!form1->mnuPopup->isVisible());

        Select(QStringLiteral("_onotes.txt"));
        ReleaseRightButton();
        QTRY_VERIFY(form1->mnuPopup->isVisible());
        form1->mnuPopup->hide();
    }

    void fileViewOutcomes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("fromPopup"); // "エディターで開く" instead of a double-click
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("calls");
        const QStringList none;
        QTest::newRow("group") << "_o" << false << false << none << none;
        QTest::newRow("other, no window") << "_onotes.txt" << false << false << QStringList{"notes.txt"} << none;
        QTest::newRow("other, live window") << "_onotes.txt" << true << false << none << QStringList{"raise 7"};
        QTest::newRow("other, live window, popup") << "_onotes.txt" << true << true << none << QStringList{"raise 7"};
        QTest::newRow("source, live window") << "_cmain.c" << true << false << none << QStringList{"restore 7"};
        QTest::newRow("source, live window, popup") << "_cmain.c" << true << true << none << QStringList{"restore 7"};
    }

    void fileViewOutcomes()
    {
        QFETCH(QString, key);
        QFETCH(bool, live);
        QFETCH(bool, fromPopup);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, calls);
        desktop.opened.clear();
        windows.calls.clear();
        windows.live = {7};
        for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
            for (const auto &slot : *files)
                slot.entry->hWnd = live ? 7 : 0;

        if (fromPopup) {
            Select(key);
            form1->mnuPopupOpeneditor->trigger();
        } else {
            DoubleClick(key);
        }
        QStringList openedNames;
        for (const QString &path : desktop.opened)
            openedNames.append(QFileInfo(path).fileName());
        QCOMPARE(openedNames, opened);
        QCOMPARE(windows.calls, calls);
        QVERIFY(!ctx.EditorOnly);
    }
};

QTEST_MAIN(tst_Form2)
#include "tst_Form2.moc"
