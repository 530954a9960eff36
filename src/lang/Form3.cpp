#include "lang/Form3.h"

#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "lang/MessageTopic.h"
#include "windows/Form1.h"
#include "windows/WindowPos.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// About one screen refresh: the text box is only ever repainted this often.
constexpr int ShowIntervalMs = 16;
// While output comes faster than it can be read, the text box is built anew at
// every update; it follows less often then, so the tool's output goes faster.
constexpr int FloodShowIntervalMs = 50;

const QColor ErrorColour(0xD0, 0x00, 0x00);
const QColor WarningColour(0xB3, 0x59, 0x00);

// Fixed pitch with a real backslash; the Japanese font draws what it lacks.
QFont MessageFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 9);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("IPAGothic")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The text box with a status line under its text, outside the scrolled area:
// a message, and while a tool runs its progress and the time it has taken.
class MessageTextBox : public QPlainTextEdit
{
public:
    explicit MessageTextBox(QWidget *parent)
        : QPlainTextEdit(parent),
          statusArea(new QWidget(this)),
          status(new QLabel(statusArea)),
          progress(new QProgressBar(statusArea)),
          elapsed(new QLabel(statusArea))
    {
        statusArea->setObjectName(QStringLiteral("statusArea"));
        statusArea->setAutoFillBackground(true);
        status->setObjectName(QStringLiteral("statusLine"));
        progress->setObjectName(QStringLiteral("runProgress"));
        elapsed->setObjectName(QStringLiteral("runElapsed"));
        progress->setMaximumWidth(200);
        progress->setMaximumHeight(status->sizeHint().height());
        auto *layout = new QHBoxLayout(statusArea);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(status, 1);
        layout->addWidget(progress);
        layout->addWidget(elapsed);
        status->hide();
        progress->hide();
        elapsed->hide();
        statusArea->hide();
    }

    void SetStatus(const QString &text)
    {
        status->setText(text);
        status->setToolTip(text);
        status->setVisible(!text.isEmpty());
        StatusChanged();
    }

    // Shows or hides the area as its parts need, keeping in view what was.
    void StatusChanged()
    {
        const bool shown = !status->isHidden() || !progress->isHidden() || !elapsed->isHidden();
        statusArea->setVisible(shown);
        const int height = shown ? statusArea->sizeHint().height() : 0;
        if (height != statusHeight_) {
            // The text keeps showing its end when it did, and the line the caret is on.
            QScrollBar *bar = verticalScrollBar();
            const bool atEnd = bar->value() == bar->maximum();
            const bool caretShown = viewport()->rect().intersects(cursorRect());
            statusHeight_ = height;
            setViewportMargins(0, 0, 0, statusHeight_);
            if (atEnd)
                bar->setValue(bar->maximum());
            else if (caretShown)
                ensureCursorVisible();
        }
        PlaceStatus();
    }

    QWidget *const statusArea;
    QLabel *const status;
    QProgressBar *const progress;
    QLabel *const elapsed;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPlainTextEdit::resizeEvent(event);
        PlaceStatus();
    }

private:
    void PlaceStatus()
    {
        const QRect text = viewport()->geometry();
        statusArea->setGeometry(text.left(), text.bottom() + 1, text.width(), statusHeight_);
    }

    int statusHeight_ = 0;
};

// Draws the styles the tools asked for, on lines the output names as errors
// and warnings coloured as such; the text itself stays as printed.
class ErrorLineColours : public QSyntaxHighlighter
{
public:
    ErrorLineColours(const Form3 &form3, QTextDocument *document)
        : QSyntaxHighlighter(document), form3_(form3)
    {
    }

protected:
    void highlightBlock(const QString &text) override
    {
        const qint64 number = form3_.ShownFirstLine() + currentBlock().blockNumber();
        QTextCharFormat base;
        if (const ErrorLocations::Line *line = form3_.messageLog->Locations().At(number)) {
            if (line->place.kind == LocationKind::Error)
                base.setForeground(ErrorColour);
            else if (line->place.kind == LocationKind::Warning)
                base.setForeground(WarningColour);
            if (base.hasProperty(QTextFormat::ForegroundBrush))
                setFormat(0, text.size(), base);
        }
        for (const MessageLog::LineStyle &part : form3_.messageLog->StylesOf(number))
            setFormat(int(part.start), int(part.length), Format(base, part.style));
    }

private:
    static QTextCharFormat Format(QTextCharFormat format, const TextStyle &style)
    {
        if (style.foreground != TextStyle::Default)
            format.setForeground(QColor::fromRgb(QRgb(style.foreground)));
        if (style.background != TextStyle::Default)
            format.setBackground(QColor::fromRgb(QRgb(style.background)));
        if (style.bold)
            format.setFontWeight(QFont::Bold);
        format.setFontItalic(style.italic);
        format.setFontUnderline(style.underline);
        return format;
    }

    const Form3 &form3_;
};

