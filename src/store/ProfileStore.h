#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class MessageBoxService;

// Reads and writes profile files (sections in brackets, key=value lines): the
// settings file, project files and language files. Every read sees every write
// and every change made to the file by someone else; a parsed file may be cached.
// Files are UTF-8 unless most of their non-ASCII bytes are not (a BOM is
// accepted), otherwise CP932, and are written back in the encoding they were
// read in, with CR LF. A value is written so that it reads back as written.
// Writes replace the file atomically.
class ProfileStore
{
public:
    explicit ProfileStore(MessageBoxService *messages = nullptr);
    ~ProfileStore();
    ProfileStore(const ProfileStore &) = delete;
    ProfileStore &operator=(const ProfileStore &) = delete;

    // Where the warning of a failed write is shown. May be null (no warning).
    void SetMessageBoxService(MessageBoxService *messages);

    // The value of key in section, cut to 255 bytes of the file's encoding, or
    // def when the file, section or key is absent.
    QString GetIniString(const QString &section, const QString &key, const QString &def,
                         const QString &file) const;
    // The same without the cut: for values that are written back, where a cut
    // would lose data (the paths of the project's files).
    QString GetIniStringUncut(const QString &section, const QString &key, const QString &def,
                              const QString &file) const;

    // All section names in file order, within the 1024-byte list rule.
    QStringList GetIniSectionNames(const QString &file) const;

    // key and a non-empty value: set; empty value: delete the key;
    // no key (std::nullopt): delete the whole section.
    // A failed write shows "<path>\nへの書き込みに失敗しました" and returns normally.
    void WriteIniString(const QString &section, const std::optional<QString> &key,
                        const QString &value, const QString &file);

    // Deletes each of these sections and writes it anew at the end of the file,
    // in the order given, as one file write. A failed write warns like
    // WriteIniString and leaves the file as it was.
    struct Section
    {
        QString name;
        QList<std::pair<QString, QString>> entries; // key, value
    };
    void ReplaceIniSections(const QList<Section> &sections, const QString &file);

    // While a batch is open, writes change this store's copy of the file at once
    // (its reads see them) and reach the disk when the outermost batch closes,
    // as one write of each changed file: a file written whole for each of many
    // values (the placements saved at exit) takes as long as its disk does to
    // sync it that many times. A failed write then warns once for the file.
    class Batch
    {
    public:
        explicit Batch(ProfileStore &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ProfileStore &store_;
    };

private:
    struct Impl;
    Impl *d;
};
