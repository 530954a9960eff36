/*
 * Runs one xdg-open process for each file and reports a failure through the callback given with
 * it. The processes are children of openers_ and delete themselves once they end or fail to start,
 * which leaves the destructor those still pending.
 */
#include "platform/QtDesktopServices.h"

#include <QProcess>

QtDesktopServices::~QtDesktopServices()
{
    // Without a desktop of its own, xdg-open waits for the program it started:
    // that program stays, and no answer reaches a program that is ending.
    for (QProcess *opener : openers_.findChildren<QProcess *>()) {
        // This must come before kill: a killed process finishes with CrashExit, and the connected
        // slot would then call failed().
        opener->disconnect();
        opener->kill();
        opener->waitForFinished(1000);
    }
}

void QtDesktopServices::OpenAssociated(const QString &path, std::function<void()> failed)
{
    auto *opener = new QProcess(&openers_);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         // A process that fails to start emits no finished signal, so it is
                         // reported and deleted here. Other errors, such as a crash, leave that to
                         // the finished slot; handling them here too could call failed() twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         failed();
                         opener->deleteLater();
                     });
    opener->start();
}