QAction *ErrorAction(QWidget *owner, const char *name, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::ApplicationShortcut);
    owner->addAction(action);
    return action;
}

} // namespace

Form3::Form3(AppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Tool), ctx(context)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("メッセージ"));
    auto *textBox = new MessageTextBox(this);
    Text1 = textBox;
    statusLine = textBox->status;
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // The keyboard moves a caret, so that Enter can open the line it is on.
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setUndoRedoEnabled(false);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setFont(MessageFont());
    Text1->installEventFilter(this);
    textViewport_ = Text1->viewport();
    textViewport_->installEventFilter(this);
    Text1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Text1, &QWidget::customContextMenuRequested, this, &Form3::ShowContextMenu);
    projectFileName = new QLabel(this);
    projectFileName->setObjectName(QStringLiteral("projectFileName"));
    projectFileName->hide();
    // The design size (9390 x 1230 twips) until a saved placement says otherwise.
    resize(626, 82);
    LoadWindowPos(ctx, this, ctx.SysIniPath, QStringLiteral("WINDOW_MSG"));

    // The actions live on the text box, which is docked into the main window in MDI mode.
    mnuNextError = ErrorAction(Text1, "mnuNextError", QStringLiteral("次のエラー"), QKeySequence(Qt::Key_F4));
    mnuPreviousError = ErrorAction(Text1, "mnuPreviousError", QStringLiteral("前のエラー"),
                                   QKeySequence(Qt::SHIFT | Qt::Key_F4));
    connect(mnuNextError, &QAction::triggered, this, [this] { GoToError(true); });
    connect(mnuPreviousError, &QAction::triggered, this, [this] { GoToError(false); });

    if (!ctx.messageLog) {
        ctx.messageLog = new MessageLog(ctx, this);
        ownsLog_ = true;
    }
    messageLog = ctx.messageLog;
    new ErrorLineColours(*this, Text1->document());
    QScrollBar *bar = Text1->verticalScrollBar();
    // Only a move the user made (or the caret he moved) decides whether the text follows.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!updatingView_)
            following_ = value == bar->maximum();
    });
    elapsedTimer_ = new QTimer(this);
    elapsedTimer_->setInterval(1000);
    connect(elapsedTimer_, &QTimer::timeout, this, &Form3::ShowElapsedTime);
    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    showTimer_->setInterval(ShowIntervalMs);
    connect(showTimer_, &QTimer::timeout, this, &Form3::ShowNewText);
    connect(messageLog, &MessageLog::TextChanged, showTimer_, [this] {
        if (!showTimer_->isActive())
            showTimer_->start();
    });
    if (ownsLog_) {
        topic = new MessageTopic(*messageLog, [this] { return projectFileName->text(); }, this);
        topic->Serve();
    }
    if (auto *form1 = qobject_cast<Form1 *>(parent))
        SetMainWindow(form1);
}

Form3::~Form3()
{
    if (ownsLog_)
        ctx.messageLog = nullptr;
}

void Form3::SetMainWindow(Form1 *form1)
{
    form1_ = form1;
}

