/*
 * Checks the two dialogs that read the *.qln files of the program folder: Form6 lists the
 * languages and puts the chosen one into the context, and Form11 shows version details with one
 * entry for each file. Both are expected to keep the order in which the folder lists its files.
 * That order depends on the file system, so the tests take it from ListingOrder and never assume
 * it. The dialogs read the folder in their constructors, so the files are written first.
 */
#include "DialogTestSupport.h"
#include "app/Version.h"
#include "lang/Form11.h"
#include "lang/Form6.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TestLanguageDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void selectionListsLanguagesInFolderOrder();
    void nextSetsLanguageOfSelectedLine();
    void cancelTouchesNothing();
    void emptyOrRepeatedNamesAreLeftOut();
    void noLanguageFileStops();
    void versionDialog();
    void versionDialogWithoutLanguageFiles();

private:
    // Puts the section line before main, which holds complete "KEY=value" lines, each with its own
    // CRLF.
    void WriteLanguage(const QString &file, const QByteArray &main)
    {
        WriteFile(f->ExePath(file), "[MAIN]\r\n" + main);
    }
    // The folder's own listing order, as the directory gives it.
    QStringList ListingOrder() const
    {
        QStringList names;
        QDirIterator it(f->exeDir.path(), {QStringLiteral("*.qln")}, QDir::Files);
        while (it.hasNext())
            names.append(QFileInfo(it.next()).fileName());
        return names;
    }
    std::unique_ptr<DialogFixture> f;
};

// "kept" marks both language fields, so a test can tell an untouched field from one that was set,
// even to an empty text.
void TestLanguageDialogs::init()
{
    f = std::make_unique<DialogFixture>();
    f->ctx->LangName = QStringLiteral("kept");
    f->ctx->LangFile = QStringLiteral("kept.qln");
}

void TestLanguageDialogs::selectionListsLanguagesInFolderOrder()
{
    for (const char *name : {"c", "pascal", "basic", "ruby", "ada", "go"})
        WriteLanguage(QString::fromLatin1(name) + QStringLiteral(".qln"),
                      "LANG=" + QByteArray(name).toUpper() + "\r\n");
    // Has a LANG line but another extension, so it must not be listed.
    WriteFile(f->ExePath(QStringLiteral("notes.txt")), "LANG=X\r\n");
    Form6 dialog(*f->ctx);
    QStringList shown;
    for (int i = 0; i < dialog.List1->count(); ++i)
        shown.append(dialog.List1->item(i)->text());
    QStringList expected;
    // Each file names its language after itself in capitals, so "ada.qln" is expected to show as
    // "ADA" and the file order gives the list order.
    for (const QString &file : ListingOrder())
        expected.append(QFileInfo(file).baseName().toUpper());
    QCOMPARE(shown, expected);
    QCOMPARE(dialog.List1->currentRow(), 0);
    QVERIFY(dialog.Command1->isEnabled());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("言語選択"));
}

