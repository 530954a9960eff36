/*
 * Checks how Form4 takes the editor command, the wait time and the line argument from the context
 * and the system ini file, and stores them back on OK. The dialog loads in its constructor, so a
 * test prepares context and file first. Two tests go on to a restart: they run Startup with a
 * second AppContext on the same program folder, so that only the ini file can carry the settings
 * over. One of these also starts the stored editor, a small shell script that records its
 * arguments.
 */
#include "DialogTestSupport.h"
#include "app/Startup.h"
#include "dialogs/Form4.h"
#include "platform/ProcessStart.h"
#include "windows/EditorCapture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestForm4 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadShowsTimerState_data();
    void loadShowsTimerState();
    void okStoresSettings_data();
    void okStoresSettings();
    void okRefusesEmptyEditorAndNonNumericTime_data();
    void okRefusesEmptyEditorAndNonNumericTime();
    void cancelStoresNothing();
    void pickedEditorRunsAfterRestart_data();
    void pickedEditorRunsAfterRestart();
    void lineArgumentIsStored();
    void lineArgumentFollowsTheEditor_data();
    void lineArgumentFollowsTheEditor();
    void emptiedLineArgumentStaysEmptyAfterRestart();

private:
    QString Ini(const QString &key) const
    {
        return f->ctx->ini.GetIniString(QStringLiteral("SYSTEM"), key, QStringLiteral("<none>"),
                                        f->ctx->SysIniPath);
    }
    std::unique_ptr<DialogFixture> f;
};

// Writes no ini file, so a test can prove that nothing was stored by checking that the file does
// not exist.
void TestForm4::init()
{
    f = std::make_unique<DialogFixture>();
}

// settings is the content of the ini file and waitMs the wait held by the context. The box follows
// the context: in the second row TIME_OO is 1, yet a wait of 0 shows the timer off. The length
// shown then comes from TIME, or is 20000 if TIME is missing or no number.
void TestForm4::loadShowsTimerState_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<QString>("shownTime");
    QTest::addColumn<bool>("timerOn");
    QTest::newRow("timer on, measured time") << QByteArray("[SYSTEM]\r\nTIME=12345\r\nTIME_OO=1\r\n")
                                             << 12345 << QStringLiteral("12345") << true;
    QTest::newRow("timer off keeps the length") << QByteArray("[SYSTEM]\r\nTIME=15000\r\nTIME_OO=1\r\n")
                                                << 0 << QStringLiteral("15000") << false;
    QTest::newRow("no TIME") << QByteArray() << 0 << QStringLiteral("20000") << false;
    QTest::newRow("TIME that is no number") << QByteArray("[SYSTEM]\r\nTIME=abc\r\n") << 0
                                            << QStringLiteral("20000") << false;
}

void TestForm4::loadShowsTimerState()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, waitMs);
    QFETCH(QString, shownTime);
    QFETCH(bool, timerOn);
    WriteFile(f->ctx->SysIniPath, settings);
    f->ctx->EditorPath = QStringLiteral("xterm -e vi");
    f->ctx->EditorWaitMs = waitMs;
    Form4 dialog(*f->ctx);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("環境設定"));
    QCOMPARE(dialog.Text1->text(), QStringLiteral("xterm -e vi"));
    QCOMPARE(dialog.Text3->text(), shownTime);
    QCOMPARE(dialog.Check1->isChecked(), timerOn);
    QCOMPARE(dialog.Text3->isEnabled(), timerOn);
    QCOMPARE(dialog.Label3->isEnabled(), timerOn);
    QVERIFY(dialog.Text3->alignment() & Qt::AlignRight);
    // Without a close button in the frame, the dialog is left through its own buttons or Escape.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
}