void Form3::ShowNewText()
{
    const QString &text = messageLog->Text();
    // A CR LF may be cut between two updates; its CR waits for the LF.
    qsizetype end = text.size();
    if (end > 0 && text.back() == u'\r')
        --end;
    const bool lineSelected = Text1->textCursor().hasSelection();
    const QScopedValueRollback updating(updatingView_, true);
    const qint64 cut = messageLog->DroppedCharacters() - shownDropped_;
    // A line the tool drew anew is the text box's last line: it goes and comes back as it is now.
    const bool redrawn = messageLog->Redraws() != shownRedraws_;
    const qsizetype from = shownLength_ - cut - (redrawn ? Text1->document()->lastBlock().text().size() : 0);
    if (messageLog->Generation() != shownGeneration_ || cut < 0 || from < 0 || from > end) {
        // Lines went that were never shown: show the text anew.
        shownFirstLine_ = messageLog->FirstLine();
        Text1->setPlainText(text.first(end));
        showTimer_->setInterval(FloodShowIntervalMs);
    } else {
        showTimer_->setInterval(ShowIntervalMs);
        DropShownLines(messageLog->FirstLine() - shownFirstLine_);
        QTextCursor cursor(Text1->document());
        cursor.movePosition(QTextCursor::End);
        if (redrawn) {
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.insertText(text.sliced(from, end - from));
    }
    shownGeneration_ = messageLog->Generation();
    shownDropped_ = messageLog->DroppedCharacters();
    shownRedraws_ = messageLog->Redraws();
    shownLength_ = end;
    // The text follows the output like a terminal while the user has not scrolled away.
    if (following_) {
        if (!lineSelected)
            Text1->moveCursor(QTextCursor::End);
        ShowLastLine();
    }
}

void Form3::ShowLastLine()
{
    const QScopedValueRollback updating(updatingView_, true);
    QScrollBar *bar = Text1->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void Form3::RunStarted()
{
    following_ = true;
    ShowPendingText();
    ShowLastLine();
    runClock_.start();
    auto *box = static_cast<MessageTextBox *>(Text1);
    box->progress->hide();
    box->elapsed->show();
    ShowElapsedTime();
    elapsedTimer_->start();
}

void Form3::ShowProgress(int done, int total)
{
    auto *box = static_cast<MessageTextBox *>(Text1);
    box->progress->setRange(0, total);
    box->progress->setValue(done);
    box->progress->setFormat(QStringLiteral("%1/%2").arg(done).arg(total));
    if (box->progress->isHidden()) {
        box->progress->show();
        box->StatusChanged();
    }
}

void Form3::ShowElapsedTime()
{
    const qint64 seconds = runClock_.elapsed() / 1000;
    static_cast<MessageTextBox *>(Text1)->elapsed->setText(
        QStringLiteral("実行中 %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
    static_cast<MessageTextBox *>(Text1)->StatusChanged();
}

void Form3::RunEnded()
{
    elapsedTimer_->stop();
    auto *box = static_cast<MessageTextBox *>(Text1);
    box->progress->hide();
    box->elapsed->hide();
    box->StatusChanged();
    // The end line is shown unless the user scrolled away during the run.
    ShowPendingText();
    if (following_)
        ShowLastLine();
}

void Form3::ShowPendingText()
{
    if (showTimer_->isActive()) {
        showTimer_->stop();
        ShowNewText();
    }
}

void Form3::DropShownLines(qint64 count)
{
    if (count <= 0)
        return;
    // The colours look lines up by the new numbering while the lines go.
    shownFirstLine_ += count;
    QTextCursor cursor(Text1->document());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(count));
    cursor.removeSelectedText();
}

QTextBlock Form3::ShownBlock(qint64 number) const
{
    return Text1->document()->findBlockByNumber(int(number - shownFirstLine_));
}

void Form3::SelectLine(qint64 number)
{
    const QTextBlock block = ShownBlock(number);
    QTextCursor cursor = Text1->textCursor();
    if (block.isValid()) {
        cursor = QTextCursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    } else {
        cursor.clearSelection(); // a line the text no longer holds
    }
    Text1->setTextCursor(cursor);
}

void Form3::GoToError(bool forward)
{
    ShowPendingText();
    const ErrorLocations &found = messageLog->Locations();
    qint64 from = currentLine_;
    // A line opened before the last run began does not count: start at the run's errors.
    if (from < found.RunStartLine())
        from = forward ? found.RunStartLine() - 1 : found.CurrentLine() + 1;
    const ErrorLocations::Line *line = found.NextError(from, forward);
    if (!line) {
        ShowStatus(forward ? QStringLiteral("次のエラーはありません") : QStringLiteral("前のエラーはありません"));
        return;
    }
    OpenLocatedLine(line->number);
}

bool Form3::OpenLine(int blockNumber)
{
    ShowPendingText();
    return OpenLocatedLine(shownFirstLine_ + blockNumber);
}

bool Form3::OpenLocatedLine(qint64 number)
{
    const ErrorLocations::Line *line = messageLog->Locations().At(number);
    if (!line)
        return false;
    currentLine_ = number;
    // A line the window no longer holds is shown on the status line instead.
    const QString dropped = ShownBlock(number).isValid() ? QString() : line->text.toString();
    SelectLine(number);
    const QString path = LocationPath(line->place.file, line->directory, ctx.ProjectDir);
    QString status;
    if (!QFileInfo(path).isFile())
        status = QStringLiteral("ファイルが見つかりません: %1").arg(path);
    else if (form1_)
        status = form1_->OpenEditorAt(path, line->place.line, line->place.column);
    ShowStatus(dropped.isEmpty() || status.isEmpty() ? dropped + status : dropped + QStringLiteral("  —  ") + status);
    return true;
}

void Form3::ShowStatus(const QString &text)
{
    static_cast<MessageTextBox *>(Text1)->SetStatus(text);
}

void Form3::ShowContextMenu(const QPoint &pos)
{
    QMenu *menu = Text1->createStandardContextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(mnuNextError);
    menu->addAction(mnuPreviousError);
    menu->popup(Text1->viewport()->mapToGlobal(pos));
}

bool Form3::eventFilter(QObject *watched, QEvent *event)
{
    // Compared by the pointer kept at the start: the filter also sees events
    // while the text box is being destroyed, when it must not be called.
    if (watched == textViewport_ && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (OpenLine(Text1->cursorForPosition(pos).blockNumber()))
            return true;
    }
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && OpenLine(Text1->textCursor().blockNumber()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form3::closeEvent(QCloseEvent *event)
{
    // The message window goes only when the program ends; every attempt keeps its place.
    SaveWindowPos(ctx, this, ctx.SysIniPath, QStringLiteral("WINDOW_MSG"));
    if (!ctx.AppClosing)
        event->ignore();
}
