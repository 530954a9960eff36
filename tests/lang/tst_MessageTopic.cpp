/*
 * Runs two MessageTopic objects on one MessageLog in a process that has no session bus address,
 * and checks that the trouble is told once while Execute and Request go on working as plain calls.
 */
#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "lang/MessageTopic.h"

#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

// Without a session bus the program runs on and says so once.
class tst_MessageTopic : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runsOnWithoutABus();
};

void tst_MessageTopic::initTestCase()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY"); // no autolaunch of a bus either
}

void tst_MessageTopic::runsOnWithoutABus()
{
    AppContext ctx;
    MessageLog log(ctx);
    QTemporaryFile errors;
    QVERIFY(errors.open());
    // A failing QVERIFY returns from the function at once, so descriptor 2 is put back before the
    // next one. With a check in between, stderr could stay pointed at the temporary file.
    const int savedStderr = dup(STDERR_FILENO);
    dup2(errors.handle(), STDERR_FILENO);
    MessageTopic first(log, [] { return QStringLiteral("/p/demo.qpj"); });
    MessageTopic second(log, [] { return QString(); });
    // second.Serve() runs just when first.Serve() gave false, as it must here for the single line
    // to cover both.
    const bool served = first.Serve() || second.Serve();
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);

    QVERIFY(!served);
    QVERIFY(errors.seek(0));
    const QString told = QString::fromLocal8Bit(errors.readAll());
    QCOMPARE(told.count(u'\n'), 1);
    QVERIFY(told.contains("D-Bus"));

    first.Execute("still prints\r\n");
    QCOMPARE(log.Text(), QStringLiteral("still prints\r\n"));
    QCOMPARE(first.Request("projectFileName"), QStringLiteral("/p/demo.qpj"));
    QCOMPARE(first.Request("Text1"), QStringLiteral("still prints\r\n"));
    QCOMPARE(first.Request("unknown"), QString());
}

QTEST_GUILESS_MAIN(tst_MessageTopic)
#include "tst_MessageTopic.moc"
