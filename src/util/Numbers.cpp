/*
 * Reads the integer at the start of a text with one anchored pattern and caps its digits before
 * applying the sign.
 */
#include "util/Numbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

std::optional<qint64> LeadingInteger(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const auto match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured(2);
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    // Ten digits fit a qint64, so toLongLong cannot overflow here; "-9999999999" gives
    // -2147483647.
    const qint64 value = digits.size() > 10 ? intMax : std::min(digits.toLongLong(), intMax);
    return match.captured(1) == QLatin1String("-") ? -value : value;
}
