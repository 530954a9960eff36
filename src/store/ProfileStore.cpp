#include "store/ProfileStore.h"

#include "platform/MessageBoxService.h"
#include "store/ProfileText.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr qsizetype ValueBytes = 255;
constexpr qsizetype SectionListBytes = 1024;

// A file changed twice within one tick of the file system's clock keeps its size
// and time. A file whose time is this recent is compared byte by byte instead of
// being trusted on its stamp.
constexpr qint64 UnsettledNs = 2'000'000'000;

struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;

    bool operator==(const FileStamp &) const = default;
};

qint64 ToNs(const timespec &time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

FileStamp StampOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino, st.st_size, ToNs(st.st_mtim)};
}

bool IsSettled(const FileStamp &stamp)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ToNs(now) - stamp.mtimeNs >= UnsettledNs;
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

struct CachedFile
{
    QByteArray native; // the path in the file system's encoding
    FileStamp stamp;
    bool settled = false;
    QByteArray bytes;
    ProfileText text;
};

} // namespace

struct ProfileStore::Impl
{
    MessageBoxService *messages = nullptr;
    QHash<QString, CachedFile> cache; // by the path as the callers give it

    const ProfileText *Load(const QString &file);
    bool Write(const QString &section, const std::optional<QString> &key, const QString &value,
               const QString &file);
    bool Save(const QString &file, ProfileText text);
    bool ReplaceSections(const QList<ProfileStore::Section> &sections, const QString &file);
    void WarnWriteFailed(const QString &file) const;
};

// The parsed file, or nullptr when it is absent, not a regular file or unreadable.
const ProfileText *ProfileStore::Impl::Load(const QString &file)
{
    const auto cached = cache.find(file);
    const QByteArray native = cached != cache.end() ? cached->native : QFile::encodeName(file);
    const auto st = StatPath(native);
    if (!st || !S_ISREG(st->st_mode)) {
        cache.remove(file);
        return nullptr;
    }
    if (cached != cache.end() && cached->settled && cached->stamp == StampOf(*st))
        return &cached->text;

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
    if (cached != cache.end() && cached->bytes == bytes) {
        cached->stamp = stamp;
        cached->settled = IsSettled(stamp);
        return &cached->text;
    }
    CachedFile &entry = cache[file];
    entry.native = native;
    entry.stamp = stamp;
    entry.settled = IsSettled(stamp);
    entry.text = ProfileText::Parse(bytes);
    entry.bytes = std::move(bytes);
    return &entry.text;
}

bool ProfileStore::Impl::Write(const QString &section, const std::optional<QString> &key,
                               const QString &value, const QString &file)
{
    // A line break would let a value turn into sections and keys of its own.
    if (BreaksLine(section) || (key && BreaksLine(*key)) || BreaksLine(value))
        return false;
    const ProfileText *current = Load(file);
    if (!current && StatPath(file))
        return false; // a folder, a device or an unreadable file is never replaced
    const bool deleting = !key || value.isEmpty();
    if (!current && deleting)
        return true; // nothing to delete, and no file is created for it

    ProfileText text = current ? *current : ProfileText::Parse({});
    const bool changed = !key            ? text.RemoveSection(section)
                         : value.isEmpty() ? text.RemoveKey(section, *key)
                                           : text.SetValue(section, *key, value);
    return !changed || Save(file, std::move(text));
}

bool ProfileStore::Impl::ReplaceSections(const QList<ProfileStore::Section> &sections,
                                         const QString &file)
{
    for (const ProfileStore::Section &section : sections) {
        if (BreaksLine(section.name))
            return false;
        for (const auto &[key, value] : section.entries)
            if (BreaksLine(key) || BreaksLine(value))
                return false;
    }
    const ProfileText *current = Load(file);
    if (!current && StatPath(file))
        return false;
    ProfileText text = current ? *current : ProfileText::Parse({});
    for (const ProfileStore::Section &section : sections)
        text.ReplaceSectionAtEnd(section.name, section.entries);
    return Save(file, std::move(text));
}

void ProfileStore::Impl::WarnWriteFailed(const QString &file) const
{
    if (messages)
        messages->Show(MsgIcon::Warning, MsgButtons::Ok, QString(),
                       file + u'\n' + QStringLiteral("への書き込みに失敗しました"));
}

bool ProfileStore::Impl::Save(const QString &file, ProfileText text)
{
    cache.remove(file);
    if (!MayReplace(file))
        return false;
    QByteArray bytes = text.Serialize();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    if (const auto st = StatPath(file)) {
        const FileStamp stamp = StampOf(*st);
        cache.insert(file, {QFile::encodeName(file), stamp, IsSettled(stamp), std::move(bytes),
                            std::move(text)});
    }
    return true;
}

ProfileStore::ProfileStore(MessageBoxService *messages) : d(new Impl{messages, {}}) {}

ProfileStore::~ProfileStore() { delete d; }

void ProfileStore::SetMessageBoxService(MessageBoxService *messages) { d->messages = messages; }

QString ProfileStore::GetIniString(const QString &section, const QString &key, const QString &def,
                                   const QString &file) const
{
    const ProfileText *text = d->Load(file);
    const QString *value = text ? text->Value(section, key) : nullptr;
    const TextEncoding encoding = text ? text->Encoding() : TextEncoding::Utf8;
    return ProfileText::CutToBytes(value ? *value : BeforeNul(def), encoding, ValueBytes);
}

QStringList ProfileStore::GetIniSectionNames(const QString &file) const
{
    const ProfileText *text = d->Load(file);
    if (!text)
        return {};
    // Each name takes its bytes and a NUL; one more NUL closes the list.
    qsizetype used = 1;
    QStringList names;
    for (const QString &name : text->SectionNames()) {
        used += ProfileText::EncodedSize(name, text->Encoding()) + 1;
        if (used > SectionListBytes)
            break;
        names.append(name);
    }
    return names;
}

void ProfileStore::WriteIniString(const QString &section, const std::optional<QString> &key,
                                  const QString &value, const QString &file)
{
    if (!d->Write(section, key, value, file))
        d->WarnWriteFailed(file);
}

void ProfileStore::ReplaceIniSections(const QList<Section> &sections, const QString &file)
{
    if (!d->ReplaceSections(sections, file))
        d->WarnWriteFailed(file);
}
