/*
 * Drives QtFilePicker through real Qt file dialogs and checks both how it sets them up and what it
 * returns. Each dialog test first queues an action with WhenShown and then calls FileGet or
 * BrowseFolder, which blocks until that action accepts or rejects the dialog, so the two steps
 * cannot be swapped. The conversion of filter texts is tested apart, as a plain function that
 * needs no dialog. The paths lie in one temporary folder shared by all test functions, so what one
 * of them creates is still there for the next.
 */
#include "DialogTestSupport.h"
#include "platform/QtFilePicker.h"

#include <QFileDialog>
#include <QtTest>

class TestFilePicker : public QObject
{
    Q_OBJECT
private slots:
    void nameFilters_data();
    void nameFilters();
    void fileGetModes_data();
    void fileGetModes();
    void fileGetTakesNamesThatDoNotExist_data();
    void fileGetTakesNamesThatDoNotExist();
    void fileGetReturnsExistingFileOnSaveWithoutQuestion();
    void fileGetInitialNameLosesTrailingSeparator();
    void fileGetStartsInAFolderGiven();
    void cancelGivesEmptyText();
    void browseFolder();

private:
    QTemporaryDir dir;
    QtFilePicker picker;
};

// A filter text is a chain of description and pattern parts split by bars, with several patterns
// joined by semicolons. The expected Qt form drops patterns in parentheses from the end of the
// description and appends the real ones, separated by blanks. "*.*" turns into "*", because as a
// Qt wildcard "*.*" would miss names without a dot.
void TestFilePicker::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("patterns shown in the description")
        << QStringLiteral("プロジェクトファイル(*.qpj)|*.qpj") << QStringList{QStringLiteral("プロジェクトファイル (*.qpj)")};
    QTest::newRow("two pairs, several patterns")
        << QStringLiteral("ソースファイル(*.c;*.h)|*.c;*.h|すべてのファイル(*.*)|*.*")
        << QStringList{QStringLiteral("ソースファイル (*.c *.h)"), QStringLiteral("すべてのファイル (*)")};
    QTest::newRow("description without patterns")
        << QStringLiteral("Text|*.txt;*.md") << QStringList{QStringLiteral("Text (*.txt *.md)")};
    // Qt separates the patterns of a name filter by blanks, so "*. h" would fall apart into "*."
    // and "h" if it were passed on.
    QTest::newRow("pattern with a blank matches nothing and is left out")
        << QStringLiteral("ソースファイル(*.c;*. h)|*.c;*. h")
        << QStringList{QStringLiteral("ソースファイル (*.c)")};
    // The empty part between the two bars has to survive the split. If it were skipped, the second
    // description would be read as the patterns of the first.
    QTest::newRow("no extensions")
        << QStringLiteral("ソースファイル()||すべてのファイル(*.*)|*.*")
        << QStringList{QStringLiteral("ソースファイル ()"), QStringLiteral("すべてのファイル (*)")};
    // Dropping the parentheses here would leave no description at all, so "(*.log)" stays and the
    // patterns follow it.
    QTest::newRow("description that is only parentheses is kept")
        << QStringLiteral("(*.log)|*.log") << QStringList{QStringLiteral("(*.log) (*.log)")};
}

void TestFilePicker::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(ToQtNameFilters(filter), expected);
}

// OPEN in any letter case gives an open dialog and everything else a save dialog. "opened" shows
// that the whole word is compared, not its beginning.
void TestFilePicker::fileGetModes_data()
{
    QTest::addColumn<QString>("iomode");
    QTest::addColumn<int>("acceptMode");
    QTest::newRow("OPEN") << QStringLiteral("OPEN") << int(QFileDialog::AcceptOpen);
    QTest::newRow("open") << QStringLiteral("open") << int(QFileDialog::AcceptOpen);
    QTest::newRow("Open") << QStringLiteral("Open") << int(QFileDialog::AcceptOpen);
    QTest::newRow("write") << QStringLiteral("write") << int(QFileDialog::AcceptSave);
    QTest::newRow("empty") << QString() << int(QFileDialog::AcceptSave);
    QTest::newRow("other word") << QStringLiteral("opened") << int(QFileDialog::AcceptSave);
}

void TestFilePicker::fileGetModes()
{
    QFETCH(QString, iomode);
    QFETCH(int, acceptMode);
    QWidget owner;
    owner.show();
    // A failed check returns from this lambda only, not from the test function. WhenShown then
    // closes the dialog, so FileGet still returns.
    WhenShown<QFileDialog>([&](QFileDialog *dialog) {
        QCOMPARE(int(dialog->acceptMode()), acceptMode);
        // AnyFile is expected for opening too, since it lets the user name a file that does not
        // exist yet.
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        // The tests reach the dialog as a widget, which calls for Qt's own dialog and not the
        // platform's.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->parentWidget(), &owner);
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Log (*.log)")});
        dialog->reject();
    });
    QCOMPARE(picker.FileGet(QStringLiteral("Log|*.log"), iomode, QString(), &owner), QString());
}

