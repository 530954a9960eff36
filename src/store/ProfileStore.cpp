#include "store/ProfileStore.h"

#include "platform/MessageBoxService.h"
#include "store/ProfileText.h"
#include "util/EventLoopPass.h"
#include "util/SafeWrite.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qsizetype ValueBytes = 255;
constexpr qsizetype SectionListBytes = 1024;

// A file changed twice within one tick of the file system's clock keeps its size
// and times. A file changed this recently is compared byte by byte instead of
// being trusted on its stamp.
constexpr qint64 UnsettledNs = 2'000'000'000;

struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    // Anyone may set a file's modification time back; the change time follows
    // every change and cannot be set.
    qint64 ctimeNs = 0;

    bool operator==(const FileStamp &) const = default;
};

qint64 ToNs(const timespec &time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

FileStamp StampOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino, st.st_size, ToNs(st.st_mtim), ToNs(st.st_ctim)};
}

bool IsSettled(const FileStamp &stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ToNs(now) - std::max(stamp.mtimeNs, stamp.ctimeNs) >= UnsettledNs;
}

std::optional<struct stat> StatPath(const QByteArray &native)
{
    struct stat st{};
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0)
        return std::nullopt;
    return st;
}

std::optional<struct stat> StatPath(const QString &file) { return StatPath(QFile::encodeName(file)); }

// Like a read-only attribute, a file without any write permission bit is never
// replaced, not even by root.
bool MayReplace(const QString &file)
{
    const auto st = StatPath(file);
    if (!st)
        return true;
    return S_ISREG(st->st_mode) && (st->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
        && ::access(QFile::encodeName(file).constData(), W_OK) == 0;
}

// Line breaks (and a NUL, which ends the text for a reader) cannot be stored in one line.
bool BreaksLine(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

QString BeforeNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.first(nul);
}

// Cached files are checked against the disk at most once per pass of the event
// loop: a change made by someone else is seen by the next action, while a
// procedure that reads a thousand keys checks the file once. A write by any
// store starts a new pass for every cached file. Outside a running event loop
// every read checks.

struct CachedFile
{
    QByteArray native; // the path in the file system's encoding
    FileStamp stamp;
    bool settled = false;
    QByteArray bytes;
    ProfileText text;
    quint64 checkedInPass = 0;
    bool unwritten = false; // changed in a batch that is still open
};

// Why a write did not happen, when it did not.
struct WriteResult
{
    bool done = true;
    QString unholdable; // a text the file cannot hold without losing bytes
};

WriteResult Failed() { return {false, {}}; }
WriteResult Refused(const QString &unholdable) { return {false, unholdable}; }

// The first of texts that the file cannot take without losing bytes, or nullptr.
// A text that the file's encoding does not hold turns the file to UTF-8, which
// holds all the others too; the file's own bytes must survive that.
const QString *Unholdable(const ProfileText &text, const QList<const QString *> &texts)
{
    for (const QString *written : texts) {
        if (!text.Holds(*written))
            return text.MayTurnToUtf8() ? nullptr : written;
    }
    return nullptr;
}

} // namespace

struct ProfileStore::Impl
{
    MessageBoxService *messages = nullptr;
    QHash<QString, CachedFile> cache; // by the path as the callers give it
    int openBatches = 0;
    QStringList unwritten; // files changed in the open batch, in order

    CachedFile *Load(const QString &file);
    std::pair<QString, TextEncoding> Read(const QString &section, const QString &key, const QString &def,
                                          const QString &file);
    CachedFile *Reload(const QString &file, CachedFile *cached, const QByteArray &native);
    void MarkChecked(const QString &file, CachedFile &entry) const;
    WriteResult Write(const QString &section, const std::optional<QString> &key,
                      const QString &value, const QString &file);
    WriteResult ReplaceSections(const QList<ProfileStore::Section> &sections, const QString &file);
    WriteResult Save(const QString &file, ProfileText &text);
    WriteResult WriteOut(const QString &file, CachedFile &entry);
    void WriteOutBatch();
    void Warn(const QString &file, const WriteResult &result) const;
};

