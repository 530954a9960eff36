// The yardstick of bench_startup: a bare Qt main window with a Japanese menu.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("基準"));
    for (const QString &title : {QStringLiteral("ファイル(&F)"), QStringLiteral("編集(&E)"),
                                 QStringLiteral("表示(&V)"), QStringLiteral("ヘルプ(&H)")}) {
        QMenu *menu = window.menuBar()->addMenu(title);
        menu->addAction(QStringLiteral("開く(&O)..."));
        menu->addAction(QStringLiteral("閉じる(&C)"));
    }
    window.resize(800, 600);
    window.show();
    return app.exec();
}
