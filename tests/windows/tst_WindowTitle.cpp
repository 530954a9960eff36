/*
 * Qt Test runs title() once per row of title_data(), comparing the string built by
 * ComposeProjectTitle with the exact expected text, spaces included.
 */
#include "windows/WindowTitle.h"

#include <QTest>

class tst_WindowTitle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<QString>("projectName");
        QTest::addColumn<QString>("langName");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("expected");
        QTest::newRow("release") << "hello" << "C" << 12 << 0 << "hello [C] - quandelory Ver 0.12";
        // An empty name still leaves the separating space at the front.
        QTest::newRow("no project name") << "" << "C" << 12 << 0 << " [C] - quandelory Ver 0.12";
        QTest::newRow("minor without leading zero") << "hello" << "C" << 5 << 0 << "hello [C] - quandelory Ver 0.5";
        // A nonzero revision adds the bracketed suffix; the rows with 0 expect none.
        QTest::newRow("debug build") << "hello" << "C" << 12 << 3 << "hello [C] - quandelory Ver 0.12 [デバッグ版 3]";
        // Names must come through verbatim: chained QString::arg() calls would treat this "%1" as
        // a place to fill.
        QTest::newRow("percent places in the project name")
            << "50%1 off %2" << "C" << 12 << 0 << "50%1 off %2 [C] - quandelory Ver 0.12";
        QTest::newRow("percent places in the language name")
            << "hello" << "C%3%4" << 5 << 3 << "hello [C%3%4] - quandelory Ver 0.5 [デバッグ版 3]";
    }

    void title()
    {
        QFETCH(QString, projectName);
        QFETCH(QString, langName);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, expected);
        // Major is fixed at 0, so minor 5 gives "0.5".
        QCOMPARE(ComposeProjectTitle(projectName, langName, 0, minor, revision), expected);
    }
};

QTEST_GUILESS_MAIN(tst_WindowTitle)
#include "tst_WindowTitle.moc"
