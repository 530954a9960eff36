#include "platform/QtDesktopServices.h"

#include <QDesktopServices>
#include <QUrl>

void QtDesktopServices::OpenAssociated(const QString &path)
{
    // Nothing is reported: a file type without a program simply does not open.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
