/*
 * Sends notes about bad input straight to the message window and shortens the values they quote.
 */
#include "lang/InputNotes.h"

#include "app/AppContext.h"
#include "lang/MessageLog.h"

void PrintInputNotes(AppContext &ctx, const QStringList &lines)
{
    if (!ctx.messageLog)
        return;
    for (const QString &line : lines)
        ctx.messageLog->ShowInWindow(line + QStringLiteral("\r\n"));
}

QString NoteExcerpt(const QString &value)
{
    constexpr qsizetype MaxShown = 16;
    qsizetype shown = qMin(value.size(), MaxShown);
    // A cut between the halves of a surrogate pair would leave a broken character, so 16 units
    // become 15.
    if (shown < value.size() && value.at(shown - 1).isHighSurrogate())
        --shown;
    QString excerpt = value.first(shown);
    for (QChar &c : excerpt)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return shown < value.size() ? excerpt + u'…' : excerpt;
}
