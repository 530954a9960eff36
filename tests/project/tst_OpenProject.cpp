/*
 * Opens one small project in a real Form1 window and compares the results with it: title, menus,
 * toolbar, file tree, log text and the project file on disk. initTestCase writes the folder tree,
 * fills ctx and opens the project once; the test slots then run in the order they are declared and
 * share form1, ctx, log and boxes. That order carries data: openingWritesNothing needs the file
 * still untouched, addingFileWaitsForOpenInProgress adds notes.txt, and saveWritesTheListsBack
 * expects that file in the saved list.
 */
#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "windows/CoolBar.h"
#include "windows/Form1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include "TestFiles.h"

#include <QtTest>

namespace {

void CopyIcon(const QString &name, const QString &to)
{
    // QFile::copy does not create folders, so the target's folder has to be there first.
    QDir().mkpath(QFileInfo(to).path());
    QVERIFY(QFile::copy(QStringLiteral(QUANDELORY_SOURCE_DIR "/data/icons/") + name, to));
}

bool HasVisiblePixels(const QIcon &icon)
{
    // The conversion gives each pixel an alpha byte whatever format the pixmap had. An icon
    // without a picture gives an empty image; the loops then do not run and it counts as
    // invisible.
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

QStringList Children(QTreeWidgetItem *group)
{
    // Name and image number go into one text, such as "hello.c:3", so a single comparison covers
    // order, label and image.
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i)
        texts.append(QStringLiteral("%1:%2").arg(group->child(i)->text(0)).arg(group->child(i)->data(0, Form2::ImageRole).toInt()));
    return texts;
}

} // namespace

// The demo-like project: a language file with a picture icon, a button whose
// icon comes from its program, one without any icon, one whose icon file is
// missing and one with a repeated key.
class tst_OpenProject : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString root;
    // Declared before ctx and log, so it is destroyed after them; ctx is given its address.
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    MessageLog log{ctx};
    Form1 *form1 = nullptr;
    // Logging on, to a file outside the project, while opening brings notes.
    const QByteArray ProjectText = "[MAIN]\nPROJECT-NAME=hello\nLANGFILE=c.qln\nLOG=True\nLOGFILE=../../opened.log\n"
                                   "[SOURCE]\nN=3\n1=./hello.c\n2=./greet.h\n3=./Makefile\n"
                                   "[OTHER]\nN=2\n1=./README.txt\n2=./hello.c\n";

