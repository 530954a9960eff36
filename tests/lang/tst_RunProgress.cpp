/*
 * Hands ProgressIn pieces of tool output and compares the RunProgress it returns, if there is one,
 * with the two numbers of the row. A piece may hold several lines, and the last valid report in it
 * decides the result.
 */
#include "lang/RunProgress.h"

#include <QTest>

class tst_RunProgress : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatToolsPrint_data();
    void readsWhatToolsPrint();
};

void tst_RunProgress::readsWhatToolsPrint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("done"); // -1: no progress
    QTest::addColumn<int>("total");

    // Recorded from ninja 1.11, cmake 3.25's makefiles and cargo.
    QTest::newRow("ninja") << "[1/2] Building CXX object CMakeFiles/hello.dir/main.cpp.o\n" << 1 << 2;
    // A percentage is read as a count out of 100, so 50% gives done 50 and total 100.
    QTest::newRow("cmake makefiles") << "[ 50%] Building CXX object CMakeFiles/hello.dir/main.cpp.o\n" << 50 << 100;
    QTest::newRow("cargo") << "    Building [=======>                 ] 12/40: serde(build)" << 12 << 40;
    QTest::newRow("the last report counts")
        << "[ 3/10] a\nmain.c:1:1: error: x\n[ 4/10] b\nplain\n" << 4 << 10;
    QTest::newRow("a meter redrawn in one piece, last state") << "[1/3] a\n[2/3] b" << 2 << 3;
    QTest::newRow("no report") << "hello.c:5:3: error: expected ';'\n" << -1 << 0;
    // Numbers that cannot be progress give no result at all instead of one cut to fit. That holds
    // for 5 of 3 and, in the next row, for a total of zero.
    QTest::newRow("more done than there is") << "[5/3] x\n" << -1 << 0;
    QTest::newRow("nothing to do") << "[0/0] x\n" << -1 << 0;
    QTest::newRow("a bracket that is no count") << "[-Wunused-variable]\n[12/]\n[ab%]\n" << -1 << 0;
    QTest::newRow("a path after Building is no count") << "Building in /usr/lib/x86_64\n" << -1 << 0;
    QTest::newRow("a count inside a line is no report") << "note [1/2] here\n" << -1 << 0;
    QTest::newRow("brackets inside lines, then a report after blanks")
        << "make[1]: Entering directory '/p'\nx.c:2:1: warning: w [-Wall]\n  [2/9] cc x.c\nmake[1]: Leaving\n" << 2 << 9;
    QTest::newRow("both forms in one piece, the last counts")
        << "  Building [=>   ] 1/4: a\nx.c:1:1: warning: w [-Wall]\n[2/4] b\n  Building [===> ] 3/4: c" << 3 << 4;
}

void tst_RunProgress::readsWhatToolsPrint()
{
    QFETCH(QString, text);
    QFETCH(int, done);
    QFETCH(int, total);
    const std::optional<RunProgress> progress = ProgressIn(text);
    // A negative done stands for an empty result. The total is not compared then, so the 0 in
    // those rows has no effect.
    QCOMPARE(progress.has_value(), done >= 0);
    if (progress)
        QCOMPARE(*progress, (RunProgress{done, total}));
}

QTEST_APPLESS_MAIN(tst_RunProgress)
#include "tst_RunProgress.moc"
