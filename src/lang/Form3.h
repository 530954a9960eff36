#pragma once

#include <QElapsedTimer>
#include <QWidget>

struct AppContext;
class Form1;
class MessageLog;
class MessageTopic;
class QAction;
class QLabel;
class QPlainTextEdit;
class QTextBlock;
class QTimer;

// The message window: what the language tools print. In MDI mode its text box is
// docked into the main window's message pane. Text1 follows the MessageLog's
// text at screen rate, however often the tools print; lines that name an error
// or a warning are coloured, and a double-click (or Enter) on a line that names
// a place in a file opens it in the editor. Unless the context brings its own,
// the window sets up the MessageLog and serves it on the session bus.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    explicit Form3(AppContext &ctx, QWidget *parent = nullptr);
    ~Form3() override;

    // The main window opens the files the output names; a Form1 parent is taken
    // as the main window.
    void SetMainWindow(Form1 *form1);

    // Selects the next (or previous) error line and opens its file. After a new
    // run, "next" starts at that run's first error.
    void GoToError(bool forward);
    // Opens the file named by the text box's line blockNumber; false when the
    // line names none.
    bool OpenLine(int blockNumber);
    // One line under the text, for what the last open could not do; empty hides it.
    void ShowStatus(const QString &text);

    // A captured run began: the text follows its output from its newest line on,
    // and the status line shows the time it takes.
    void RunStarted();
    // The run reports how far it is (done of total steps) in a progress bar.
    void ShowProgress(int done, int total);
    // The run is over: its time and progress go, and the end line shows unless
    // the user scrolled away during the run.
    void RunEnded();

    AppContext &ctx;
    QPlainTextEdit *Text1 = nullptr;
    QLabel *statusLine = nullptr;      // inside Text1, so it moves with it between modes
    QLabel *projectFileName = nullptr; // hidden: the path of the open project
    QAction *mnuNextError = nullptr;     // "次のエラー" (F4)
    QAction *mnuPreviousError = nullptr; // "前のエラー" (Shift+F4)

    MessageLog *messageLog = nullptr;
    MessageTopic *topic = nullptr;

    // The number (as the locations count) of the text box's first line.
    qint64 ShownFirstLine() const { return shownFirstLine_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *textViewport_ = nullptr;
    void ShowNewText();
    void ShowLastLine();
    void ShowElapsedTime();
    void ShowPendingText();
    void DropShownLines(qint64 count);
    QTextBlock ShownBlock(qint64 number) const;
    void SelectLine(qint64 number);
    bool OpenLocatedLine(qint64 number);
    void ShowContextMenu(const QPoint &pos);

    bool ownsLog_ = false;
    Form1 *form1_ = nullptr;
    QTimer *showTimer_ = nullptr;
    QTimer *elapsedTimer_ = nullptr;
    QElapsedTimer runClock_;
    bool following_ = true;      // the view stays on the newest line
    bool updatingView_ = false;  // the view moves because the text changed, not the user
    quint64 shownGeneration_ = 0;
    qsizetype shownLength_ = 0;
    qint64 shownDropped_ = 0;
    quint64 shownRedraws_ = 0;
    qint64 shownFirstLine_ = 0;
    qint64 currentLine_ = -1; // the located line opened last
};
