/*
 * Tests how a project file is made from a template, first by calling CreateProjectFile directly
 * and then by driving the Form5 dialog that leads to it. Before each test and each data row, init
 * builds a fresh fixture and an empty temporary folder, so rows never see each other's files. The
 * direct tests read the result back through the ini layer and list folders to prove that nothing
 * else was written. The dialog tests type and click as a user would, with scripted folder picks,
 * and then check the context's ProjectFile and the disk.
 */
#include "DialogTestSupport.h"
#include "project/Form5.h"
#include "project/NewProject.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// PROJECT-NAME has to be replaced in the new project, while FLAGS lies in a section that creation
// does not set and so shows whether the template was carried over.
const QByteArray Template = "[MAIN]\r\nPROJECT-NAME=template\r\n[BUILD]\r\nFLAGS=-O2\r\n";
}

class TestNewProject : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void createsProjectFromTemplate_data();
    void createsProjectFromTemplate();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void locationFollowsName();
    void browseSetsLocation_data();
    void browseSetsLocation();
    void createComposesProjectPath_data();
    void createComposesProjectPath();
    void createNeedsLocationAndName();
    void createFailureKeepsDialogOpen();
    void cancelLeavesProjectFileEmpty();

private:
    QString Main(const QString &key, const QString &file) const
    {
        return f->ctx->ini.GetIniString(QStringLiteral("MAIN"), key, QStringLiteral("<none>"), file);
    }
    // Entries of folder, hidden ones included: no draft may stay behind.
    static QStringList Entries(const QString &folder)
    {
        // Names that start with a dot are left out on Unix unless Hidden is given.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::unique_ptr<DialogFixture> f;
    std::unique_ptr<QTemporaryDir> work;
};

void TestNewProject::init()
{
    // The new fixture is built before the assignment destroys the previous one, so the two overlap
    // for a moment from the second test on.
    f = std::make_unique<DialogFixture>();
    work = std::make_unique<QTemporaryDir>();
    WriteFile(f->ExePath(QStringLiteral("default.dat")), Template);
    // The dialog tests never pick a language; the LANGFILE they expect in the project comes from
    // this value.
    f->ctx->LangFile = QStringLiteral("c.qln");
}

void TestNewProject::createsProjectFromTemplate_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("alreadyThere");
    QTest::newRow("new folders") << QStringLiteral("a/b/abc.qpj") << QStringLiteral("Hello") << false;
    QTest::newRow("blanks and non-ASCII") << QStringLiteral("作業 1/プロジェクト 名.qpj") << QStringLiteral("題名")
                                         << false;
    QTest::newRow("name of more than 8 characters") << QStringLiteral("longprojectname.qpj")
                                                    << QStringLiteral("t") << false;
    QTest::newRow("existing project replaced") << QStringLiteral("old.qpj") << QStringLiteral("New") << true;
    QTest::newRow("empty title") << QStringLiteral("x/x.qpj") << QString() << false;
}

void TestNewProject::createsProjectFromTemplate()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, title);
    QFETCH(bool, alreadyThere);
    const QString projectFile = work->filePath(relativePath);
    if (alreadyThere)
        WriteFile(projectFile, "[SOURCE]\r\nN=1\r\n1=.\\old.c\r\n");
    const QString failure = CreateProjectFile(f->ctx->ini, f->ExePath(QStringLiteral("default.dat")),
                                              projectFile, title, QStringLiteral("c.qln"));
    // An empty result means success; otherwise it is the error text, which is printed if the check
    // fails.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(Main(QStringLiteral("PROJECT-NAME"), projectFile), title.isEmpty() ? QStringLiteral("<none>") : title);
    QCOMPARE(Main(QStringLiteral("LANGFILE"), projectFile), QStringLiteral("c.qln"));
    QCOMPARE(f->ctx->ini.GetIniString(QStringLiteral("BUILD"), QStringLiteral("FLAGS"), QString(), projectFile),
             QStringLiteral("-O2"));
    QCOMPARE(f->ctx->ini.GetIniString(QStringLiteral("SOURCE"), QStringLiteral("N"), QStringLiteral("<none>"),
                                      projectFile),
             QStringLiteral("<none>"));
    // For old.qpj this folder is the temporary root itself, so this test must put nothing else
    // into work.
    QCOMPARE(Entries(QFileInfo(projectFile).absolutePath()), QStringList{QFileInfo(projectFile).fileName()});
    // Temporary files made by Qt can be read by their owner only, so a draft moved into place
    // would fail here unless its permissions were widened.
    QVERIFY(QFileInfo(projectFile).permissions() & QFile::ReadOther);
    QVERIFY(f->messages.shown.isEmpty());
}

