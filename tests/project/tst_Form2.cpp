/*
 * Drives the project tree of Form2 with real mouse and key events and checks where each one leads.
 * Files are added through Form1, which sorts them into a source group and a group for the rest.
 * Opening a node can end in three places: a recorder for the desktop's programs, a recorder for
 * editor windows, or a small shell script that stands in for the external editor and writes down
 * its arguments. Both windows and the context live for the whole run, so tests reset the state
 * they depend on.
 */
#include "app/AppContext.h"
#include "lang/MessageLog.h"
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
    // Built from ctx, so it must stay declared after it.
    MessageLog log{ctx};
    Form1 *form1 = nullptr;
    Form2 *form2 = nullptr;

    QString Path(const QString &name) const { return dir.filePath(name); }

    // Keys are "_c" plus the file name for sources and "_o" plus the name for other files. The
    // bare "_c" and "_o" are the two groups.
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
        // Item rectangles are in viewport coordinates, so the events go to the viewport and not to
        // the tree.
        const QPoint at = form2->TreeView1->visualItemRect(node).center();
        QWidget *viewport = form2->TreeView1->viewport();
        // The item view compares the double-clicked item with the one pressed before, so a plain
        // click has to come first.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &doubleClick);
    }

    // A right-click (press and release) on the node of key, or below the nodes.
    void RightClick(const QString &key)
    {
        QWidget *viewport = form2->TreeView1->viewport();
        // The point for an empty key is 5 pixels above the lower edge, which is blank only while
        // the nodes don't fill the view. The checks below make sure that the click lands where the
        // row says.
        const QPoint at = key.isEmpty() ? QPoint(10, viewport->height() - 5)
                                        : form2->TreeView1->visualItemRect(form2->Node(key)).center();
        QVERIFY(key.isEmpty() || form2->TreeView1->itemAt(at) == form2->Node(key));
        QVERIFY(!key.isEmpty() || !form2->TreeView1->itemAt(at));
        QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    }

    // The arguments the recording editor was started with, one per line.
    QStringList EditorArguments() const
    {
        // The file appears only once the script has run. Until then the list is empty, which also
        // serves as the "not started" result.
        QFile file(Path(QStringLiteral("edited.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QFile lang(Path(QStringLiteral("c.qln")));
        QVERIFY(lang.open(QIODevice::WriteOnly));
        // This puts main.c and util.h into the source group and the .txt files into the other one.
        lang.write("[MAIN]\nSOURCE=c,h\n");
        lang.close();
        QFile editor(Path(QStringLiteral("editor.sh")));
        QVERIFY(editor.open(QIODevice::WriteOnly));
        // The script appends, so a second start would show up as extra lines. It writes beside
        // itself, which is the folder Path() uses.
        editor.write("#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >>\"$(dirname \"$0\")/edited.txt\"\n");
        editor.close();
        editor.setPermissions(editor.permissions() | QFileDevice::ExeOwner);
        ctx.EditorPath = editor.fileName();
        ctx.ProjectDir = dir.path();
        ctx.ProjectFile = Path(QStringLiteral("p.qpj"));
        ctx.messageLog = &log;
        ctx.SetServices(&boxes);
        ctx.desktop = &desktop;
        ctx.LangFile = lang.fileName();
        ctx.SysIniPath = Path(QStringLiteral("quandelory.ini"));
        form1 = new Form1(ctx);
        form1->editorWindows = &windows;
        form2 = new Form2(ctx, form1);
        // Adding a file also creates its node in the tree, so the two windows are linked before
        // the first Add_File_List.
        form1->form2 = form2;
        form2->show();
        // Clicks are aimed at positions on screen, so the window has to be laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(form2));
        for (const char *name : {"main.c", "notes.txt", "util.h", "plan.txt"})
            form1->Add_File_List(Path(QString::fromLatin1(name)), 0);
    }

    // Runs while ctx, log and the recorders still exist; as members they are destroyed only after
    // the last test.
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
        // Numbering runs across both groups: notes.txt takes 4 between the sources main.c with 3
        // and util.h with 5.
        QCOMPARE(form2->Node(QStringLiteral("_onotes.txt"))->data(0, Form2::ImageRole).toInt(), 4);
        QCOMPARE(form2->Node(QStringLiteral("_cutil.h"))->data(0, Form2::ImageRole).toInt(), 5);
        QCOMPARE(form2->Node(QStringLiteral("_cutil.h"))->parent(), form2->Node(QStringLiteral("_c")));

        tree->collapseItem(tree->topLevelItem(1));
        // Image numbers start at 1 but the list at 0, so image 2, "close", is at(1). QIcon has no
        // equality operator; copies of one icon share their cacheKey.
        QCOMPARE(tree->topLevelItem(1)->icon(0).cacheKey(), form2->ImageList1.at(1).cacheKey());
        tree->expandItem(tree->topLevelItem(1));
        QCOMPARE(tree->topLevelItem(1)->icon(0).cacheKey(), form2->ImageList1.at(0).cacheKey());
    }

    void imagesAreNeverReused()
    {
        // Two group images and four files make 6. Removing plan.txt, which had image 6, doesn't
        // free its number, so extra.c gets 7.
        const int images = form2->ImageList1.size();
        delete form2->Node(QStringLiteral("_oplan.txt")); // as releasing a file does
        form1->Add_File_List(Path(QStringLiteral("extra.c")), 0);
        QCOMPARE(form2->Node(QStringLiteral("_cextra.c"))->data(0, Form2::ImageRole).toInt(), images + 1);
    }

    void popupOnlyForSelectedFile_data()
    {
        QTest::addColumn<QString>("selected"); // before the click; empty: none
        QTest::addColumn<QString>("clicked");  // empty: below the nodes; a key instead of a right-click
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<bool>("popup");
        const QString notes = QStringLiteral("_onotes.txt");
        const QString main = QStringLiteral("_cmain.c");
        QTest::newRow("file clicked") << main << notes << notes << true;
        QTest::newRow("group clicked") << notes << "_c" << "_c" << false;
        // A click on the blank area keeps the selection, so the menu still applies to notes.txt.
        QTest::newRow("below the nodes, file selected") << notes << QString() << notes << true;
        QTest::newRow("below the nodes, nothing selected") << QString() << QString() << QString() << false;
        QTest::newRow("Menu key on a file") << main << "Menu" << main << true;
        QTest::newRow("Shift+F10 on a file") << notes << "Shift+F10" << notes << true;
        QTest::newRow("Menu key on a group") << "_o" << "Menu" << "_o" << false;
    }

    void popupOnlyForSelectedFile()
    {
        QFETCH(QString, selected);
        QFETCH(QString, clicked);
        QFETCH(QString, selectedAfter);
        QFETCH(bool, popup);
        form2->TreeView1->expandAll();
        form2->TreeView1->clearSelection();
        // clearSelection() alone would keep the current item, which is what the test reads
        // afterwards.
        form2->TreeView1->setCurrentItem(nullptr);
        if (!selected.isEmpty())
            Select(selected);

        if (clicked == u"Menu")
            QTest::keyClick(form2->TreeView1, Qt::Key_Menu);
        else if (clicked == u"Shift+F10")
            QTest::keyClick(form2->TreeView1, Qt::Key_F10, Qt::ShiftModifier);
        else
            RightClick(clicked);
        const QTreeWidgetItem *current = form2->TreeView1->currentItem();
        QCOMPARE(current ? current->data(0, Form2::KeyRole).toString() : QString(), selectedAfter);
        if (popup)
            QTRY_VERIFY(form1->mnuPopup->isVisible());
        else
            QVERIFY(!form1->mnuPopup->isVisible());
        if (popup && (clicked == u"Menu" || clicked == u"Shift+F10")) {
            // Beside the node, wherever the pointer is.
            const QRect node = form2->TreeView1->visualItemRect(form2->TreeView1->currentItem());
            // A key press has no position of its own, so the menu opens at the node's lower left
            // corner.
            QCOMPARE(form1->mnuPopup->pos(), form2->TreeView1->viewport()->mapToGlobal(node.bottomLeft()));
        }
        // A menu left open would make the next row's visibility check pass or fail wrongly.
        form1->mnuPopup->hide();
    }

    // A live window wins whichever way the file is opened: sources are restored, other files
    // raised. Without one, sources go to the editor, while other files go to the desktop's program
    // unless the popup entry asks for the editor. A group opens nothing.
    void fileViewOutcomes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("way"); // a double-click, "エディターで開く" or Enter
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("edited"); // files the editor was started on
        const QStringList none;
        const QStringList notes{"notes.txt"};
        const QStringList main{"main.c"};
        const QString click = QStringLiteral("double-click");
        const QString popup = QStringLiteral("popup");
        const QString enter = QStringLiteral("Enter");
        QTest::newRow("group") << "_o" << false << click << none << none << none;
        QTest::newRow("group, Enter") << "_o" << false << enter << none << none << none;
        QTest::newRow("other, no window") << "_onotes.txt" << false << click << notes << none << none;
        QTest::newRow("other, no window, Enter") << "_onotes.txt" << false << enter << notes << none << none;
        QTest::newRow("other, no window, popup") << "_onotes.txt" << false << popup << none << none << notes;
        QTest::newRow("other, live window") << "_onotes.txt" << true << click << none << QStringList{"raise 7"} << none;
        QTest::newRow("other, live window, popup") << "_onotes.txt" << true << popup << none << QStringList{"raise 7"} << none;
        QTest::newRow("source, no window") << "_cmain.c" << false << click << none << none << main;
        QTest::newRow("source, no window, Enter") << "_cmain.c" << false << enter << none << none << main;
        QTest::newRow("source, no window, popup") << "_cmain.c" << false << popup << none << none << main;
        QTest::newRow("source, live window") << "_cmain.c" << true << click << none << QStringList{"restore 7"} << none;
        QTest::newRow("source, live window, Enter") << "_cmain.c" << true << enter << none << QStringList{"restore 7"} << none;
        QTest::newRow("source, live window, popup") << "_cmain.c" << true << popup << none << QStringList{"restore 7"} << none;
    }

    void fileViewOutcomes()
    {
        QFETCH(QString, key);
        QFETCH(bool, live);
        QFETCH(QString, way);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, edited);
        QFile::remove(Path(QStringLiteral("edited.txt")));
        desktop.opened.clear();
        windows.calls.clear();
        // Handle 7 is the one live window. An entry with hWnd 0 has none.
        windows.live = {7};
        // Both lists are set in full, so no handle from an earlier row remains.
        for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
            for (const auto &slot : *files)
                slot.entry->hWnd = live ? 7 : 0;

        if (way == u"popup") {
            Select(key);
            // The action is triggered directly and works on the selected node; the menu itself
            // needn't be open.
            form1->mnuPopupOpeneditor->trigger();
        } else if (way == u"Enter") {
            Select(key);
            QTest::keyClick(form2->TreeView1, Qt::Key_Return);
        } else {
            DoubleClick(key);
        }
        QStringList openedNames;
        // Only names are compared, as the temporary folder differs from run to run.
        for (const QString &path : desktop.opened)
            openedNames.append(QFileInfo(path).fileName());
        QCOMPARE(openedNames, opened);
        QCOMPARE(windows.calls, calls);
        QVERIFY(!ctx.EditorOnly);
        // The editor gets the whole path as one argument.
        QStringList editedPaths;
        for (const QString &name : edited)
            editedPaths.append(Path(name));
        // The editor is a separate process, so its output is waited for; when none is expected,
        // the check is made at once.
        if (editedPaths.isEmpty())
            QVERIFY(EditorArguments().isEmpty());
        else
            QTRY_COMPARE(EditorArguments(), editedPaths);
    }

    void otherFileWithoutProgramSaysSo()
    {
        // The last row of fileViewOutcomes leaves 7 here, and a live window would be raised
        // without asking the desktop.
        ctx.OtherFiles.Item(QStringLiteral("_onotes.txt"))->hWnd = 0;
        desktop.noProgram = true;
        DoubleClick(QStringLiteral("_onotes.txt"));
        desktop.noProgram = false;
        // The log names the file, and the next check wants it to point to the popup entry that
        // opens it in the editor instead.
        QVERIFY(log.Text().contains(QStringLiteral("notes.txt を開くプログラムがありません")));
        QVERIFY(log.Text().contains(QStringLiteral("「エディターで開く」")));
    }
};

QTEST_MAIN(tst_Form2)
#include "tst_Form2.moc"
