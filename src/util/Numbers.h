#pragma once

#include <QString>
#include <optional>

// The leading integer of a settings text (blanks before it allowed), saturated
// to the int range; nothing when the text does not begin with one ("12abc" -> 12).
std::optional<qint64> LeadingInteger(const QString &text);
