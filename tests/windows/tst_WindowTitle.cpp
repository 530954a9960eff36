#include "windows/WindowTitle.h"

#include <QTest>

class tst_WindowTitle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<QString>("projectName");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("expected");
        QTest::newRow("release") << "hello" << 12 << 0 << "hello [C] - quandelory Ver 0.12";
        QTest::newRow("no project name") << "" << 12 << 0 << " [C] - quandelory Ver 0.12";
        QTest::newRow("minor without leading zero") << "hello" << 5 << 0 << "hello [C] - quandelory Ver 0.5";
        QTest::newRow("debug build") << "hello" << 12 << 3 << "hello [C] - quandelory Ver 0.12 [デバッグ版 3]";
    }

    void title()
    {
        QFETCH(QString, projectName);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, expected);
        QCOMPARE(ComposeProjectTitle(projectName, QStringLiteral("C"), 0, minor, revision), expected);
    }
};

QTEST_GUILESS_MAIN(tst_WindowTitle)
#include "tst_WindowTitle.moc"