// The cached file, checked against the disk, or nullptr when it is absent, not a
// regular file or unreadable.
CachedFile *ProfileStore::Impl::Load(const QString &file)
{
    const auto cached = cache.find(file);
    if (cached != cache.end()
        && (cached->unwritten || (cached->checkedInPass != 0 && cached->checkedInPass == EventLoopPass::Current())))
        return &*cached;
    const QByteArray native = cached != cache.end() ? cached->native : QFile::encodeName(file);
    const auto st = StatPath(native);
    if (!st || !S_ISREG(st->st_mode)) {
        cache.remove(file);
        return nullptr;
    }
    if (cached != cache.end() && cached->settled && cached->stamp == StampOf(*st)) {
        MarkChecked(file, *cached);
        return &*cached;
    }
    return Reload(file, cached != cache.end() ? &*cached : nullptr, native);
}

CachedFile *ProfileStore::Impl::Reload(const QString &file, CachedFile *cached,
                                       const QByteArray &native)
{
    QFile in(file);
    struct stat opened{};
    if (!in.open(QIODevice::ReadOnly) || ::fstat(in.handle(), &opened) != 0
        || !S_ISREG(opened.st_mode)) {
        cache.remove(file);
        return nullptr;
    }
    // Stamped before reading: a change during the read shows at the next check.
    const FileStamp stamp = StampOf(opened);
    QByteArray bytes = in.readAll();
    if (cached && cached->bytes == bytes) {
        cached->stamp = stamp;
        cached->settled = IsSettled(stamp);
        MarkChecked(file, *cached);
        return cached;
    }
    CachedFile &entry = cache[file];
    entry.native = native;
    entry.stamp = stamp;
    entry.settled = IsSettled(stamp);
    entry.text = ProfileText::Parse(bytes);
    entry.bytes = std::move(bytes);
    MarkChecked(file, entry);
    return &entry;
}

// A relative path names another file once the current folder changes, which
// the pass does not notice: such a path is checked at every read.
void ProfileStore::Impl::MarkChecked(const QString &file, CachedFile &entry) const
{
    entry.checkedInPass = file.startsWith(u'/') ? EventLoopPass::Current() : 0;
}

ProfileStore::ProfileStore(MessageBoxService *messages) : d(new Impl)
{
    d->messages = messages;
}

ProfileStore::~ProfileStore() { delete d; }

ProfileStore::Batch::Batch(ProfileStore &store) : store_(store) { ++store_.d->openBatches; }

ProfileStore::Batch::~Batch()
{
    if (--store_.d->openBatches == 0)
        store_.d->WriteOutBatch();
}

void ProfileStore::SetMessageBoxService(MessageBoxService *messages) { d->messages = messages; }

WriteResult ProfileStore::Impl::Write(const QString &section, const std::optional<QString> &key,
                                      const QString &value, const QString &file)
{
    // A line break would let a value turn into sections and keys of its own.
    if (BreaksLine(section) || (key && BreaksLine(*key)) || BreaksLine(value))
        return Failed();
    CachedFile *current = Load(file);
    if (!current && StatPath(file))
        return Failed(); // a folder, a device or an unreadable file is never replaced
    const bool deleting = !key || value.isEmpty();
    if (!current && deleting)
        return {}; // nothing to delete, and no file is created for it

    ProfileText created = ProfileText::Parse({});
    ProfileText &text = current ? current->text : created;
    if (const QString *lossy = deleting ? nullptr : Unholdable(text, {&section, &*key, &value}))
        return Refused(*lossy);
    const bool changed = !key            ? text.RemoveSection(section)
                         : value.isEmpty() ? text.RemoveKey(section, *key)
                                           : text.SetValue(section, *key, value);
    return changed ? Save(file, text) : WriteResult{};
}

WriteResult ProfileStore::Impl::ReplaceSections(const QList<ProfileStore::Section> &sections,
                                                const QString &file)
{
    for (const ProfileStore::Section &section : sections) {
        if (BreaksLine(section.name))
            return Failed();
        for (const auto &[key, value] : section.entries)
            if (BreaksLine(key) || BreaksLine(value))
                return Failed();
    }
    CachedFile *current = Load(file);
    if (!current && StatPath(file))
        return Failed();
    ProfileText created = ProfileText::Parse({});
    ProfileText &text = current ? current->text : created;
    QList<const QString *> written;
    for (const ProfileStore::Section &section : sections) {
        written.append(&section.name);
        for (const auto &[key, value] : section.entries)
            written.append({&key, &value});
    }
    if (const QString *lossy = Unholdable(text, written))
        return Refused(*lossy);
    for (const ProfileStore::Section &section : sections)
        text.ReplaceSectionAtEnd(section.name, section.entries);
    return Save(file, text);
}

