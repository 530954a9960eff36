/*
 * Checks the choice between the program's folder and a user's folder, first for the settings path
 * and then for language files. Each test builds temporary folders, points an AppContext at them
 * and compares the paths and listings that come back. The lookup test runs once for each row of
 * its data function, with fresh folders every time.
 */
#include "app/AppContext.h"
#include "app/ConfigLocation.h"
#include "lang/LanguageFiles.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

// Where settings and language files are found when the program folder can or
// cannot be written. (The program started as a user who cannot write its folder
// is checked by tests/package/check-package.)
class tst_ConfigLocation : public QObject
{
    Q_OBJECT
private slots:
    void userFolderOnlyForAReadOnlyProgramFolder();
    void usersLanguageFilesComeFirst_data();
    void usersLanguageFilesComeFirst();
    void writableProgramFolderListsOnlyItsOwn();
};

void tst_ConfigLocation::userFolderOnlyForAReadOnlyProgramFolder()
{
    // A writable program folder gives no user folder even when a configuration folder is known.
    QCOMPARE(ConfigLocation::UserFolderFor(true, "/home/u/.config"), QString());
    QCOMPARE(ConfigLocation::UserFolderFor(false, "/home/u/.config"), QStringLiteral("/home/u/.config/quandelory"));
    // Without a configuration folder there is nothing to build a path from, so the result is empty
    // rather than "/quandelory".
    QCOMPARE(ConfigLocation::UserFolderFor(false, QString()), QString());
    QTemporaryDir exeDir;
    // Here the folder itself is examined instead of passing the answer in.
    QCOMPARE(ConfigLocation::UserFolder(exeDir.path()), QString()); // a folder we can write
}

void tst_ConfigLocation::usersLanguageFilesComeFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("foundIn");
    QTest::newRow("only the user's") << "rust.qln" << "user";
    QTest::newRow("the user's hides the program's") << "c.qln" << "user";
    QTest::newRow("only the program's") << "python.qln" << "exe";
    // A file found in neither place still gets a path, the one in the program's folder.
    QTest::newRow("nowhere: the program's folder") << "none.qln" << "exe";
}

void tst_ConfigLocation::usersLanguageFilesComeFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, foundIn);
    QTemporaryDir exeDir, userDir;
    // Both folders hold a c.qln with a different VERSION, so the listing shows which one was read.
    WriteFile(exeDir.filePath("c.qln"), "[MAIN]\r\nLANG=C\r\nVERSION=1\r\n");
    WriteFile(exeDir.filePath("python.qln"), "[MAIN]\r\nLANG=Python\r\n");
    WriteFile(userDir.filePath("c.qln"), "[MAIN]\r\nLANG=C\r\nVERSION=mine\r\n");
    WriteFile(userDir.filePath("rust.qln"), "[MAIN]\r\nLANG=Rust\r\n");
    AppContext ctx;
    ctx.ExeDir = exeDir.path();
    ctx.UserDir = userDir.path();

    const QString folder = foundIn == u"user" ? userDir.path() : exeDir.path();
    QCOMPARE(LanguageFilePath(ctx, name), folder + u'/' + name);

    // The listing is the same for every row: c.qln appears once, with the user's "mine" instead of
    // 1.
    QStringList listed;
    for (const LanguageFileInfo &language : ReadLanguageFiles(ctx))
        listed << language.FileName + u' ' + language.Lang + u' ' + language.Version;
    // Sorted so that the check does not depend on the order in which the folders are read.
    listed.sort();
    // The entries for Python and Rust end in a space because their files have no VERSION.
    QCOMPARE(listed, (QStringList{"c.qln C mine", "python.qln Python ", "rust.qln Rust "}));
}

void tst_ConfigLocation::writableProgramFolderListsOnlyItsOwn()
{
    QTemporaryDir exeDir;
    WriteFile(exeDir.filePath("c.qln"), "[MAIN]\r\nLANG=C\r\n");
    // UserDir is left unassigned, which stands for a program folder that can be written.
    AppContext ctx;
    ctx.ExeDir = exeDir.path();
    QCOMPARE(LanguageFolders(ctx), QStringList{exeDir.path()});
    QCOMPARE(ReadLanguageFiles(ctx).size(), 1);
    QCOMPARE(LanguageFilePath(ctx, "c.qln"), exeDir.filePath("c.qln"));
}

QTEST_GUILESS_MAIN(tst_ConfigLocation)
#include "tst_ConfigLocation.moc"
