#pragma once

#include <QDialog>
#include <QElapsedTimer>

struct AppContext;
class QLabel;
class QPushButton;
class QTimer;

// The wait dialog: counts EditorWaitMs down while the editor starts. "OK" ends
// the wait early; "今回の時間を記録する" ends it and keeps the time waited so far
// as the new waiting time.
class Form9 : public QDialog
{
    Q_OBJECT
public:
    explicit Form9(AppContext &ctx, QWidget *parent = nullptr);

    // "あと、約N秒待ちます" with N = floor(remaining / 1000) + 1.
    static QString CountdownText(qint64 remainingMs);

    QLabel *Label1[3] = {};
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QTimer *Timer1 = nullptr;

private:
    void Timer1_Timer();
    void Command2_Click();

    AppContext &ctx_;
    QElapsedTimer waitStart_;
};
