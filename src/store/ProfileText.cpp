#include "store/ProfileText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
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

// How the bytes of a file fare as UTF-8: characters of two bytes or more, and
// bytes that begin no valid sequence. A sequence cut short by the end of its
// line (or of the file) is neither: a file cut by a full disk or a partial copy
// ends that way, and the line keeps that cut once more lines are written behind it.
struct Utf8Tally
{
    qsizetype multiByte = 0;
    qsizetype invalid = 0;
};

// The number of continuation bytes a lead byte takes, and the range its first
// one must lie in (which rules out overlong forms, surrogates and code points
// beyond U+10FFFF); 0 for a byte that leads nothing.
struct Utf8Lead
{
    int continuations = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
};

Utf8Lead LeadOf(uchar byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1};
    if (byte == 0xE0)
        return {2, 0xA0};
    if (byte == 0xED)
        return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {2};
    if (byte == 0xF0)
        return {3, 0x90};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {3};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F};
    return {0};
}

bool EndsLine(const QByteArray &bytes, qsizetype at)
{
    return at == bytes.size() || bytes.at(at) == '\r' || bytes.at(at) == '\n';
}

Utf8Tally TallyUtf8(const QByteArray &bytes)
{
    Utf8Tally tally;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar byte = uchar(bytes.at(i));
        if (byte < 0x80) {
            ++i;
            continue;
        }
        const Utf8Lead lead = LeadOf(byte);
        qsizetype next = i + 1;
        for (int c = 0; c < lead.continuations && next < bytes.size(); ++c, ++next) {
            const uchar cont = uchar(bytes.at(next));
            if (cont < (c == 0 ? lead.low : 0x80) || cont > (c == 0 ? lead.high : 0xBF))
                break;
        }
        if (lead.continuations > 0 && next - i == lead.continuations + 1)
            ++tally.multiByte;
        else if (lead.continuations == 0 || !EndsLine(bytes, next))
            ++tally.invalid;
        i = std::max(next, i + 1);
    }
    return tally;
}

// Decided once from the whole file: UTF-8 unless bytes that are not UTF-8
// outnumber its characters. A stray byte in a UTF-8 file, or a last character
// cut in half, leaves the file UTF-8; text in CP932 fails almost at every
// character.
TextEncoding DetectEncoding(const QByteArray &body)
{
    const Utf8Tally tally = TallyUtf8(body);
    return tally.invalid == 0 || tally.multiByte > tally.invalid ? TextEncoding::Utf8 : TextEncoding::Cp932;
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

bool IsBlankLine(const QByteArray &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](char byte) { return byte == ' ' || byte == '\t'; });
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

// The line that stores value under key. A value that the reader would change
// (blanks at its edges, a pair of enclosing quotes) goes into one more pair of
// quotes, which the reader takes off again.
QString KeyLineText(QStringView key, const QString &value)
{
    const bool changedByReading = ValueOf(TrimBlanks(value)) != value;
    return key.toString() + u'=' + (changedByReading ? u'"' + value + u'"' : value);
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
        // Names are mostly ASCII, whose folding needs no table.
        const char32_t folded = c < 0x80 ? (c >= u'A' && c <= u'Z' ? c + 32 : c) : QChar::toCaseFolded(c);
        hash ^= folded + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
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

    // Whether every line decoded so far was valid in the encoding.
    bool Clean() const { return !cp932_.isValid() || !cp932_.hasError(); }

private:
    QStringDecoder cp932_;
};

TextEncoding ProfileText::EncodingOf(const QByteArray &bytes)
{
    return bytes.startsWith(Utf8Bom) ? TextEncoding::Utf8Bom : DetectEncoding(bytes);
}

