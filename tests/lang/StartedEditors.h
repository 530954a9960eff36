#pragma once

#include "app/AppContext.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <csignal>

// The test editors that a test's opens start: each writes the arguments it got
// into one report file. Those noted are ended with the test.
class StartedEditors
{
public:
    explicit StartedEditors(QString report) : report_(std::move(report)) {}
    ~StartedEditors()
    {
        for (const qint64 pid : std::as_const(started_))
            ::kill(pid_t(pid), SIGTERM);
    }
    StartedEditors(const StartedEditors &) = delete;
    StartedEditors &operator=(const StartedEditors &) = delete;

    const QString &Report() const { return report_; }
    // Notes the editor that the last open started, if it started one.
    void Note(const ProcInfo &procInfo)
    {
        if (procInfo.pid > 0 && !started_.contains(procInfo.pid))
            started_ << procInfo.pid;
    }
    // The arguments the started editors got, one a line.
    QString Arguments() const
    {
        QFile file(report_);
        QStringList words;
        if (file.open(QIODevice::ReadOnly))
            for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
                if (line.startsWith(QStringLiteral("arg ")))
                    words << line.mid(4);
        return words.join(u'\n');
    }

private:
    QString report_;
    QList<qint64> started_;
};
