#include "store/ProfileText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
// The Windows flavour of Shift_JIS (0x5C is the backslash, NEC and IBM extensions).
constexpr const char *Cp932Name = "windows-31j";

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QStringView Unquote(QStringView value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes); // decodes only when the result is taken
    return !decoder.hasError();
}

struct KeyLine
{
    QStringView key;
    QStringView value;
};

// "key = value" inside a section; comments (';') and lines without '=' carry nothing.
std::optional<KeyLine> SplitKeyLine(QStringView trimmed)
{
    if (trimmed.startsWith(u';'))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return KeyLine{TrimBlanks(trimmed.first(eq)), TrimBlanks(trimmed.sliced(eq + 1))};
}

// A line opens a section when it starts with '[' after blanks. Blanks and '[' are
// single bytes that never stand inside a character in UTF-8 or CP932.
bool OpensSection(const QByteArray &line)
{
    for (const char byte : line) {
        if (byte != ' ' && byte != '\t')
            return byte == '[';
    }
    return false;
}

// "[name]": the name runs to the last ']', or to the end of the line without one.
QStringView SectionName(QStringView trimmed)
{
    const qsizetype close = trimmed.lastIndexOf(u']');
    return TrimBlanks(close < 0 ? trimmed.sliced(1) : trimmed.sliced(1, close - 1));
}

QString ValueOf(QStringView text)
{
    QString value = Unquote(text).toString();
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    return value;
}

} // namespace

// Agrees with the case-insensitive comparison: both fold code point by code point.
size_t ProfileText::Name::Hash(const QString &text, size_t seed) noexcept
{
    size_t hash = seed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        hash ^= QChar::toCaseFolded(c) + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
    }
    // The table picks buckets by the low bits, which the loop above mixes poorly
    // for names that differ only in their last characters (K0001, K0002, ...):
    // finish with a full avalanche so that such names do not cluster.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

class ProfileText::LineDecoder
{
public:
    explicit LineDecoder(TextEncoding encoding)
        : cp932_(encoding == TextEncoding::Cp932
                     ? QStringDecoder(Cp932Name, QStringConverter::Flag::Stateless)
                     : QStringDecoder())
    {
    }

    QString operator()(const QByteArray &line)
    {
        return cp932_.isValid() ? cp932_.decode(line) : QString::fromUtf8(line);
    }

private:
    QStringDecoder cp932_;
};

ProfileText ProfileText::Parse(const QByteArray &bytes)
{
    ProfileText text;
    QByteArray body = bytes;
    if (bytes.startsWith(Utf8Bom)) {
        text.encoding_ = TextEncoding::Utf8Bom;
        body = bytes.sliced(Utf8Bom.size());
    } else {
        text.encoding_ = IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Cp932;
    }
    if (!body.isEmpty()) {
        text.lines_ = body.split('\n');
        if (text.lines_.back().isEmpty())
            text.lines_.removeLast(); // the end of the last line, not a line of its own
        for (QByteArray &line : text.lines_) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
    }
    text.Reindex();
    return text;
}

QByteArray ProfileText::Serialize() const
{
    QByteArray bytes;
    if (encoding_ == TextEncoding::Utf8Bom)
        bytes = Utf8Bom;
    for (const QByteArray &line : lines_)
        bytes.append(line).append("\r\n");
    return bytes;
}

void ProfileText::Reindex()
{
    sections_.clear();
    sectionIndex_.clear();
    QList<qsizetype> headers;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (OpensSection(lines_.at(i)))
            headers.append(i);
    }
    LineDecoder decode(encoding_);
    for (qsizetype s = 0; s < headers.size(); ++s) {
        const qsizetype end = s + 1 < headers.size() ? headers.at(s + 1) : lines_.size();
        sections_.append(ParseSection(decode, headers.at(s), end));
        const Name name{sections_.last().name};
        if (!sectionIndex_.contains(name))
            sectionIndex_.insert(name, s);
    }
}

ProfileText::Section ProfileText::ParseSection(LineDecoder &decode, qsizetype header,
                                               qsizetype end) const
{
    const QString headerLine = decode(lines_.at(header));
    Section section{SectionName(TrimBlanks(headerLine)).toString(), header, end, header, {}};
    section.entries.reserve(end - header - 1);
    // Backwards, so that the first of repeated keys is the one that stays.
    for (qsizetype i = end - 1; i > header; --i) {
        const QString line = decode(lines_.at(i));
        const QStringView trimmed = TrimBlanks(line);
        if (section.lastFilled == header && !trimmed.isEmpty())
            section.lastFilled = i;
        if (const auto entry = SplitKeyLine(trimmed))
            section.entries.insert({entry->key.toString()}, {i, ValueOf(entry->value)});
    }
    return section;
}

const ProfileText::Section *ProfileText::FindSection(const QString &section) const
{
    const auto it = sectionIndex_.constFind({section});
    return it == sectionIndex_.cend() ? nullptr : &sections_.at(*it);
}