ProfileText ProfileText::Parse(const QByteArray &bytes)
{
    ProfileText text;
    text.encoding_ = EncodingOf(bytes);
    const QByteArray body = text.encoding_ == TextEncoding::Utf8Bom ? bytes.sliced(Utf8Bom.size()) : bytes;
    QList<QByteArray> lines;
    if (!body.isEmpty()) {
        lines = body.split('\n');
        if (lines.back().isEmpty())
            lines.removeLast(); // the end of the last line, not a line of its own
        for (QByteArray &line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
    }
    qsizetype i = 0;
    while (i < lines.size() && !OpensSection(lines.at(i)))
        text.preamble_.append(std::move(lines[i++]));
    LineDecoder decode(text.encoding_);
    while (i < lines.size()) {
        qsizetype end = i + 1;
        while (end < lines.size() && !OpensSection(lines.at(end)))
            ++end;
        text.sections_.append(ParseSection(
            decode, QList<QByteArray>(std::make_move_iterator(lines.begin() + i),
                                      std::make_move_iterator(lines.begin() + end))));
        i = end;
    }
    text.IndexSections();
    return text;
}

template <typename Visit>
void ProfileText::ForEachLine(Visit visit) const
{
    for (const QByteArray &line : preamble_)
        visit(line);
    for (const Section &section : sections_) {
        for (const QByteArray &line : section.lines)
            visit(line);
    }
}

// Copied line by line into one buffer of the final size: a settings file can
// hold hundreds of thousands of lines, and it is written whole at every change.
QByteArray ProfileText::Serialize() const
{
    const QByteArray head = encoding_ == TextEncoding::Utf8Bom ? Utf8Bom : QByteArray();
    qsizetype size = head.size();
    ForEachLine([&](const QByteArray &line) { size += line.size() + 2; });
    QByteArray bytes(size, Qt::Uninitialized);
    char *out = std::copy(head.cbegin(), head.cend(), bytes.data());
    ForEachLine([&](const QByteArray &line) {
        out = std::copy(line.cbegin(), line.cend(), out);
        *out++ = '\r';
        *out++ = '\n';
    });
    // An edit may take away what told the file's encoding. A UTF-8 file left
    // with more stray bytes than characters gets a BOM; a CP932 file whose bytes
    // now pass for UTF-8 turns to UTF-8, as it does for a text CP932 cannot hold.
    if (encoding_ == TextEncoding::Utf8Bom)
        return bytes;
    const TextEncoding readBack = DetectEncoding(bytes);
    if (encoding_ == TextEncoding::Utf8 && readBack != TextEncoding::Utf8)
        bytes.prepend(Utf8Bom);
    if (encoding_ == TextEncoding::Cp932 && readBack != TextEncoding::Cp932 && MayTurnToUtf8()) {
        ProfileText turned = *this;
        turned.TurnToUtf8();
        return turned.Serialize();
    }
    return bytes;
}

ProfileText::Section ProfileText::ParseSection(LineDecoder &decode, QList<QByteArray> lines)
{
    Section section;
    section.lines = std::move(lines);
    const QString header = decode(section.lines.first());
    section.name = SectionName(TrimBlanks(header)).toString();
    IndexEntries(decode, section);
    return section;
}

void ProfileText::IndexEntries(LineDecoder &decode, Section &section)
{
    section.entries.clear();
    section.entries.reserve(section.lines.size() - 1);
    section.lastFilled = 0;
    // Backwards, so that the first of repeated keys is the one that stays.
    for (qsizetype i = section.lines.size() - 1; i > 0; --i) {
        const QByteArray &bytes = section.lines.at(i);
        if (section.lastFilled == 0 && !IsBlankLine(bytes))
            section.lastFilled = i;
        const QString line = decode(bytes);
        if (const auto entry = SplitKeyLine(TrimBlanks(line)))
            section.entries.insert({entry->key.toString()}, {i, ValueOf(entry->value)});
    }
}

void ProfileText::IndexSections()
{
    sectionIndex_.clear();
    sectionIndex_.reserve(sections_.size());
    for (qsizetype s = 0; s < sections_.size(); ++s) {
        const Name name{sections_.at(s).name};
        if (!sectionIndex_.contains(name))
            sectionIndex_.insert(name, s);
    }
}

ProfileText::Section *ProfileText::FindSection(const QString &section)
{
    const auto it = sectionIndex_.constFind({section});
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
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

bool ProfileText::Holds(QStringView text) const
{
    if (encoding_ != TextEncoding::Cp932)
        return true;
    QStringEncoder encoder(Cp932Name, QStringConverter::Flag::Stateless);
    const QByteArray encoded = encoder.encode(text); // encodes only when the result is taken
    return !encoder.hasError();
}

bool ProfileText::ReadsBackInItsEncoding(const QByteArray &serialized) const
{
    return encoding_ != TextEncoding::Cp932 || EncodingOf(serialized) == TextEncoding::Cp932 || MayTurnToUtf8();
}

bool ProfileText::MayTurnToUtf8() const
{
    LineDecoder decode(encoding_);
    ForEachLine([&](const QByteArray &line) { (void)decode(line); });
    return decode.Clean();
}

bool ProfileText::SetValue(const QString &section, const QString &key, const QString &value)
{
    MakeEncodable(section + key + value);
    Section *found = FindSection(section);
    if (!found) {
        AppendSection(section, {Encode(KeyLineText(key, value))});
        return true;
    }
    LineDecoder decode(encoding_);
    if (const auto it = found->entries.constFind({key}); it != found->entries.cend()) {
        const qsizetype at = it->line;
        const QString old = decode(found->lines.at(at));
        const QByteArray line = Encode(KeyLineText(SplitKeyLine(TrimBlanks(old))->key, value));
        if (found->lines.at(at) == line)
            return false;
        found->lines[at] = line;
        ReadEntry(decode, *found, at);
        return true;
    }
    AppendKeyLine(*found, Encode(KeyLineText(key, value)));
    return true;
}

// A new key goes behind the last line of its section that is not blank,
// without a new parse of the section: no entry stands behind that line.
void ProfileText::AppendKeyLine(Section &section, const QByteArray &line)
{
    section.lines.insert(++section.lastFilled, line);
    if (OpensSection(line)) {
        // A key that begins with '[' opens a section of its own when read back.
        *this = Parse(Serialize());
        return;
    }
    LineDecoder decode(encoding_);
    ReadEntry(decode, section, section.lastFilled);
}

// The entry of one line that is new or changed; it counts unless the key
// stands on an earlier line too.
void ProfileText::ReadEntry(LineDecoder &decode, Section &section, qsizetype at)
{
    const QString line = decode(section.lines.at(at));
    const auto entry = SplitKeyLine(TrimBlanks(line));
    if (!entry)
        return;
    const Name name{entry->key.toString()};
    const auto existing = section.entries.constFind(name);
    if (existing == section.entries.cend() || existing->line >= at)
        section.entries.insert(name, {at, ValueOf(entry->value)});
}

bool ProfileText::RemoveKey(const QString &section, const QString &key)
{
    Section *found = FindSection(section);
    if (!found || !found->entries.contains({key}))
        return false;
    LineDecoder decode(encoding_);
    for (qsizetype i = found->lines.size() - 1; i > 0; --i) {
        const QString line = decode(found->lines.at(i));
        const auto entry = SplitKeyLine(TrimBlanks(line));
        if (entry && SameName(entry->key, key))
            found->lines.removeAt(i);
    }
    IndexEntries(decode, *found);
    return true;
}

bool ProfileText::RemoveSection(const QString &section)
{
    QList<qsizetype> removed;
    for (qsizetype i = sections_.size() - 1; i >= 0; --i) {
        if (SameName(sections_.at(i).name, section)) {
            sections_.removeAt(i);
            removed.prepend(i);
        }
    }
    if (removed.isEmpty())
        return false;
    // The other sections move up by the number of removed ones before them.
    sectionIndex_.remove({section});
    for (qsizetype &position : sectionIndex_)
        position -= std::lower_bound(removed.cbegin(), removed.cend(), position) - removed.cbegin();
    return true;
}

void ProfileText::ReplaceSectionAtEnd(const QString &section,
                                      const QList<std::pair<QString, QString>> &entries)
{
    QString all = section;
    for (const auto &[key, value] : entries)
        all += key + value;
    MakeEncodable(all);
    RemoveSection(section);
    QList<QByteArray> body;
    for (const auto &[key, value] : entries)
        if (!value.isEmpty())
            body.append(Encode(KeyLineText(key, value)));
    AppendSection(section, body);
}

void ProfileText::AppendSection(const QString &section, const QList<QByteArray> &body)
{
    QList<QByteArray> lines{Encode(u'[' + section + u']')};
    lines.append(body);
    LineDecoder decode(encoding_);
    sections_.append(ParseSection(decode, lines));
    const Name name{sections_.last().name};
    if (!sectionIndex_.contains(name))
        sectionIndex_.insert(name, sections_.size() - 1);
    // A key that begins with '[' opens a section of its own when read back.
    if (std::any_of(body.cbegin(), body.cend(), OpensSection))
        *this = Parse(Serialize());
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
    // Text that CP932 cannot hold would be lost: the whole file turns to UTF-8 instead.
    if (!Holds(text))
        TurnToUtf8();
}

void ProfileText::TurnToUtf8()
{
    LineDecoder decode(encoding_);
    const auto convert = [&](QList<QByteArray> &lines) {
        for (QByteArray &line : lines)
            line = decode(line).toUtf8();
    };
    convert(preamble_);
    for (Section &section : sections_)
        convert(section.lines);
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
