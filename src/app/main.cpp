/*
 * Sets up the process and runs it. The platform services and the AppContext that points to them
 * live on main's stack, and Startup works on that context and decides from the command line
 * whether the event loop is entered. Destruction runs in reverse order of declaration, so a
 * service has to be declared before whatever holds its address.
 */
#include "app/AppContext.h"
#include "app/QtTranslations.h"
#include "app/Startup.h"
#include "dialogs/Form4.h"
#include "platform/ChildReaper.h"
#include "platform/DbusNotifications.h"
#include "platform/DisplayPlatform.h"
#include "platform/QtDesktopServices.h"
#include "platform/QtFilePicker.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    // Has to precede QApplication, whose constructor chooses and loads the display platform.
    DisplayPlatform::UseX11();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quandelory"));
    QApplication::setOrganizationName(QStringLiteral("Pelmarux"));
    InstallJapaneseQtTranslations(app);
    ChildReaper::Install();

    QtMessageBoxes messages;
    QtFilePicker picker;
    QtDesktopServices desktop;
    DbusNotifications notifications;
    AppContext ctx;
    ctx.SetServices(&messages);
    ctx.picker = &picker;
    ctx.desktop = &desktop;
    ctx.notifications = &notifications;

    Startup startup(ctx);
    startup.showEnvironmentDialog = [&ctx] {
        Form4 dialog(ctx);
        dialog.exec();
    };
    // The command line is one text: everything after the program's own name.
    const QString commandLine = QApplication::arguments().mid(1).join(u' ');
    // False means there is nothing to keep running: the process ends with exit code 0 and no event
    // loop.
    if (!startup.Start(QApplication::applicationDirPath(), commandLine))
        return 0;
    TerminationSignals::Install([&startup] { startup.EndOnSignal(); },
                                [&startup](int signal) { startup.EndOnSecondSignal(signal); });
    return app.exec();
}
