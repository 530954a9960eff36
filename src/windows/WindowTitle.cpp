#include "windows/WindowTitle.h"

#include "app/Version.h"

QString ComposeProjectTitle(const QString &projectName, const QString &langName, int major, int minor,
                            int revision)
{
    // One arg() call: a chained one would read a "%1" inside the names as a place.
    QString title = QStringLiteral("%1 [%2] - %3 Ver %4.%5")
                        .arg(projectName, langName, Version::ProductName, QString::number(major),
                             QString::number(minor));
    if (revision > 0)
        title += QStringLiteral(" [デバッグ版 %1]").arg(revision);
    return title;
}
