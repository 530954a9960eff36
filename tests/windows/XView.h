#pragma once

#include <QPoint>
#include <QtGlobal>

typedef struct _XDisplay Display;

// The test's own look at the X server, as a user would see it.
class XView
{
public:
    XView();
    ~XView();
    XView(const XView &) = delete;
    XView &operator=(const XView &) = delete;

    bool IsMapped(quintptr window) const;
    QPoint RootPosition(quintptr window) const;
    // True while a window manager holds a small probe window of ours in its frame.
    bool WindowManagerIsManaging() const;
    // Sends a key press to whichever window has the keyboard focus.
    void PressKeyOnFocus(const char *keysym) const;

private:
    Display *display_;
    mutable unsigned long probe_ = 0;
};
