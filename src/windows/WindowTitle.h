#pragma once

#include <QString>

// "hello [C] - quandelory Ver 0.12", with " [デバッグ版 3]" behind it when the
// revision is greater than 0.
QString ComposeProjectTitle(const QString &projectName, const QString &langName, int major, int minor,
                            int revision);
