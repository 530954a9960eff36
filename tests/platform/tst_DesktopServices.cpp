#include "TestFiles.h"
#include "platform/QtDesktopServices.h"

#include <QTemporaryDir>
#include <QtTest>

// xdg-open is replaced on PATH by scripts that answer as the desktop would.
class tst_DesktopServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void outcome_data();
    void outcome();

private:
    QTemporaryDir bin;
    QTemporaryDir files;
};

void tst_DesktopServices::initTestCase()
{
    QVERIFY(bin.isValid() && files.isValid());
    qputenv("PATH", QFile::encodeName(bin.path()));
}

void tst_DesktopServices::outcome_data()
{
    QTest::addColumn<QByteArray>("xdgOpen"); // the script's body; empty: no xdg-open at all
    QTest::addColumn<bool>("failed");
    // xdg-open's exit status 3 and 4: no tool or no method for the file.
    QTest::newRow("no program for the type") << QByteArray("exit 4") << true;
    QTest::newRow("no desktop tool") << QByteArray("exit 3") << true;
    QTest::newRow("no xdg-open") << QByteArray() << true;
    // A program opened it: the answer comes after the marker, never a failure.
    QTest::newRow("opened") << QByteArray("exit 0") << false;
}

void tst_DesktopServices::outcome()
{
    QFETCH(QByteArray, xdgOpen);
    QFETCH(bool, failed);
    const QString script = bin.filePath(QStringLiteral("xdg-open"));
    QFile::remove(script);
    const QString marker = files.filePath(QStringLiteral("opened.txt"));
    QFile::remove(marker);
    if (!xdgOpen.isEmpty()) {
        WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"" + QFile::encodeName(marker) + "\"\n"
                              + xdgOpen + "\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    }
    const QString path = files.filePath(QStringLiteral("a b;$(x).txt"));

    int failures = 0;
    bool done = false;
    {
        QtDesktopServices desktop;
        desktop.OpenAssociated(path, [&] { ++failures; });
        if (failed) {
            QTRY_COMPARE(failures, 1);
        } else {
            // A second, failing open after the first: its answer shows that the first has answered too.
            QTRY_VERIFY(QFile::exists(marker));
            QFile::remove(marker);
            WriteFile(script, "#!/bin/sh\nexit 4\n");
            desktop.OpenAssociated(path, [&] { done = true; });
            QTRY_VERIFY(done);
            QCOMPARE(failures, 0);
        }
    }
    if (!xdgOpen.isEmpty() && failed) {
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QFile::encodeName(path) + '\n'); // the path as one argument
    }
}

QTEST_GUILESS_MAIN(tst_DesktopServices)
#include "tst_DesktopServices.moc"
