#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Message boxes go through this interface so that tests can answer them.
enum class MsgIcon { Information, Warning, Error, Question };
// YesNoDefaultNo: a question whose Yes loses data; Enter answers No.
enum class MsgButtons { Ok, YesNo, YesNoDefaultNo };
enum class MsgResult { Ok, Yes, No };

class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    // An empty title means the application title.
    virtual MsgResult Show(MsgIcon icon, MsgButtons buttons, const QString &title,
                           const QString &text) = 0;
};

// Records every box and answers from a queue (Ok / No when the queue is empty).
class ScriptedMessageBoxes : public MessageBoxService
{
public:
    struct Shown
    {
        MsgIcon icon;
        MsgButtons buttons;
        QString title;
        QString text;
    };

    MsgResult Show(MsgIcon icon, MsgButtons buttons, const QString &title,
                   const QString &text) override
    {
        shown.append({icon, buttons, title, text});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::No;
    }

    QVector<Shown> shown;
    QVector<MsgResult> answers;
};
