/*
 * Passes D-Bus calls on to ShellActions and turns a refusal into an error reply. Run and OpenFile
 * hand their result to Answer; for an accepted request it does nothing, and Qt sends the empty
 * reply when the slot returns. Stop has no result to report.
 */
#include "platform/ShellInterface.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

struct RefusalText
{
    const char *name;
    const char *text;
};

// None shares the empty result at the end; Answer returns before it would ask for that.
RefusalText Describe(ShellRefusal refusal)
{
    switch (refusal) {
    case ShellRefusal::None:
        break;
    case ShellRefusal::Busy:
        return {"quandelory.Error.Busy", "a tool is running or an editor is being opened"};
    case ShellRefusal::UnknownKey:
        return {"quandelory.Error.UnknownKey", "no button with this key on the language toolbar"};
    case ShellRefusal::NoProject:
        return {"quandelory.Error.NoProject", "no project is open"};
    case ShellRefusal::NotAFile:
        return {"quandelory.Error.NotAFile", "not an absolute path of a regular file"};
    case ShellRefusal::EditorStartFailed:
        return {"quandelory.Error.EditorStartFailed", "the editor command could not be started"};
    }
    return {"", ""};
}

} // namespace

// busObject becomes the parent and deletes this adaptor with itself. actions is kept by reference
// and must outlive it.
ShellInterface::ShellInterface(ShellActions &actions, QObject *busObject)
    : QDBusAbstractAdaptor(busObject), actions_(actions)
{
}

void ShellInterface::Run(const QString &key, const QDBusMessage &message)
{
    Answer(actions_.Run(key), key, message);
}

void ShellInterface::Stop()
{
    actions_.Stop();
}

void ShellInterface::OpenFile(const QString &path, const QDBusMessage &message)
{
    Answer(actions_.OpenFile(path), path, message);
}

void ShellInterface::Answer(ShellRefusal refusal, const QString &subject, const QDBusMessage &message)
{
    if (refusal == ShellRefusal::None)
        return;
    const RefusalText described = Describe(refusal);
    // Tells Qt that the reply is sent by hand. Without it Qt would send its own empty reply after
    // the slot, besides the error.
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(
        QString::fromLatin1(described.name), QString::fromLatin1(described.text) + QStringLiteral(": ") + subject));
}
