#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The bytes of a profile file as they are kept on disk.
enum class TextEncoding { Utf8, Utf8Bom, Cp932 };

// The parsed content of one profile file. Lines keep their bytes as read, so an
// edit changes only the lines it touches (plus the line ends, always CR LF when
// written). Section and key names match without regard to letter case; the first
// occurrence of a section, and of a key within it, is the one that counts.
class ProfileText
{
public:
    // Valid UTF-8 (with or without a BOM) is read as UTF-8, anything else as CP932.
    static ProfileText Parse(const QByteArray &bytes);

    QByteArray Serialize() const;
    TextEncoding Encoding() const { return encoding_; }

    // The value of key (trimmed, one pair of enclosing quotes removed, cut at a
    // NUL), or nullptr when the section or key is absent.
    const QString *Value(const QString &section, const QString &key) const;
    // Section names in file order, each name once; empty names are left out.
    QStringList SectionNames() const;

    // The edits give true when the text changed. SetValue appends a missing
    // section at the end and a missing key at the end of its section.
    bool SetValue(const QString &section, const QString &key, const QString &value);
    bool RemoveKey(const QString &section, const QString &key);
    bool RemoveSection(const QString &section);
    // Removes every section of this name and appends it anew as the last one,
    // with the entries in order (entries with an empty value are left out).
    void ReplaceSectionAtEnd(const QString &section, const QList<std::pair<QString, QString>> &entries);

    // The length of text in bytes of encoding.
    static qsizetype EncodedSize(QStringView text, TextEncoding encoding);
    // text cut to at most maxBytes bytes of encoding, never inside a character.
    static QString CutToBytes(const QString &text, TextEncoding encoding, qsizetype maxBytes);

private:
    // A section or key name that hashes and compares without regard to letter case.
    struct Name
    {
        QString text;
        bool operator==(const Name &other) const
        {
            return text.compare(other.text, Qt::CaseInsensitive) == 0;
        }
        static size_t Hash(const QString &text, size_t seed) noexcept;
        friend size_t qHash(const Name &name, size_t seed) noexcept { return Hash(name.text, seed); }
    };
    struct Entry
    {
        qsizetype line;
        QString value;
    };
    struct Section
    {
        QString name;
        qsizetype header; // line of "[name]"
        qsizetype end;    // one past its last line
        qsizetype lastFilled; // last line that is not blank; header when none
        QHash<Name, Entry> entries; // first occurrence of each key
    };

    void Reindex();
    class LineDecoder;
    Section ParseSection(LineDecoder &decode, qsizetype header, qsizetype end) const;
    const Section *FindSection(const QString &section) const;
    QByteArray Encode(const QString &line) const;
    void MakeEncodable(const QString &text);

    TextEncoding encoding_ = TextEncoding::Utf8;
    QList<QByteArray> lines_; // without their line ends
    QList<Section> sections_;
    QHash<Name, qsizetype> sectionIndex_; // first occurrence of each name
};