void TestNewProject::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QString>("message");
    // <work> is a placeholder: Qt Test runs the data function before init, when the row's
    // temporary folder does not exist yet. The test puts the real path in.
    QTest::newRow("missing template") << QStringLiteral("missing.dat") << QStringLiteral("<work>/p/p.qpj")
                                      << QStringLiteral("プロジェクトのテンプレートを読み込めませんでした");
    QTest::newRow("location under a file") << QStringLiteral("default.dat")
                                           << QStringLiteral("<work>/file.txt/p/p.qpj")
                                           << QStringLiteral("保存先フォルダを作成できませんでした");
    QTest::newRow("folder where no file can be created")
        << QStringLiteral("default.dat") << UnwritableFolder() + QStringLiteral("/p.qpj")
        << QStringLiteral("プロジェクトファイルを作成できませんでした");
    QTest::newRow("project path is a folder") << QStringLiteral("default.dat") << QStringLiteral("<work>/dir.qpj")
                                              << QStringLiteral("プロジェクトファイルを作成できませんでした");
}

void TestNewProject::failureLeavesNothing()
{
    QFETCH(QString, templateName);
    QFETCH(QString, projectFile);
    QFETCH(QString, message);
    projectFile.replace(QStringLiteral("<work>"), work->path());
    // file.txt is a plain file, so no folder can be made below it, and dir.qpj is a folder sitting
    // where a project file should go. Both are made for every row, before the listing that serves
    // as the reference.
    WriteFile(work->filePath(QStringLiteral("file.txt")), "text");
    QDir().mkpath(work->filePath(QStringLiteral("dir.qpj")));
    const QStringList before = Entries(work->path());
    const QString failure = CreateProjectFile(f->ctx->ini, f->ExePath(templateName), projectFile,
                                              QStringLiteral("t"), QStringLiteral("c.qln"));
    // Only the start is compared, which leaves room for details after the fixed message.
    QVERIFY2(failure.startsWith(message), qPrintable(failure));
    // In the dir.qpj row the path exists as a folder and may stay; in the others nothing may exist
    // there.
    QVERIFY(QFileInfo(projectFile).isDir() || !QFileInfo::exists(projectFile));
    // A parent folder counts as a leftover too: with the missing template, p must not appear in
    // work.
    QCOMPARE(Entries(work->path()), before);
}

void TestNewProject::locationFollowsName()
{
    Form5 dialog(*f->ctx);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新規プロジェクトの作成"));
    QVERIFY(!dialog.Check1->isEnabled());
    // Keys arrive one by one, so the location is updated after each letter. With no folder given
    // yet, it is just the name.
    QTest::keyClicks(dialog.Text2, QStringLiteral("ab"));
    QCOMPARE(dialog.Text1->text(), QStringLiteral("ab"));
    dialog.Text1->setText(QStringLiteral("/home/u/src/"));
    // The whole name replaces what follows the last slash: Text2 is now "abc", so "/home/u/src/"
    // becomes "/home/u/src/abc" and not "/home/u/src/c".
    QTest::keyClicks(dialog.Text2, QStringLiteral("c"));
    QCOMPARE(dialog.Text1->text(), QStringLiteral("/home/u/src/abc"));
    QTest::keyClick(dialog.Text2, Qt::Key_Backspace);
    QCOMPARE(dialog.Text1->text(), QStringLiteral("/home/u/src/ab"));
    dialog.Text2->insert(QStringLiteral(" 名前"));
    QCOMPARE(dialog.Text1->text(), QStringLiteral("/home/u/src/ab 名前"));
}

void TestNewProject::browseSetsLocation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("location");
    // A picked folder gets a closing slash so that a name can follow it. The root already ends in
    // one and must not become "//", and an empty answer, meaning cancel, keeps the old text.
    QTest::newRow("folder") << QStringLiteral("/home/u/space") << QStringLiteral("/home/u/space/");
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("cancel") << QString() << QStringLiteral("/old/abc");
}