// Keeps the edited text, which may be the cached one itself, and writes it
// unless a batch is open.
WriteResult ProfileStore::Impl::Save(const QString &file, ProfileText &text)
{
    CachedFile &entry = cache[file];
    if (&entry.text != &text)
        entry.text = std::move(text);
    if (openBatches == 0)
        return WriteOut(file, entry);
    if (!entry.unwritten) {
        entry.unwritten = true;
        unwritten.append(file);
    }
    return {};
}

// When the write fails, the cache forgets the file: the next read takes it
// from the disk again.
WriteResult ProfileStore::Impl::WriteOut(const QString &file, CachedFile &entry)
{
    entry.unwritten = false;
    QByteArray bytes = entry.text.Serialize();
    struct stat written{};
    if (!entry.text.ReadsBackInItsEncoding(bytes) || !MayReplace(file)
        || !SafeWrite::ReplaceFile(file, bytes, &written)) {
        cache.remove(file);
        return Failed();
    }
    EventLoopPass::StartNew(); // other stores, and other names of this file, look at the disk again
    entry.native = QFile::encodeName(file);
    entry.stamp = StampOf(written);
    entry.settled = IsSettled(entry.stamp);
    entry.bytes = std::move(bytes);
    MarkChecked(file, entry);
    return {};
}

void ProfileStore::Impl::WriteOutBatch()
{
    for (const QString &file : std::exchange(unwritten, {})) {
        const auto entry = cache.find(file);
        if (entry == cache.end() || !entry->unwritten)
            continue;
        const WriteResult result = WriteOut(file, *entry);
        if (!result.done)
            Warn(file, result);
    }
}

void ProfileStore::Impl::Warn(const QString &file, const WriteResult &result) const
{
    if (!messages)
        return;
    QString text = file + u'\n' + QStringLiteral("への書き込みに失敗しました");
    if (!result.unholdable.isEmpty())
        text += QStringLiteral("\n\n「") + result.unholdable
                + QStringLiteral("」にはこのファイルの文字コード (Shift_JIS) で表せない文字があります。"
                                 "ファイルに Shift_JIS として読めないバイトがあるため、"
                                 "UTF-8 に変換するとその内容が失われます。");
    messages->Show(MsgIcon::Warning, MsgButtons::Ok, QString(), text);
}

// The value of key, or def, with the encoding of the file that holds it.
std::pair<QString, TextEncoding> ProfileStore::Impl::Read(const QString &section, const QString &key,
                                                          const QString &def, const QString &file)
{
    const CachedFile *cached = Load(file);
    const QString *value = cached ? cached->text.Value(section, key) : nullptr;
    return {value ? *value : BeforeNul(def), cached ? cached->text.Encoding() : TextEncoding::Utf8};
}

QString ProfileStore::GetIniString(const QString &section, const QString &key, const QString &def,
                                   const QString &file) const
{
    const auto [value, encoding] = d->Read(section, key, def, file);
    return ProfileText::CutToBytes(value, encoding, ValueBytes);
}

QString ProfileStore::GetIniStringUncut(const QString &section, const QString &key, const QString &def,
                                        const QString &file) const
{
    return d->Read(section, key, def, file).first;
}

QStringList ProfileStore::GetIniSectionNames(const QString &file) const
{
    const CachedFile *cached = d->Load(file);
    if (!cached)
        return {};
    // Each name takes its bytes and a NUL; one more NUL closes the list.
    qsizetype used = 1;
    QStringList names;
    for (const QString &name : cached->text.SectionNames()) {
        used += ProfileText::EncodedSize(name, cached->text.Encoding()) + 1;
        if (used > SectionListBytes)
            break;
        names.append(name);
    }
    return names;
}

void ProfileStore::WriteIniString(const QString &section, const std::optional<QString> &key,
                                  const QString &value, const QString &file)
{
    const WriteResult result = d->Write(section, key, value, file);
    if (!result.done)
        d->Warn(file, result);
}

void ProfileStore::ReplaceIniSections(const QList<Section> &sections, const QString &file)
{
    const WriteResult result = d->ReplaceSections(sections, file);
    if (!result.done)
        d->Warn(file, result);
}