// Both name and chosen are relative to the temporary folder. When opening, a missing folder stays
// part of the result, so "no such/x.qpj" comes back whole; when saving, "logs/a b/build.log"
// shrinks to "build.log" in the folder that exists.
void TestFilePicker::fileGetTakesNamesThatDoNotExist_data()
{
    QTest::addColumn<QString>("iomode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("open, new name") << QStringLiteral("OPEN") << QStringLiteral("新しい プロジェクト.qpj")
                                    << QStringLiteral("新しい プロジェクト.qpj");
    QTest::newRow("open, folder missing") << QStringLiteral("OPEN") << QStringLiteral("no such/x.qpj")
                                          << QStringLiteral("no such/x.qpj");
    QTest::newRow("save, new name") << QStringLiteral("write") << QStringLiteral("new.log")
                                    << QStringLiteral("new.log");
    // The save dialog shows the deepest folder that exists, with the file name.
    QTest::newRow("save, folders missing") << QStringLiteral("write") << QStringLiteral("logs/a b/build.log")
                                           << QStringLiteral("build.log");
}

// Accepting the initial name as the dialog shows it; never a name relative to
// the program's current folder.
void TestFilePicker::fileGetTakesNamesThatDoNotExist()
{
    QFETCH(QString, iomode);
    QFETCH(QString, name);
    QFETCH(QString, chosen);
    // QFileDialog declares accept() protected, while QDialog has it public. The call is virtual,
    // so the cast still runs the file dialog's own version.
    WhenShown<QFileDialog>([](QFileDialog *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    QCOMPARE(picker.FileGet(QStringLiteral("Any|*.*"), iomode, dir.filePath(name), nullptr),
             dir.filePath(chosen));
}

// The dialog has to close at once with the existing path. An overwrite question would be a second
// modal window inside accept(), and nothing here would answer it.
void TestFilePicker::fileGetReturnsExistingFileOnSaveWithoutQuestion()
{
    const QString existing = dir.filePath(QStringLiteral("build.log"));
    WriteFile(existing, "old\n");
    WhenShown<QFileDialog>([&](QFileDialog *dialog) { static_cast<QDialog *>(dialog)->accept(); });
    QCOMPARE(picker.FileGet(QStringLiteral("ログファイル(*.*)|*.*"), QStringLiteral("write"), existing,
                            nullptr),
             existing);
    // Choosing a file must neither truncate nor rewrite it; that is left to the caller.
    QCOMPARE(ReadFileBytes(existing), QByteArray("old\n"));
}

// With "out.log/" as initial name the dialog has to propose "out.log". Read literally, the
// separator at the end would mean a folder and leave no file name to select.
void TestFilePicker::fileGetInitialNameLosesTrailingSeparator()
{
    const QString name = dir.filePath(QStringLiteral("out.log"));
    WhenShown<QFileDialog>([&](QFileDialog *dialog) {
        QCOMPARE(dialog->selectedFiles(), QStringList{name});
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(picker.FileGet(QStringLiteral("ログファイル(*.*)|*.*"), QStringLiteral("write"), name + u'/',
                            nullptr),
             name);
}

// An existing folder as initial name becomes the folder on view, instead of its parent with the
// folder's name in the name field. The folder is created first because a path that does not exist
// counts as a file name.
void TestFilePicker::fileGetStartsInAFolderGiven()
{
    const QString folder = dir.filePath(QStringLiteral("プロジェクト"));
    QDir().mkpath(folder);
    WhenShown<QFileDialog>([&](QFileDialog *dialog) {
        QCOMPARE(QDir(dialog->directory()).absolutePath(), folder);
        dialog->reject();
    });
    QCOMPARE(picker.FileGet(QStringLiteral("Any|*.*"), QStringLiteral("OPEN"), folder, nullptr), QString());
}

// Cancelling must not hand back the initial name or start folder. QString compares null and empty
// as equal, so the check accepts either.
void TestFilePicker::cancelGivesEmptyText()
{
    WhenShown<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    QCOMPARE(picker.FileGet(QStringLiteral("Log|*.log"), QStringLiteral("OPEN"),
                            dir.filePath(QStringLiteral("a.log")), nullptr),
             QString());
    WhenShown<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    QCOMPARE(picker.BrowseFolder(nullptr, QStringLiteral("title"), dir.path()), QString());
}

void TestFilePicker::browseFolder()
{
    const QString chosen = dir.filePath(QStringLiteral("保存先"));
    QDir().mkpath(chosen);
    QWidget owner;
    owner.show();
    WhenShown<QFileDialog>([&](QFileDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("保存先フォルダを指定して下さい"));
        QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(dir.path()).absolutePath());
        QCOMPARE(dialog->parentWidget(), &owner);
        // The folder is opened, not selected in the list, so accepting has to return the folder on
        // view and not the one the dialog started in.
        dialog->setDirectory(chosen); // the user opens the folder and chooses it
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(picker.BrowseFolder(&owner, QStringLiteral("保存先フォルダを指定して下さい"), dir.path()), chosen);
}

// Supplies a main() with the QApplication that widgets need. The moc file is included below it
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestFilePicker)
#include "tst_FilePicker.moc"
