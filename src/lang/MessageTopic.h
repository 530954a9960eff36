#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>

class MessageLog;
class QTimer;

// The message window's service on the session bus: other programs print into
// the window and read its items. Service quandelory.system (queued while another
// instance holds it), object /system, interface quandelory.Topic. Other
// interfaces of /system attach to this object as D-Bus adaptors.
class MessageTopic : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "quandelory.Topic")
public:
    static constexpr int MinSignalGapMs = 100;

    // projectFileName gives the current text of that item.
    MessageTopic(MessageLog &log, std::function<QString()> projectFileName,
                 QObject *parent = nullptr);
    ~MessageTopic() override;

    // Registers the object and asks for the name. Without a session bus the
    // program runs on; that is said once on stderr.
    bool Serve();

public slots:
    // The text is printed, never run.
    Q_SCRIPTABLE void Execute(const QString &text);
    // Items "projectFileName" and "Text1"; anything else is an InvalidArgs error.
    Q_SCRIPTABLE QString Request(const QString &item);

signals:
    // Changes of "Text1", at most one signal per MinSignalGapMs.
    Q_SCRIPTABLE void ItemChanged(const QString &item, const QString &value);

private:
    void TextChanged();
    void SendText1();

    MessageLog &log_;
    std::function<QString()> projectFileName_;
    QTimer *gap_;
    bool changePending_ = false;
    bool registered_ = false;
};
