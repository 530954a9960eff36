/*
 * Runs single command lines through SplitCommandLine and compares the words that come back, one
 * data row for each quoting or backslash rule. The first word is the program, the rest are its
 * arguments, and no row starts a process.
 */
#include "util/CommandLine.h"

#include <QTest>

class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void splits_data();
    void splits();
};

void tst_CommandLine::splits_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only blanks") << " \t " << QStringList();
    QTest::newRow("blanks and tabs separate")
        << "  gcc\t-c  hello.c " << QStringList{"gcc", "-c", "hello.c"};
    QTest::newRow("quotes group") << R"(gcc "my file.c" -o"out dir/a")"
                                  << QStringList{"gcc", "my file.c", "-oout dir/a"};
    QTest::newRow("quoted program with blank")
        << R"("/opt/my tools/cc" x)" << QStringList{"/opt/my tools/cc", "x"};
    QTest::newRow("program keeps backslashes")
        << R"(C:\bin\cc\ x)" << QStringList{R"(C:\bin\cc\)", "x"};
    QTest::newRow("empty quoted argument") << R"(a "" b)" << QStringList{"a", "", "b"};
    QTest::newRow("backslashes without quote are literal")
        << R"(a b\\c\d)" << QStringList{"a", R"(b\\c\d)"};
    // An odd run of 2n+1 backslashes before a quote gives n backslashes and a literal quote: the
    // three in \\\"y leave one and the quote, the single one in \"x leaves just the quote.
    QTest::newRow("odd backslashes escape the quote")
        << R"(a \"x\" \\\"y)" << QStringList{"a", R"("x")", R"(\"y)"};
    // An even run of 2n leaves n, and the quote still opens or closes a group: two become one
    // here.
    QTest::newRow("even backslashes then grouping quote")
        << R"(a "dir\\" b)" << QStringList{"a", R"(dir\)", "b"};
    // A doubled quote inside a group gives one quote and keeps the group open, so the blank before
    // now still belongs to the word.
    QTest::newRow("doubled quote inside quotes")
        << R"(a "say ""hi"" now")" << QStringList{"a", R"(say "hi" now)"};
    QTest::newRow("unclosed quote runs to the end")
        << R"(a "b c  )" << QStringList{"a", "b c  "};
    QTest::newRow("shell characters are plain text")
        << "echo $(rm -rf x); `id` > out | y" << QStringList{"echo", "$(rm", "-rf", "x);", "`id`", ">", "out", "|", "y"};
}

void tst_CommandLine::splits()
{
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    QCOMPARE(SplitCommandLine(line), words);
}

QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
