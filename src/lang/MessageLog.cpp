#include "lang/MessageLog.h"

#include "app/AppContext.h"
#include "platform/MessageBoxService.h"
#include "util/EventLoopPass.h"
#include "util/SafeWrite.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// The Windows flavour of Shift_JIS, in which old logs were written.
constexpr const char *Cp932Name = "windows-31j";
// The log's encoding buffer is kept up to this size: a pass's worth of output.
constexpr qsizetype MaxKeptLogBytes = 4 << 20;
} // namespace

MessageLog::MessageLog(AppContext &ctx, QObject *parent) : QObject(parent), ctx_(ctx) {}

MessageLog::~MessageLog()
{
    if (!WriteUnlogged())
        qWarning("The last messages could not be written to the log");
}

void MessageLog::PutMessage(const QString &text)
{
    PutToolOutput({false, text, {}});
}

void MessageLog::PutToolOutput(const TerminalPiece &piece)
{
    if (ctx_.LogEnabled && !Log(piece.redrawsOpenLine ? u'\r' + piece.text : piece.text)) {
        // Texts printed while the box is open (a running tool keeps printing)
        // must neither log nor bring a second box, and must follow this one.
        StopLogging();
        Show(piece);
        ReportLogFailure();
        return;
    }
    Show(piece);
}

// Within a pass of the event loop the texts are gathered and written together
// when the pass ends: a tool flooding its pipe gives many messages per pass, and
// each write to the file costs more than the message's own way to the window.
// Outside an event loop every text is written at once.
bool MessageLog::Log(const QString &text)
{
    constexpr qsizetype MaxUnlogged = 1 << 20;
    if (unloggedName_ != ctx_.LogFileName && !WriteUnlogged())
        return false;
    if (EventLoopPass::Current() == 0)
        return AppendToLogFile(ctx_.LogFileName, text);
    if (unlogged_.isEmpty()) {
        unloggedName_ = ctx_.LogFileName;
        QMetaObject::invokeMethod(this, &MessageLog::WriteUnloggedAtPassEnd, Qt::QueuedConnection);
    }
    unlogged_ += text;
    return unlogged_.size() < MaxUnlogged || WriteUnlogged();
}

bool MessageLog::WriteUnlogged()
{
    if (unlogged_.isEmpty())
        return true;
    const bool written = AppendToLogFile(unloggedName_, unlogged_);
    unlogged_.resize(0); // keeps its room for the next pass
    return written;
}

// The texts were printed while logging was on: they are written even when
// logging has been turned off since.
void MessageLog::WriteUnloggedAtPassEnd()
{
    if (WriteUnlogged())
        return;
    StopLogging();
    ReportLogFailure();
}

void MessageLog::ReportLogFailure()
{
    if (ctx_.messages)
        ctx_.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(),
                            QStringLiteral("ログファイルの書き込みでエラーが発生しました\n"
                                           "以降はログファイルへの書き込みを中止します"));
}

