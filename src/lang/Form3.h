#pragma once

#include <QWidget>

struct AppContext;
class QLabel;
class QPlainTextEdit;

// The message window: what the language tools print. In MDI mode its text box is
// docked into the main window's message pane.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    explicit Form3(AppContext &ctx, QWidget *parent = nullptr);

    AppContext &ctx;
    QPlainTextEdit *Text1 = nullptr;
    QLabel *projectFileName = nullptr; // hidden: the path of the open project

protected:
    void closeEvent(QCloseEvent *event) override;
};