private Q_SLOTS:
    void initTestCase()
    {
        // The canonical path is used because QDir::currentPath() reports a path with symbolic
        // links resolved, and languageTakenOn compares the two.
        root = QDir(dir.path()).canonicalPath();
        CopyIcon(QStringLiteral("c.png"), root + "/exe/icons/c.png");
        CopyIcon(QStringLiteral("build.png"), root + "/exe/icons/build.png");
        WriteFile(root + "/exe/tools/cc", "#!/bin/sh\n");
        QFile::setPermissions(root + "/exe/tools/cc", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // [Again] repeats the key of [Build] in other letter case, so it is noticed only when keys
        // are compared without regard to case. [Compile] names no ICON but an executable that
        // exists, [Run] one that does not.
        WriteFile(root + "/exe/c.qln",
                  "[MAIN]\nLANG=C\nSOURCE=c,h\nICON=icons/c.png\n"
                  "[Build]\nKEY=build\nTEXT=make でビルド\nCAPTION=ビルド\nICON=icons/build.png\nCMD=make\n"
                  "[Compile]\nTEXT=コンパイル\nCMD=$pA/tools/cc $c0\nMODE=1\n"
                  "[Run]\nCMD=quandelory-no-such-tool $c1\n"
                  "[Lint]\nICON=icons/gone.png\nCMD=make lint\n"
                  "[Again]\nKEY=BUILD\nCMD=make again\n");
        WriteFile(root + "/space/prj/prj.qpj", ProjectText);

        // ctx is filled in before Form1 is made and before Open_Project2, which takes no argument
        // and has to find the project through ctx.
        ctx.SetServices(&boxes);
        ctx.messageLog = &log;
        ctx.ExeDir = root + "/exe";
        ctx.SysIniPath = root + "/exe/quandelory.ini";
        ctx.ProjectFile = root + "/space/prj/prj.qpj";
        form1 = new Form1(ctx);
        form1->form2 = new Form2(ctx, form1);
        form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1));
        form1->Open_Project2();
    }

    // form1 was made with a reference to ctx, so it is deleted here, while the members of this
    // object still exist.
    void cleanupTestCase() { delete form1; }

    void languageTakenOn()
    {
        // "hello" is PROJECT-NAME from the project and "C" is LANG from c.qln, so the title shows
        // that both files were read.
        QCOMPARE(form1->windowTitle(), QStringLiteral("hello [C] - quandelory Ver 0.12"));
        QCOMPARE(QDir::currentPath(), root + "/space/prj");
        QVERIFY(form1->mnuCustPrj->isEnabled());
        QVERIFY(form1->mnuFileAdd->menuAction()->isEnabled());
        QVERIFY(form1->mnuToolBarGengo->menuAction()->isEnabled());
        QVERIFY(!form1->mnuFileNewproject->isEnabled());
        QVERIFY(!form1->mnuFileOpenproject->isEnabled());
        QCOMPARE(form1->windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(root + "/exe/icons/c.png").convertToFormat(QImage::Format_ARGB32));
    }

    void openingWritesNothing()
    {
        QVERIFY(ctx.LogEnabled);
        // LOGFILE is relative to the project folder: ../../opened.log seen from root/space/prj is
        // root/opened.log.
        QCOMPARE(ctx.LogFileName, root + "/opened.log");
        QVERIFY(!log.Text().isEmpty()); // the notes of the next tests were shown
        QVERIFY(!QFileInfo::exists(ctx.LogFileName));
        QFile project(ctx.ProjectFile);
        QVERIFY(project.open(QIODevice::ReadOnly));
        QCOMPARE(project.readAll(), ProjectText);
    }

    void toolbarBuiltFromSections()
    {
        const QList<QAction *> buttons = form1->Toolbar1->actions();
        QStringList keys;
        for (QAction *button : buttons)
            keys.append(button->property("Key").toString());
        // A section without KEY uses its own name as the key. [MAIN] makes no button, and neither
        // does [Again], whose key is taken.
        QCOMPARE(keys, (QStringList{"build", "Compile", "Run", "Lint"}));

        QAction *build = buttons.at(0);
        // The button's text and Tag come from CAPTION, its Description and tooltip from TEXT.
        QCOMPARE(build->text(), QStringLiteral("ビルド"));
        QCOMPARE(build->property("Tag").toString(), QStringLiteral("ビルド"));
        QCOMPARE(build->property("Description").toString(), QStringLiteral("make でビルド"));
        QCOMPARE(build->toolTip(), QStringLiteral("make でビルド"));
        QCOMPARE(ctx.ToolBarCmds.Count(), 4);
        // Found in other letter case, and still "make" rather than "make again": the first section
        // with a key keeps it.
        QCOMPARE(ctx.ToolBarCmds.Item(QStringLiteral("BUILD"))->Cmd, QStringLiteral("make"));
        QCOMPARE(ctx.ToolBarCmds.Item(QStringLiteral("Compile"))->Mode, qint16(1));

        QVERIFY(HasVisiblePixels(build->icon()));          // the picture file
        QVERIFY(HasVisiblePixels(buttons.at(1)->icon()));  // the program's icon
        QVERIFY(!HasVisiblePixels(buttons.at(2)->icon())); // nothing found: blank
        QVERIFY(!HasVisiblePixels(buttons.at(3)->icon()));
        QVERIFY(form1->Toolbar1->sizeHint().height() > 0);
        // The band takes its minimum height from the filled toolbar; a lower one could cut the
        // buttons off.
        QCOMPARE(form1->CoolBar1->Band(QStringLiteral("Gengo"))->MinHeight(), form1->Toolbar1->sizeHint().height());
        QVERIFY(log.Text().contains(QStringLiteral("[Again]: KEY「BUILD」が他のボタンと重複")));
        // A missing ICON is named, on one line; a command's program is only a guess.
        const QStringList iconLines = log.Text().split(QRegularExpression(QStringLiteral("[\r\n]+"))).filter(QStringLiteral("アイコン"));
        QCOMPARE(iconLines.size(), 1);
        QVERIFY2(iconLines.first().contains(QStringLiteral("[Lint]: アイコン icons/gone.png が見つからない")),
                 qPrintable(iconLines.first()));
    }

    void filesListedInTheTree()
    {
        QCOMPARE(ctx.SourceCount, qint16(3));
        QCOMPARE(ctx.OtherCount, qint16(1));
        Form2 *form2 = form1->form2;
        // Image numbers run on across both groups in load order, 3 to 5 here and 6 for README.txt.
        // Makefile counts as source although its name has no extension.
        QCOMPARE(Children(form2->Node(QStringLiteral("_c"))), (QStringList{"hello.c:3", "greet.h:4", "Makefile:5"}));
        QCOMPARE(Children(form2->Node(QStringLiteral("_o"))), QStringList{"README.txt:6"});
        QCOMPARE(form2->ImageList1.size(), 6);
        QVERIFY(form2->Node(QStringLiteral("_cgreet.h")));
        // hello.c was listed a second time under OTHER: skipped, and said so.
        QVERIFY(log.Text().contains(QStringLiteral("既にプロジェクトに登録されています")));
    }

    void addingFileWaitsForOpenInProgress()
    {
        // The timer can fire only while events are processed, so OpenBusy is back at 0 after the
        // call only if Add_File_List let the event loop run while it waited.
        ctx.OpenBusy = 1;
        QTimer::singleShot(0, this, [this] { ctx.OpenBusy = 0; });
        form1->Add_File_List(root + "/space/prj/notes.txt", 0);
        QCOMPARE(ctx.OpenBusy, qint16(0));
        QCOMPARE(Children(form1->form2->Node(QStringLiteral("_o"))), (QStringList{"README.txt:6", "notes.txt:7"}));
        QCOMPARE(ctx.OtherCount, qint16(2));
    }

    void addingListedFileIsRefused()
    {
        const int shown = boxes.shown.size();
        form1->Add_File_List(root + "/space/prj/greet.h", 1);
        QCOMPARE(boxes.shown.size(), shown + 1);
        QVERIFY(boxes.shown.last().text.contains(QStringLiteral("既にプロジェクトに登録されています")));
        QCOMPARE(ctx.SourceCount, qint16(3));
        QCOMPARE(form1->form2->Node(QStringLiteral("_c"))->childCount(), 3);
    }

    void saveWritesTheListsBack()
    {
        form1->Save_Project();
        QFile file(ctx.ProjectFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The save also turns the LF line ends into CR LF. The second listing of hello.c is gone
        // from OTHER, and notes.txt has taken number 2.
        QCOMPARE(file.readAll(),
                 QByteArray("[MAIN]\r\nPROJECT-NAME=hello\r\nLANGFILE=c.qln\r\nLOG=True\r\nLOGFILE=../../opened.log\r\n"
                            "[SOURCE]\r\nN=3\r\n1=./hello.c\r\n2=./greet.h\r\n3=./Makefile\r\n"
                            "[OTHER]\r\nN=2\r\n1=./README.txt\r\n2=./notes.txt\r\n"));
    }
};

// QTEST_MAIN rather than the GUI-less form, since the widgets need an application object with a
// display.
QTEST_MAIN(tst_OpenProject)
#include "tst_OpenProject.moc"