const QString *ProfileText::Value(const QString &section, const QString &key) const
{
    const Section *found = FindSection(section);
    if (!found)
        return nullptr;
    const auto it = found->entries.constFind({key});
    return it == found->entries.cend() ? nullptr : &it->value;
}

QStringList ProfileText::SectionNames() const
{
    QStringList names;
    for (qsizetype i = 0; i < sections_.size(); ++i) {
        const QString &name = sections_.at(i).name;
        if (!name.isEmpty() && sectionIndex_.value({name}) == i)
            names.append(name);
    }
    return names;
}

bool ProfileText::SetValue(const QString &section, const QString &key, const QString &value)
{
    MakeEncodable(section + key + value);
    const Section *found = FindSection(section);
    if (!found) {
        lines_.append(Encode(u'[' + section + u']'));
        lines_.append(Encode(key + u'=' + value));
    } else if (const auto it = found->entries.constFind({key}); it != found->entries.cend()) {
        LineDecoder decode(encoding_);
        const QString old = decode(lines_.at(it->line));
        const QByteArray line = Encode(SplitKeyLine(TrimBlanks(old))->key.toString() + u'=' + value);
        if (lines_.at(it->line) == line)
            return false;
        lines_[it->line] = line;
    } else {
        const qsizetype at = found->lastFilled + 1;
        lines_.insert(at, Encode(key + u'=' + value));
    }
    Reindex();
    return true;
}

bool ProfileText::RemoveKey(const QString &section, const QString &key)
{
    const Section *found = FindSection(section);
    if (!found || !found->entries.contains({key}))
        return false;
    LineDecoder decode(encoding_);
    for (qsizetype i = found->end - 1; i > found->header; --i) {
        const QString line = decode(lines_.at(i));
        const auto entry = SplitKeyLine(TrimBlanks(line));
        if (entry && SameName(entry->key, key))
            lines_.removeAt(i);
    }
    Reindex();
    return true;
}

bool ProfileText::RemoveSection(const QString &section)
{
    bool removed = false;
    for (qsizetype i = sections_.size() - 1; i >= 0; --i) {
        const Section &candidate = sections_.at(i);
        if (!SameName(candidate.name, section))
            continue;
        lines_.remove(candidate.header, candidate.end - candidate.header);
        removed = true;
    }
    if (removed)
        Reindex();
    return removed;
}

void ProfileText::ReplaceSectionAtEnd(const QString &section,
                                      const QList<std::pair<QString, QString>> &entries)
{
    QString all = section;
    for (const auto &[key, value] : entries)
        all += key + value;
    MakeEncodable(all);
    RemoveSection(section);
    lines_.append(Encode(u'[' + section + u']'));
    for (const auto &[key, value] : entries)
        if (!value.isEmpty())
            lines_.append(Encode(key + u'=' + value));
    Reindex();
}

QByteArray ProfileText::Encode(const QString &line) const
{
    if (encoding_ != TextEncoding::Cp932)
        return line.toUtf8();
    QStringEncoder encoder(Cp932Name, QStringConverter::Flag::Stateless);
    return encoder.encode(line);
}

void ProfileText::MakeEncodable(const QString &text)
{
    if (encoding_ != TextEncoding::Cp932)
        return;
    QStringEncoder encoder(Cp932Name, QStringConverter::Flag::Stateless);
    const QByteArray encoded = encoder.encode(text); // encodes only when the result is taken
    if (!encoder.hasError())
        return;
    // Text that CP932 cannot hold would be lost: the whole file turns to UTF-8 instead.
    LineDecoder decode(encoding_);
    for (QByteArray &line : lines_)
        line = decode(line).toUtf8();
    encoding_ = TextEncoding::Utf8;
}

namespace {

// Byte lengths in one encoding; one counter serves many texts.
class SizeCounter
{
public:
    explicit SizeCounter(TextEncoding encoding)
        : cp932_(encoding == TextEncoding::Cp932
                     ? QStringEncoder(Cp932Name, QStringConverter::Flag::Stateless)
                     : QStringEncoder())
    {
    }

    qsizetype operator()(QStringView text)
    {
        return cp932_.isValid() ? QByteArray(cp932_.encode(text)).size() : text.toUtf8().size();
    }

private:
    QStringEncoder cp932_;
};

} // namespace

qsizetype ProfileText::EncodedSize(QStringView text, TextEncoding encoding)
{
    return SizeCounter(encoding)(text);
}

QString ProfileText::CutToBytes(const QString &text, TextEncoding encoding, qsizetype maxBytes)
{
    // No UTF-16 unit takes more than 3 bytes in UTF-8 or 2 in CP932.
    if (text.size() * 3 <= maxBytes)
        return text;
    SizeCounter sizeOf(encoding);
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = sizeOf(QStringView(text).sliced(i, units));
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return text.first(i);
}
