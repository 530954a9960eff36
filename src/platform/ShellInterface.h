#pragma once

#include <QDBusAbstractAdaptor>
#include <QString>

class QDBusMessage;

// Why the shell refused a request from the bus; None when it was carried out.
enum class ShellRefusal { None, Busy, UnknownKey, NoProject, NotAFile, EditorStartFailed };

// What editors and scripts may ask of the shell. Implemented by the program.
class ShellActions
{
public:
    virtual ~ShellActions() = default;
    // Presses the language toolbar's button key as a click does.
    virtual ShellRefusal Run(const QString &key) = 0;
    // As "中止": ends the running tool, when one runs.
    virtual void Stop() = 0;
    // Opens the file as a double-click in the file list does; path is data, and
    // only an absolute path of a regular file is opened. Answers at once: what
    // waits for the editor, or shows a box, runs after the answer.
    virtual ShellRefusal OpenFile(const QString &path) = 0;
};

// Interface quandelory.Shell of the message window's bus object (/system):
// Run, Stop, OpenFile, and the signal RunFinished. A refusal is the D-Bus error
// quandelory.Error.<reason>.
class ShellInterface : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "quandelory.Shell")
public:
    // busObject is the object registered at /system; it must export adaptors.
    ShellInterface(ShellActions &actions, QObject *busObject);

public slots:
    void Run(const QString &key, const QDBusMessage &message);
    void Stop();
    void OpenFile(const QString &path, const QDBusMessage &message);

signals:
    // exitCode is the tool's exit status; -1 when it did not start or a signal ended it.
    void RunFinished(const QString &key, int exitCode, bool stopped);

private:
    void Answer(ShellRefusal refusal, const QString &subject, const QDBusMessage &message);

    ShellActions &actions_;
};
