#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A fuzz input taken apart piece by piece: pieces are separated by a byte that
// seed files seldom hold, so that a seed (a settings file, a project, a line of
// tool output) is one whole piece and the fuzzer's mutations split it anew.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size)
        : bytes_(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)))
    {
    }

    bool AtEnd() const { return at_ >= bytes_.size(); }

    QByteArray Bytes()
    {
        qsizetype end = bytes_.indexOf(Separator, at_);
        if (end < 0)
            end = bytes_.size();
        QByteArray piece = bytes_.mid(at_, end - at_);
        at_ = end + 1;
        return piece;
    }
    QString Text() { return QString::fromUtf8(Bytes()); }
    // The rest of the input, whatever it holds.
    QByteArray Rest()
    {
        QByteArray rest = bytes_.mid(at_);
        at_ = bytes_.size();
        return rest;
    }
    // One byte of choice; 0 at the end.
    uint8_t Choice()
    {
        return at_ < bytes_.size() ? uint8_t(bytes_.at(at_++)) : 0;
    }

private:
    static constexpr char Separator = '\x01';
    QByteArray bytes_;
    qsizetype at_ = 0;
};

// An invariant that must hold: a failure aborts, which the fuzzer reports.
#define FUZZ_CHECK(condition)                                                                         \
    do {                                                                                              \
        if (!(condition)) {                                                                           \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                             \
        }                                                                                             \
    } while (false)
