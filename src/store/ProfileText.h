#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bytes of a profile file as they are kept on disk.
enum class TextEncoding { Utf8, Utf8Bom, Cp932 };

// The parsed content of one profile file. Lines keep their bytes as read, so an
// edit changes only the lines it touches (plus the line ends, always CR LF when
// written). Section and key names match without regard to letter case; the first
// occurrence of a section, and of a key within it, is the one that counts.
// Edits update the parse in place: their cost grows with the section they
// touch, not with the file.
class ProfileText
{
public:
    // UTF-8 (with or without a BOM) unless bytes that are not UTF-8 outnumber its
    // characters, else CP932; a character cut by the end of its line is no fault.
    static ProfileText Parse(const QByteArray &bytes);
    // The encoding Parse takes the bytes to be in.
    static TextEncoding EncodingOf(const QByteArray &bytes);

    QByteArray Serialize() const;
    TextEncoding Encoding() const { return encoding_; }

    // The value of key (trimmed, one pair of enclosing quotes removed, cut at a
    // NUL), or nullptr when the section or key is absent.
    const QString *Value(const QString &section, const QString &key) const;
    // Section names in file order, each name once; empty names are left out.
    QStringList SectionNames() const;

    // Whether the file's encoding holds text. When it does not (CP932), an edit
    // turns the whole file to UTF-8, which may only be done when the file can
    // turn to UTF-8 without losing a byte: when every line of it decodes.
    bool Holds(QStringView text) const;
    bool MayTurnToUtf8() const;
    // Whether bytes serialized from this text read back in its encoding. A
    // CP932 file whose bytes pass for UTF-8 once an edit took away the rest
    // turns to UTF-8, but one with bytes CP932 cannot decode cannot turn: it
    // would read back as UTF-8, every character it holds as others. Such bytes
    // are not to be written.
    bool ReadsBackInItsEncoding(const QByteArray &serialized) const;

    // The edits give true when the text changed. A text they write that the
    // encoding does not hold turns the file to UTF-8 (see MayTurnToUtf8).
    // SetValue appends a missing section at the end and a missing key at the
    // end of its section.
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
            // Names are mostly asked for as they are written.
            return text == other.text || text.compare(other.text, Qt::CaseInsensitive) == 0;
        }
        static size_t Hash(const QString &text, size_t seed) noexcept;
        friend size_t qHash(const Name &name, size_t seed) noexcept { return Hash(name.text, seed); }
    };
    struct Entry
    {
        qsizetype line; // in the lines of its section
        QString value;
    };
    struct Section
    {
        QString name;
        QList<QByteArray> lines;    // lines[0] is "[name]"
        qsizetype lastFilled = 0;   // last line that is not blank; 0 when none
        QHash<Name, Entry> entries; // first occurrence of each key
    };

    class LineDecoder;
    static Section ParseSection(LineDecoder &decode, QList<QByteArray> lines);
    static void IndexEntries(LineDecoder &decode, Section &section);
    static void ReadEntry(LineDecoder &decode, Section &section, qsizetype at);
    void IndexSections();
    Section *FindSection(const QString &section);
    const Section *FindSection(const QString &section) const;
    void AppendSection(const QString &section, const QList<QByteArray> &body);
    void AppendKeyLine(Section &section, const QByteArray &line);
    QByteArray Encode(const QString &line) const;
    void MakeEncodable(const QString &text);
    void TurnToUtf8();
    template <typename Visit> void ForEachLine(Visit visit) const;

    TextEncoding encoding_ = TextEncoding::Utf8;
    QList<QByteArray> preamble_; // lines before the first section
    QList<Section> sections_;
    QHash<Name, qsizetype> sectionIndex_; // first occurrence of each name
};
