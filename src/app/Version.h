#pragma once

#include <QString>

// What the program says about itself (title, version dialog, settings names).
namespace Version {
inline constexpr int Major = 0;
inline constexpr int Minor = 12;
inline constexpr int Revision = 0;
inline const QString ProductName = QStringLiteral("quandelory");
inline const QString CompanyName = QStringLiteral("Pelmarux");
inline const QString Copyright = QStringLiteral("Copyright (C) 2026 Pelmarux");
// Title of message boxes that give no title of their own.
inline const QString AppTitle = QStringLiteral("quandelory");
} // namespace Version
