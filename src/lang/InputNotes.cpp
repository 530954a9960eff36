#include "lang/InputNotes.h"

#include "app/AppContext.h"
#include "lang/MessageLog.h"

void PrintInputNotes(AppContext &ctx, const QStringList &lines)
{
    for (const QString &line : lines)
        PutMessage(ctx, line + QStringLiteral("\r\n"));
}
