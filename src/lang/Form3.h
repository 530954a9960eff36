#pragma once

#include <QWidget>

struct AppContext;
class MessageLog;
class MessageTopic;
class QLabel;
class QPlainTextEdit;
class QTimer;

// The message window: what the language tools print. In MDI mode its text box is
// docked into the main window's message pane. Text1 follows the MessageLog's
// text at screen rate, however often the tools print. Unless the context brings
// its own, the window sets up the MessageLog and serves it on the session bus.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    explicit Form3(AppContext &ctx, QWidget *parent = nullptr);
    ~Form3() override;

    AppContext &ctx;
    QPlainTextEdit *Text1 = nullptr;
    QLabel *projectFileName = nullptr; // hidden: the path of the open project

    MessageLog *messageLog = nullptr;
    MessageTopic *topic = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowNewText();

    bool ownsLog_ = false;
    QTimer *showTimer_ = nullptr;
    quint64 shownGeneration_ = 0;
    qsizetype shownLength_ = 0;
};