// TIME keeps the length even with the timer off, TIME_OO keeps the box, and the context gets one
// number that joins both: 15000 when on, 0 when off. The time is stored as the number it was read
// as, so "020000" turns into 20000.
void TestForm4::okStoresSettings_data()
{
    QTest::addColumn<bool>("timerOn");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("storedTime");
    QTest::addColumn<QString>("storedOnOff");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("timer on") << true << QStringLiteral("15000") << QStringLiteral("15000") << QStringLiteral("1") << 15000;
    QTest::newRow("timer off") << false << QStringLiteral("15000") << QStringLiteral("15000") << QStringLiteral("0") << 0;
    // The box is stored as 1 although the wait is 0, so the next opening shows it clear. A
    // negative time passes in the same way.
    QTest::newRow("on with 0") << true << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("1") << 0;
    QTest::newRow("on with negative") << true << QStringLiteral("-5") << QStringLiteral("-5") << QStringLiteral("1") << -5;
    QTest::newRow("leading zero") << true << QStringLiteral("020000") << QStringLiteral("20000") << QStringLiteral("1") << 20000;
}

void TestForm4::okStoresSettings()
{
    QFETCH(bool, timerOn);
    QFETCH(QString, time);
    QFETCH(QString, storedTime);
    QFETCH(QString, storedOnOff);
    QFETCH(int, waitMs);
    Form4 dialog(*f->ctx);
    WhenShown<Form4>([&](Form4 *d) {
        // Typed as key presses into an empty field, since a fresh context has no editor.
        QTest::keyClicks(d->Text1, QStringLiteral("gvim --nofork"));
        d->Check1->setChecked(timerOn);
        d->Text3->setText(time);
        d->Command3->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(f->ctx->EditorPath, QStringLiteral("gvim --nofork"));
    QCOMPARE(f->ctx->EditorWaitMs, waitMs);
    QCOMPARE(Ini(QStringLiteral("EDITOR")), QStringLiteral("gvim --nofork"));
    QCOMPARE(Ini(QStringLiteral("TIME")), storedTime);
    QCOMPARE(Ini(QStringLiteral("TIME_OO")), storedOnOff);
    // The next opening shows the timer on exactly when the wait is above 0.
    Form4 again(*f->ctx);
    QCOMPARE(again.Check1->isChecked(), waitMs > 0);
    QCOMPARE(again.Text3->text(), storedTime);
}

// The blank row shows that an editor of blanks counts as none. 3000000000 is all digits but above
// 2147483647, the largest 32-bit int, and must be refused, not wrapped or cut off.
void TestForm4::okRefusesEmptyEditorAndNonNumericTime_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("messages");
    QTest::newRow("empty editor") << QString() << QStringLiteral("20000") << 1;
    QTest::newRow("blank editor") << QStringLiteral("  ") << QStringLiteral("20000") << 1;
    QTest::newRow("time not a number") << QStringLiteral("vi") << QStringLiteral("20s") << 1;
    QTest::newRow("time beyond 32 bits") << QStringLiteral("vi") << QStringLiteral("3000000000") << 1;
}

void TestForm4::okRefusesEmptyEditorAndNonNumericTime()
{
    QFETCH(QString, editor);
    QFETCH(QString, time);
    QFETCH(int, messages);
    Form4 dialog(*f->ctx);
    bool stayedOpen = false;
    WhenShown<Form4>([&](Form4 *d) {
        d->Text1->setText(editor);
        d->Check1->setChecked(true);
        d->Text3->setText(time);
        d->Command3->click();
        // Noted before Cancel closes the dialog, because after exec() it is hidden in either case.
        stayedOpen = d->isVisible();
        d->Command4->click();
    });
    dialog.exec();
    QVERIFY(stayedOpen);
    QCOMPARE(f->messages.shown.size(), messages);
    // One line that says what is wrong.
    for (const ScriptedMessageBoxes::Shown &shown : f->messages.shown)
        QVERIFY2(!shown.text.isEmpty() && !shown.text.contains(u'\n'), qPrintable(shown.text));
    // Both fields have to be checked before either is stored: in the last two rows "vi" is a valid
    // editor and still must not be kept.
    QVERIFY(f->ctx->EditorPath.isEmpty());
    QVERIFY(!QFile::exists(f->ctx->SysIniPath));
}

// Escape has to act like Cancel. A clear box would have set the wait to 0, so the 5000 that
// remains shows that it was not applied.
void TestForm4::cancelStoresNothing()
{
    f->ctx->EditorPath = QStringLiteral("vi");
    f->ctx->EditorWaitMs = 5000;
    Form4 dialog(*f->ctx);
    WhenShown<Form4>([](Form4 *d) {
        d->Text1->setText(QStringLiteral("emacs"));
        d->Check1->setChecked(false);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(f->ctx->EditorPath, QStringLiteral("vi"));
    QCOMPARE(f->ctx->EditorWaitMs, 5000);
    QVERIFY(!QFile::exists(f->ctx->SysIniPath));
}

// The picked editor is stored, read back by the next start, and started with
// the file as its one argument.
void TestForm4::pickedEditorRunsAfterRestart_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("shown"); // %1: the picked path
    // The field holds a command line in which blanks separate arguments, so a picked path with a
    // blank is put in quotes.
    QTest::newRow("picked path with a blank") << "my editor" << false << "\"%1\"";
    QTest::newRow("picked plain path") << "editor" << false << "%1";
    // Here the path stands in the field without quotes although its folder has a blank. Cancelling
    // must not add any, and the command still has to start the program at that full path.
    QTest::newRow("cancelled keeps the old path with a blank") << "old editor" << true << "%1";
}

void TestForm4::pickedEditorRunsAfterRestart()
{
    QFETCH(QString, folder);
    QFETCH(bool, cancel);
    QFETCH(QString, shown);
    const QString editor = f->ExePath(folder + "/ed");
    const QString out = f->ExePath("args.txt");
    WriteFile(editor, "#!/bin/sh\nfor a do echo \"$a\"; done >'" + out.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    f->ctx->EditorPath = cancel ? editor : QStringLiteral("vi");
    // An empty answer is how the scripted picker reports a cancel.
    f->picker.answers = {cancel ? QString() : editor};
    {
        // The dialog lives only in this block, so it is gone before the restart begins.
        Form4 dialog(*f->ctx);
        dialog.Command1->click();
        QCOMPARE(dialog.Text1->text(), shown.arg(editor));
        QCOMPARE(f->picker.calls.size(), 1);
        const ScriptedFilePicker::Call &call = f->picker.calls.first();
        QCOMPARE(call.kind, ScriptedFilePicker::Call::File);
        QCOMPARE(call.filter, QStringLiteral("実行ファイル(*)|*"));
        QCOMPARE(call.iomode, QStringLiteral("OPEN"));
        // The picker is offered the editor now in the field as its initial name.
        QCOMPARE(call.fileName, cancel ? editor : QStringLiteral("vi"));
        QCOMPARE(call.owner, &dialog);
        // OK stores the settings even though the dialog was never shown, so no event loop is
        // needed here.
        dialog.Command3->click();
    }

    // A context of its own stands for the next program start. It shares only the message boxes and
    // the program folder with the first.
    AppContext restarted;
    restarted.SetServices(&f->messages);
    Startup startup(restarted);
    QVERIFY(startup.Start(f->exeDir.path(), QString()));
    QCOMPARE(restarted.EditorPath, shown.arg(editor)); // read back exactly as it was stored
    const QString file = f->ExePath("a b.c");
    QVERIFY(RunProgram(EditorCommand(restarted.EditorPath, file), f->exeDir.path()).pid > 0);
    // The editor runs as a separate process and may not have written yet, so the comparison is
    // repeated until it holds or the time limit of QTRY_COMPARE runs out.
    QTRY_COMPARE(ReadFileBytes(out), (file + "\n").toUtf8());
}

void TestForm4::lineArgumentIsStored()
{
    f->ctx->EditorPath = QStringLiteral("vi");
    Form4 dialog(*f->ctx);
    QCOMPARE(dialog.findChild<QLabel *>("Label2")->text(), QStringLiteral("行番号の指定"));
    WhenShown<Form4>([](Form4 *d) {
        // A fresh context shows "+%l"; an argument that was stored empty stays empty, as the last
        // test checks.
        QCOMPARE(d->Text2->text(), QStringLiteral("+%l")); // nothing stored yet
        d->Text2->setText(QStringLiteral("--line %l --column %c"));
        d->Command3->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The placeholders are stored as typed. They are filled in only when a file is opened.
    QCOMPARE(Ini(QStringLiteral("EDITORLINE")), QStringLiteral("--line %l --column %c"));
    QCOMPARE(f->ctx->EditorLine, QStringLiteral("--line %l --column %c"));
    Form4 again(*f->ctx);
    QCOMPARE(again.Text2->text(), QStringLiteral("--line %l --column %c"));
}

// Each row starts with the editor "xterm -e vi". A newly typed editor of another known kind
// replaces the line argument with its own form, while an unknown one leaves the field alone.
void TestForm4::lineArgumentFollowsTheEditor_data()
{
    QTest::addColumn<QString>("stored");   // "行番号の指定" when the dialog opens
    QTest::addColumn<QStringList>("typed"); // editor commands typed one after the other
    QTest::addColumn<QString>("proposed");
    const QString custom = QStringLiteral("-c %l");
    QTest::newRow("mousepad") << "+%l" << QStringList{"mousepad"} << "--line=%l";
    // A known editor without a line argument empties the field, so the form of the previous editor
    // is not passed to it.
    QTest::newRow("an editor without one") << "+%l" << QStringList{"xedit"} << "";
    // The editor is looked for behind the terminal and its options, so nano decides here and not
    // xterm.
    QTest::newRow("nano in a terminal") << "+%l" << QStringList{"xterm -e nano"} << "+%l,%c";
    QTest::newRow("emacs after a terminal's options") << "" << QStringList{"gnome-terminal -- emacs -nw"} << "+%l:%c";
    QTest::newRow("geany by its path") << "" << QStringList{"/usr/bin/geany"} << "--line=%l";
    QTest::newRow("kate") << "" << QStringList{"kate -n"} << "--line %l";
    // This form holds the path itself as %f, since the line and column are attached to the file
    // name.
    QTest::newRow("code joins the line to the path") << "" << QStringList{"code --wait"} << "--goto %f:%l:%c";
    // Going straight from vi to vim.basic would keep the empty field, as both are one family.
    // Typing xedit first leaves the family, so the return proposes "+%l".
    QTest::newRow("a packaged vim") << "" << QStringList{"xedit", "vim.basic"} << "+%l";
    QTest::newRow("an unknown editor keeps the field") << custom << QStringList{"myeditor"} << custom;
    QTest::newRow("the same family keeps the user's form") << custom << QStringList{"xterm -e vim", "xterm -e nvim"} << custom;
    // Passing through xedit has already emptied the field, so the user's "-c %l" is gone and the
    // usual form is proposed.
    QTest::newRow("back and forth proposes again") << custom << QStringList{"xedit", "xterm -e vi"} << "+%l";
}

void TestForm4::lineArgumentFollowsTheEditor()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, typed);
    QFETCH(QString, proposed);
    f->ctx->EditorPath = QStringLiteral("xterm -e vi");
    f->ctx->EditorLine = stored;
    Form4 dialog(*f->ctx);
    for (const QString &command : typed) {
        dialog.Text1->clear();
        // Key by key, the field passes through every beginning of the command, such as "xte" or
        // "xterm -e v". Those must not disturb the result for the finished command.
        QTest::keyClicks(dialog.Text1, command);
    }
    QCOMPARE(dialog.Text2->text(), proposed);
}

// An emptied field is kept empty by the next start, and a file then opens without a line.
void TestForm4::emptiedLineArgumentStaysEmptyAfterRestart()
{
    f->ctx->EditorPath = QStringLiteral("xterm -e vi");
    {
        Form4 dialog(*f->ctx);
        dialog.Text2->clear();
        dialog.Command3->click();
    }
    QCOMPARE(f->ctx->EditorLine, QString());

    AppContext restarted;
    restarted.SetServices(&f->messages);
    Startup startup(restarted);
    QVERIFY(startup.Start(f->exeDir.path(), QString()));
    QCOMPARE(restarted.EditorLine, QString());
    // An empty line argument must yield no arguments at all. A single empty string between "vi"
    // and the path would make the editor see a second file name.
    QCOMPARE(EditorCommand(restarted.EditorPath, "/p/a.c", EditorLineArguments(restarted.EditorLine, 4, 1)),
             QStringList({"xterm", "-e", "vi", "/p/a.c"}));
    // A stored empty value differs from a missing one, so the default "+%l" must not come back.
    Form4 again(restarted);
    QCOMPARE(again.Text2->text(), QString());
}

QTEST_MAIN(TestForm4)
#include "tst_Form4.moc"