namespace {

// Opens the log for appending, creating it when missing, but only as a regular
// file: a FIFO would block the window until a reader comes, and a device or a
// folder is no log. Never blocks; -1 for anything else.
int OpenLogFile(const QByteArray &path, struct stat &info)
{
    if (stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return -1;
    const int fd = open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool IsUtf8File(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const QString decoded = utf8.decode(QByteArrayView(buffer, n));
        if (utf8.hasError())
            break;
    }
    close(fd);
    return !utf8.hasError();
}

} // namespace

// The text in the log's encoding, in a buffer kept from call to call: a build's
// output is logged in many large pieces, and fresh memory for each costs
// the kernel's work of handing it out.
QByteArrayView MessageLog::Encoded(const QString &text)
{
    QStringEncoder encoder(logEncoding_.cp932 ? Cp932Name : "UTF-8");
    const qsizetype needed = encoder.requiredSpace(text.size());
    if (logBytes_.size() < needed)
        logBytes_.resize(needed);
    const char *end = encoder.appendToBuffer(logBytes_.data(), text);
    return QByteArrayView(logBytes_.constData(), end);
}

// Opened and closed for every write, so that a log renamed or removed meanwhile
// is followed. Plain system calls: QFile's open costs twice the calls. The text
// is logged whole or not at all: a failed write (a full disk) takes back what it wrote.
bool MessageLog::AppendToLogFile(const QString &logName, const QString &text)
{
    if (logName.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(logName);
    struct stat info;
    const int fd = OpenLogFile(path, info);
    if (fd < 0)
        return false;
    if (info.st_dev != logEncoding_.device || info.st_ino != logEncoding_.inode)
        logEncoding_ = {info.st_dev, info.st_ino, info.st_size > 0 && !IsUtf8File(path)};
    const QByteArrayView bytes = Encoded(text);
    const bool written = SafeWrite::WriteAll(fd, bytes.data(), bytes.size());
    if (logBytes_.size() > MaxKeptLogBytes)
        logBytes_ = QByteArray();
    if (!written && ftruncate(fd, info.st_size) != 0)
        qWarning("The log could not be cut back after a failed write");
    return close(fd) == 0 && written;
}

void MessageLog::ShowInWindow(const QString &text)
{
    AppendToText(text);
}

void MessageLog::StopLogging()
{
    ctx_.LogEnabled = false;
    ctx_.ini.WriteIniString(QStringLiteral("MAIN"), QStringLiteral("LOG"), QStringLiteral("False"),
                            ctx_.ProjectFile);
}

void MessageLog::Show(const TerminalPiece &piece)
{
    if (piece.redrawsOpenLine)
        DropOpenLine();
    const qint64 line = locations_.CurrentLine();
    const QStringView kept = Kept();
    qsizetype column = 0;
    while (!piece.runs.isEmpty() && column < kept.size() && kept[kept.size() - 1 - column] != u'\n'
           && kept[kept.size() - 1 - column] != u'\r')
        ++column;
    AppendToText(piece.text, piece.redrawsOpenLine);
    KeepStyles(piece, line, column);
}

// The line being received goes from the text, with its styles.
void MessageLog::DropOpenLine()
{
    const QStringView kept = Kept();
    qsizetype start = kept.size();
    while (start > 0 && kept[start - 1] != u'\n' && kept[start - 1] != u'\r')
        --start;
    text_.truncate(textStart_ + start);
    while (!styles_.empty() && styles_.back().line >= locations_.CurrentLine())
        styles_.pop_back();
    ++redraws_;
}

// The runs of piece, whose text begins at column of line, kept by line and column.
void MessageLog::KeepStyles(const TerminalPiece &piece, qint64 line, qsizetype column)
{
    if (piece.runs.isEmpty())
        return;
    const QStringView text = piece.text;
    qsizetype lineStart = -column;
    qsizetype nextLineFeed = text.indexOf(u'\n');
    for (const StyledRun &run : piece.runs) {
        for (; nextLineFeed >= 0 && nextLineFeed < run.start; nextLineFeed = text.indexOf(u'\n', nextLineFeed + 1)) {
            ++line;
            lineStart = nextLineFeed + 1;
        }
        styles_.push_back({line, run.start - lineStart, run.length, run.style});
    }
}

QList<MessageLog::LineStyle> MessageLog::StylesOf(qint64 line) const
{
    QList<LineStyle> found;
    auto it = std::lower_bound(styles_.begin(), styles_.end(), line,
                               [](const LineStyle &s, qint64 n) { return s.line < n; });
    for (; it != styles_.end() && it->line == line; ++it)
        found.append(*it);
    return found;
}

void MessageLog::AppendToText(const QString &given, bool replacesOpenLine)
{
    QString shown = given;
    shown.replace(QChar(0), QChar(0x2400));
    // A text too long by itself fills the box as far as it goes, and keeps its
    // line end: what follows must not be taken for more of its line.
    if (shown.size() > MaxTextLength) {
        const qsizetype ending = shown.endsWith(u"\r\n") ? 2 : shown.endsWith(u'\n') || shown.endsWith(u'\r') ? 1 : 0;
        qsizetype room = MaxTextLength - ending;
        if (shown[room - 1].isHighSurrogate())
            --room;
        shown = shown.first(room) + shown.last(ending);
    }
    QStringView incoming = shown;
    if (Kept().size() + incoming.size() > MaxTextLength)
        MakeRoom(Kept().size() + incoming.size() - MaxTextLength, incoming);
    text_ += incoming;
    if (replacesOpenLine)
        locations_.ReplacePartialLine(incoming);
    else
        locations_.Feed(incoming);
    emit TextChanged();
}

namespace {

// Where the first line that starts at or after pos begins; -1 when none does.
qsizetype LineStartFrom(QStringView text, qsizetype pos)
{
    if (text[pos - 1] == u'\n' || (text[pos - 1] == u'\r' && (pos == text.size() || text[pos] != u'\n')))
        return pos;
    const qsizetype end = NextLineEnd(text, pos);
    if (end == text.size())
        return -1;
    return text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? end + 2 : end + 1;
}

// Every LF ends a line, and so does every CR but that of a CR LF. Counted in
// one branch-free pass on 16-bit counters, which the compiler vectorises
// without widening, in blocks short enough for them: every character of a
// flood passes here.
qint64 LineEndsIn(QStringView text)
{
    constexpr qsizetype Block = 0xFFFF;
    const char16_t *c = text.utf16();
    const qsizetype size = text.size();
    if (size == 0)
        return 0;
    qint64 lineEnds = 0;
    for (qsizetype from = 0; from + 1 < size; from += Block) {
        const qsizetype end = qMin(from + Block, size - 1);
        char16_t inBlock = 0;
        for (qsizetype i = from; i < end; ++i)
            inBlock += (c[i] == u'\n') | ((c[i] == u'\r') & (c[i + 1] != u'\n'));
        lineEnds += inBlock;
    }
    return lineEnds + (c[size - 1] == u'\n' || c[size - 1] == u'\r');
}

} // namespace

// The oldest whole lines go until excess characters are free. When no line ends
// after that point, the whole text goes, the line still being received too.
void MessageLog::MakeRoom(qsizetype excess, QStringView &incoming)
{
    const qsizetype cut = LineStartFrom(Kept(), excess);
    if (cut < 0) {
        text_.clear();
        textStart_ = 0;
        ++generation_;
        droppedCharacters_ = 0;
        firstLine_ = locations_.CurrentLine();
    } else {
        firstLine_ += LineEndsIn(Kept().first(cut));
        droppedCharacters_ += cut;
        textStart_ += cut;
        if (textStart_ >= MaxTextLength)
            Text();
    }
    // The LF of a CR LF whose CR went with the old lines belongs to that line end.
    if (Kept().isEmpty() && locations_.AwaitsLineFeed() && incoming.startsWith(u'\n')) {
        locations_.Feed(incoming.first(1));
        incoming = incoming.sliced(1);
    }
    locations_.ForgetLinesBefore(firstLine_);
    while (!styles_.empty() && styles_.front().line < firstLine_)
        styles_.pop_front();
}

const QString &MessageLog::Text() const
{
    if (textStart_ > 0) {
        text_.remove(0, textStart_);
        textStart_ = 0;
    }
    return text_;
}

void PutMessage(AppContext &ctx, const QString &text)
{
    if (ctx.messageLog)
        ctx.messageLog->PutMessage(text);
}