void TestNewProject::browseSetsLocation()
{
    QFETCH(QString, answer);
    QFETCH(QString, location);
    Form5 dialog(*f->ctx);
    dialog.Text1->setText(QStringLiteral("/old/abc"));
    f->picker.answers = {answer};
    dialog.Command1->click();
    QCOMPARE(dialog.Text1->text(), location);
    QCOMPARE(f->picker.calls.size(), 1);
    QCOMPARE(f->picker.calls.first().kind, ScriptedFilePicker::Call::Folder);
    QCOMPARE(f->picker.calls.first().title, QStringLiteral("保存先フォルダを指定して下さい"));
    // The picker starts from the full location text, name part included.
    QCOMPARE(f->picker.calls.first().initialFolder, QStringLiteral("/old/abc"));
    QCOMPARE(f->picker.calls.first().owner, &dialog);
}

void TestNewProject::createComposesProjectPath_data()
{
    QTest::addColumn<bool>("nameFirst");
    QTest::addColumn<QString>("expected");
    // The order decides the path. Picking first gives "<work>/", and typing makes it "<work>/abc",
    // hence abc/abc.qpj. Typing first gives "abc", which the pick then replaces with "<work>/", so
    // the file lands directly in the folder as abc.qpj.
    QTest::newRow("folder, then name") << false << QStringLiteral("abc/abc.qpj");
    QTest::newRow("name, then folder") << true << QStringLiteral("abc.qpj");
}

void TestNewProject::createComposesProjectPath()
{
    QFETCH(bool, nameFirst);
    QFETCH(QString, expected);
    f->picker.answers = {work->path()};
    Form5 dialog(*f->ctx);
    // Has to be set up before exec, which blocks until the dialog closes; the steps run while it
    // is open.
    WhenShown<Form5>([nameFirst](Form5 *d) {
        if (nameFirst) {
            QTest::keyClicks(d->Text2, QStringLiteral("abc"));
            d->Command1->click();
        } else {
            d->Command1->click();
            QTest::keyClicks(d->Text2, QStringLiteral("abc"));
        }
        d->Text3->setText(QStringLiteral("題名"));
        d->Command2->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    const QString projectFile = work->filePath(expected);
    QCOMPARE(f->ctx->ProjectFile, projectFile);
    QCOMPARE(f->ctx->ProjectDir, QFileInfo(projectFile).absolutePath());
    QCOMPARE(Main(QStringLiteral("PROJECT-NAME"), projectFile), QStringLiteral("題名"));
    QCOMPARE(Main(QStringLiteral("LANGFILE"), projectFile), QStringLiteral("c.qln"));
}

void TestNewProject::createNeedsLocationAndName()
{
    Form5 dialog(*f->ctx);
    WhenShown<Form5>([this](Form5 *d) {
        d->Command2->click();
        QVERIFY(d->isVisible());
        // Setting the name also fills the location, so the location is cleared afterwards to get a
        // name without a location.
        d->Text2->setText(QStringLiteral("abc"));
        d->Text1->clear();
        d->Command2->click();
        QVERIFY(d->isVisible());
        QVERIFY(f->messages.shown.isEmpty());
        d->Command3->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(f->ctx->ProjectFile.isEmpty());
}

void TestNewProject::createFailureKeepsDialogOpen()
{
    // Without its template the project cannot be created, although both fields are filled in
    // properly.
    QFile::remove(f->ExePath(QStringLiteral("default.dat")));
    Form5 dialog(*f->ctx);
    bool stayedOpen = false;
    WhenShown<Form5>([&](Form5 *d) {
        d->Text1->setText(work->filePath(QStringLiteral("p")));
        d->Text2->setText(QStringLiteral("p"));
        d->Command2->click();
        // Kept in a flag and checked after exec, so that the cancel click below is reached
        // whatever the outcome.
        stayedOpen = d->isVisible() && d->Command2->isEnabled() && d->Command3->isEnabled();
        d->Command3->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown.first().icon, MsgIcon::Error);
    QVERIFY(f->messages.shown.first().text.contains(QStringLiteral("default.dat")));
    QVERIFY(f->ctx->ProjectFile.isEmpty());
    // Not even the folder p may be left behind.
    QVERIFY(Entries(work->path()).isEmpty());
}

void TestNewProject::cancelLeavesProjectFileEmpty()
{
    Form5 dialog(*f->ctx);
    WhenShown<Form5>([this](Form5 *d) {
        d->Text1->setText(work->filePath(QStringLiteral("p")));
        d->Text2->setText(QStringLiteral("p"));
        // Escape rejects a QDialog. Both fields are filled, so only the cancelling keeps the
        // project from being made.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(f->ctx->ProjectFile.isEmpty());
    QVERIFY(Entries(work->path()).isEmpty());
}

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestNewProject)
#include "tst_NewProject.moc"