void TestLanguageDialogs::nextSetsLanguageOfSelectedLine()
{
    WriteLanguage(QStringLiteral("c.qln"), "LANG=C言語\r\n");
    WriteLanguage(QStringLiteral("pas cal.qln"), "LANG=Pascal\r\n");
    Form6 dialog(*f->ctx);
    WhenShown<Form6>([](Form6 *d) {
        // The first line is selected from the start, so only another line proves that the
        // selection is used.
        d->List1->setCurrentRow(1);
        d->Command1->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Either file may be listed first. If it is c.qln, row 1 is Pascal; otherwise row 1 is the C
    // entry.
    const bool cFirst = ListingOrder().first() == QStringLiteral("c.qln");
    QCOMPARE(f->ctx->LangName, cFirst ? QStringLiteral("Pascal") : QStringLiteral("C言語"));
    QCOMPARE(f->ctx->LangFile, cFirst ? QStringLiteral("pas cal.qln") : QStringLiteral("c.qln"));
}

void TestLanguageDialogs::cancelTouchesNothing()
{
    WriteLanguage(QStringLiteral("c.qln"), "LANG=C\r\n");
    Form6 dialog(*f->ctx);
    WhenShown<Form6>([](Form6 *d) { d->Command3->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(f->ctx->LangName, QStringLiteral("kept"));
    QCOMPARE(f->ctx->LangFile, QStringLiteral("kept.qln"));
}

// Of five files two lines remain: names that differ only in case count as one, and a file whose
// LANG is empty or missing is passed over without a message. Whether c1.qln or c2.qln stands for C
// depends on the folder order, so the test leaves that open.
void TestLanguageDialogs::emptyOrRepeatedNamesAreLeftOut()
{
    WriteLanguage(QStringLiteral("c1.qln"), "LANG=C\r\n");
    WriteLanguage(QStringLiteral("c2.qln"), "LANG=c\r\n");
    WriteLanguage(QStringLiteral("empty.qln"), "LANG=\r\n");
    WriteLanguage(QStringLiteral("none.qln"), "VERSION=1\r\n");
    WriteLanguage(QStringLiteral("perl.qln"), "LANG=Perl\r\n");
    Form6 dialog(*f->ctx);
    QCOMPARE(dialog.List1->count(), 2);
    QStringList names{dialog.List1->item(0)->text(), dialog.List1->item(1)->text()};
    QVERIFY(names.contains(QStringLiteral("Perl")));
    // "Perl" contains no c, so this counts just the lines for C.
    QCOMPARE(names.filter(QStringLiteral("c"), Qt::CaseInsensitive).size(), 1);
    QVERIFY(f->messages.shown.isEmpty());
    // Every line leads to its own file.
    for (int row = 0; row < 2; ++row) {
        // OK closes the dialog, so each row gets a new one.
        Form6 choose(*f->ctx);
        WhenShown<Form6>([row](Form6 *d) {
            d->List1->setCurrentRow(row);
            d->Command1->click();
        });
        choose.exec();
        const QByteArray text = ReadFileBytes(f->ExePath(f->ctx->LangFile));
        // Files that were left out must not shift the link between line and file. The comparison
        // minds case, so "LANG=C" and "LANG=c" also tell c1.qln from c2.qln.
        QVERIFY2(text.contains("LANG=" + f->ctx->LangName.toUtf8()), qPrintable(f->ctx->LangFile));
    }
}

// A file without a language name counts as no language file. The error appears while the dialog is
// constructed, before exec(), and the dialog can then only be cancelled.
void TestLanguageDialogs::noLanguageFileStops()
{
    WriteLanguage(QStringLiteral("empty.qln"), "LANG=\r\n");
    Form6 dialog(*f->ctx);
    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown.first().text, QStringLiteral("言語設定ファイルが見つかりませんでした"));
    QCOMPARE(f->messages.shown.first().icon, MsgIcon::Error);
    QVERIFY(f->messages.shown.first().title.isEmpty());
    QCOMPARE(dialog.List1->count(), 0);
    QVERIFY(!dialog.Command1->isEnabled());
    WhenShown<Form6>([](Form6 *d) { d->Command3->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(f->ctx->LangName, QStringLiteral("kept"));
}

void TestLanguageDialogs::versionDialog()
{
    WriteLanguage(QStringLiteral("c.qln"), "LANG=C\r\nVERSION=1.02\r\nDEVELOPER=山田\r\n");
    // Form11 does not leave out a file without LANG, as Form6 does. The missing values stay blank,
    // which gives "(x.qln) Ver by.".
    WriteLanguage(QStringLiteral("x.qln"), "OTHER=1\r\n");
    f->ctx->ExeDir = f->exeDir.path();
    // QFile::copy creates no folders, so the target folder has to exist before the picture is
    // copied.
    QDir().mkpath(f->ExePath(QStringLiteral("icons")));
    QFile::copy(QStringLiteral(QUANDELORY_SOURCE_DIR "/data/icons/quandelory.png"),
                ProgramPicturePath(f->ctx->ExeDir));
    Form11 dialog(*f->ctx);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("quandelory"));
    QCOMPARE(dialog.Label2->text(), QStringLiteral("Version 0.12"));
    QCOMPARE(dialog.Label3->text(), Version::Copyright);
    QVERIFY(!dialog.Picture1->pixmap().isNull());
    // One heading line and two files. The heading is the entry shown at first, so the files start
    // at index 1.
    QCOMPARE(dialog.Combo1->count(), 3);
    QCOMPARE(dialog.Combo1->currentIndex(), 0);
    QCOMPARE(dialog.Combo1->currentText(), QStringLiteral("言語ファイルバージョン情報"));
    QVERIFY(!dialog.Combo1->isEditable());
    QStringList entries;
    for (const QString &file : ListingOrder())
        entries.append(file == QStringLiteral("c.qln") ? QStringLiteral("C(c.qln) Ver1.02 by.山田")
                                                       : QStringLiteral("(x.qln) Ver by."));
    QCOMPARE((QStringList{dialog.Combo1->itemText(1), dialog.Combo1->itemText(2)}), entries);
    WhenShown<Form11>([](Form11 *d) { d->Command1->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

// With an empty program folder the list holds its heading alone, and the dialog can still be
// built.
void TestLanguageDialogs::versionDialogWithoutLanguageFiles()
{
    Form11 dialog(*f->ctx);
    QCOMPARE(dialog.Combo1->count(), 1);
    QCOMPARE(dialog.Combo1->currentText(), QStringLiteral("言語ファイルバージョン情報"));
    // A missing picture is no error.
    QVERIFY(dialog.Picture1->pixmap().isNull());
}

QTEST_MAIN(TestLanguageDialogs)
#include "tst_LanguageDialogs.moc"
