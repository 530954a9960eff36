#include "app/AppContext.h"
#include "windows/Form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppContext ctx;
    Form1 form1(ctx);
    form1.show();
    return app.exec();
}
