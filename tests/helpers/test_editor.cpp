// A tiny X11 "editor" for the capture tests. It maps top-level windows after a
// delay and reports what happens to it, one line at a time, into a file:
//   arg <word>        each argument after the options
//   map <id> <ns>     an unowned top-level window mapped (steady clock, ns)
//   transient <id>    a window with WM_TRANSIENT_FOR mapped
//   override <id>     an override-redirect window mapped
//   key <keysym>      a key pressed in one of its windows
//   press <button>    a mouse button pressed in one of its windows
//   release <button>  a mouse button released (where the press was ours)
//   close <id>        a WM_DELETE_WINDOW request received
//   configure <w> <h> <x> <y> real|synthetic   a ConfigureNotify of a main window
//   popup <x> <y>     where a popup would open for a right click: the click's
//                     position plus the window's root position as the editor
//                     knows it from ConfigureNotify, as toolkits do
//   take_focus <id>   WM_TAKE_FOCUS received; the editor focused its widget <id>
// Options: --report FILE, --delay MS (before the first window), --windows N,
// --gap MS (between windows), --transient, --override, --fork (a child maps the
// windows; the parent ends soon after), --ignore-close, --size WxH, --no-mouse
// (its windows take no button events, so these go on to the window's parent),
// --resize-after-map WxH (asks for that size right after mapping, as GTK and Qt
// programs do; and again when, taken into another window, it is told its
// place there by a synthetic ConfigureNotify), --resize-on-key WxH (asks for it when "r" is pressed),
// --dialog-on-key (maps a dialog, transient for its window, when "d" is
// pressed), --title-on-key (titles its window "<first argument> - edited" when
// "t" is pressed), --withdraw-on-key (withdraws its window when "q" is pressed and
// ends a second later), --globally-active (no input hint; takes the focus into
// a widget window of its own when sent WM_TAKE_FOCUS).
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Options
{
    std::string report;
    int delayMs = 0;
    int windows = 1;
    int gapMs = 50;
    bool transient = false;
    bool overrideRedirect = false;
    bool fork = false;
    bool ignoreClose = false;
    bool noMouse = false;
    bool dialogOnKey = false;
    bool withdrawOnKey = false;
    bool globallyActive = false;
    bool titleOnKey = false;
    int width = 320;
    int height = 200;
    int resizeAfterMap[2] = {0, 0};
    int resizeOnKey[2] = {0, 0};
    // As a one-instance editor: the file goes to this window of a running
    // instance, which then names it in its title, and this process ends.
    unsigned long handTo = 0;
    std::vector<std::string> words;
};

FILE *g_report = nullptr;

void Report(const std::string &line)
{
    if (!g_report)
        return;
    std::fprintf(g_report, "%s\n", line.c_str());
    std::fflush(g_report);
}

Options Parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--report") o.report = next();
        else if (a == "--delay") o.delayMs = std::atoi(next().c_str());
        else if (a == "--windows") o.windows = std::atoi(next().c_str());
        else if (a == "--gap") o.gapMs = std::atoi(next().c_str());
        else if (a == "--transient") o.transient = true;
        else if (a == "--override") o.overrideRedirect = true;
        else if (a == "--fork") o.fork = true;
        else if (a == "--ignore-close") o.ignoreClose = true;
        else if (a == "--no-mouse") o.noMouse = true;
        else if (a == "--size") std::sscanf(next().c_str(), "%dx%d", &o.width, &o.height);
        else if (a == "--resize-after-map") std::sscanf(next().c_str(), "%dx%d", &o.resizeAfterMap[0], &o.resizeAfterMap[1]);
        else if (a == "--resize-on-key") std::sscanf(next().c_str(), "%dx%d", &o.resizeOnKey[0], &o.resizeOnKey[1]);
        else if (a == "--dialog-on-key") o.dialogOnKey = true;
        else if (a == "--withdraw-on-key") o.withdrawOnKey = true;
        else if (a == "--globally-active") o.globallyActive = true;
        else if (a == "--title-on-key") o.titleOnKey = true;
        else if (a == "--hand-to") o.handTo = std::strtoul(next().c_str(), nullptr, 10);
        else o.words.push_back(a);
    }
    return o;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

long long SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Editor
{
public:
    Editor(Display *d, const Options &o) : d_(d), o_(o)
    {
        protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
        deleteWindow_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
        takeFocus_ = XInternAtom(d_, "WM_TAKE_FOCUS", False);
        pidAtom_ = XInternAtom(d_, "_NET_WM_PID", False);
        iconAtom_ = XInternAtom(d_, "_NET_WM_ICON", False);
    }

    Window Create(bool overrideRedirect, const char *title)
    {
        const Options &o = o_;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = overrideRedirect;
        attributes.background_pixel = WhitePixel(d_, DefaultScreen(d_));
        attributes.event_mask = KeyPressMask | StructureNotifyMask | FocusChangeMask | ExposureMask;
        if (!o.noMouse)
            attributes.event_mask |= ButtonPressMask | ButtonReleaseMask;
        const Window w = XCreateWindow(d_, DefaultRootWindow(d_), 40, 40, o.width, o.height, 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XStoreName(d_, w, title);
        Atom protocols[] = {deleteWindow_, takeFocus_};
        XSetWMProtocols(d_, w, protocols, o.globallyActive ? 2 : 1);
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(d_, w, pidAtom_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        // A 16 x 16 icon of opaque red.
        std::vector<unsigned long> icon(2 + 16 * 16, 0xffff0000UL);
        icon[0] = icon[1] = 16;
        XChangeProperty(d_, w, iconAtom_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(icon.data()), int(icon.size()));
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = !o.globallyActive;
        XSetWMHints(d_, w, &hints);
        if (o.globallyActive) {
            widget_ = XCreateSimpleWindow(d_, w, 0, 0, 1, 1, 0, 0, 0);
            XSelectInput(d_, widget_, KeyPressMask);
            XMapWindow(d_, widget_);
        }
        ++live_;
        return w;
    }

    void Map(Window w, const char *kind)
    {
        XMapWindow(d_, w);
        XFlush(d_);
        if (std::string(kind) == "map")
            main_ = w;
        Report(std::string(kind) + " " + std::to_string(w) + " " + std::to_string(SteadyNs()));
    }

    void RequestSize(const int size[2])
    {
        if (main_ && size[0] > 0 && size[1] > 0)
            XResizeWindow(d_, main_, unsigned(size[0]), unsigned(size[1]));
        XFlush(d_);
    }

    Window MapDialog(Window owner)
    {
        const Window w = Create(false, "dialog");
        XSetTransientForHint(d_, w, owner);
        Map(w, "transient");
        return w;
    }

    int Run(bool ignoreClose)
    {
        while (live_ > 0) {
            XEvent e;
            if (withdrawnAt_ && !XPending(d_)) {
                // Withdrawn, as an editor that hides its window before it ends.
                if (SteadyNs() - withdrawnAt_ > 1000000000LL)
                    return 0;
                SleepMs(10);
                continue;
            }
            XNextEvent(d_, &e);
            if (e.type == Expose) {
                // A black square in the corner shows that what the editor draws reaches the screen.
                XFillRectangle(d_, e.xexpose.window, DefaultGC(d_, DefaultScreen(d_)), 10, 10, 40, 40);
            } else if (e.type == KeyPress) {
                char text[8];
                KeySym sym = NoSymbol;
                XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                const char *name = XKeysymToString(sym);
                Report(std::string("key ") + (name ? name : "?"));
                OnKey(sym);
            } else if (e.type == ButtonPress || e.type == ButtonRelease) {
                Report((e.type == ButtonPress ? "press " : "release ") + std::to_string(e.xbutton.button));
                if (e.type == ButtonPress && e.xbutton.button == Button3)
                    Report("popup " + std::to_string(rootX_ + e.xbutton.x) + " " + std::to_string(rootY_ + e.xbutton.y));
            } else if (e.type == ReparentNotify && e.xreparent.window == main_) {
                layOutWhenPlaced_ = e.xreparent.parent != DefaultRootWindow(d_);
            } else if (e.type == ConfigureNotify && e.xconfigure.window == main_) {
                OnConfigure(e.xconfigure);
            } else if (e.type == ClientMessage && e.xclient.message_type == protocols_
                       && static_cast<Atom>(e.xclient.data.l[0]) == takeFocus_) {
                XSetInputFocus(d_, widget_, RevertToParent, static_cast<Time>(e.xclient.data.l[1]));
                XFlush(d_);
                Report("take_focus " + std::to_string(widget_));
            } else if (e.type == ClientMessage && e.xclient.message_type == protocols_
                       && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow_) {
                Report("close " + std::to_string(e.xclient.window));
                if (!ignoreClose)
                    XDestroyWindow(d_, e.xclient.window);
            } else if (e.type == DestroyNotify) {
                --live_;
            }
        }
        return 0;
    }

private:
    void OnKey(KeySym sym)
    {
        if (sym == XK_r)
            RequestSize(o_.resizeOnKey);
        else if (sym == XK_t && o_.titleOnKey && main_ && !o_.words.empty())
            XStoreName(d_, main_, (o_.words.front() + " - edited").c_str());
        else if (sym == XK_d && o_.dialogOnKey && main_)
            MapDialog(main_);
        else if (sym == XK_q && o_.withdrawOnKey && main_) {
            XWithdrawWindow(d_, main_, DefaultScreen(d_));
            XFlush(d_);
            withdrawnAt_ = SteadyNs();
        }
    }

    // As toolkits do: a real event's position is relative to the parent, so the
    // root position is asked for; a synthetic one (from a window manager) is
    // already in root coordinates.
    void OnConfigure(const XConfigureEvent &c)
    {
        if (c.send_event) {
            rootX_ = c.x;
            rootY_ = c.y;
        } else {
            Window child = 0;
            XTranslateCoordinates(d_, main_, DefaultRootWindow(d_), 0, 0, &rootX_, &rootY_, &child);
        }
        // Told its place inside another window, it lays itself out anew.
        if (c.send_event && layOutWhenPlaced_) {
            layOutWhenPlaced_ = false;
            RequestSize(o_.resizeAfterMap);
        }
        Report("configure " + std::to_string(c.width) + " " + std::to_string(c.height) + " "
               + std::to_string(c.x) + " " + std::to_string(c.y) + (c.send_event ? " synthetic" : " real"));
    }

    Display *d_;
    const Options &o_;
    Atom protocols_, deleteWindow_, takeFocus_, pidAtom_, iconAtom_;
    Window main_ = 0;
    Window widget_ = 0;
    int rootX_ = 0, rootY_ = 0;
    long long withdrawnAt_ = 0;
    bool layOutWhenPlaced_ = false;
    int live_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const Options o = Parse(argc, argv);
    if (!o.report.empty())
        g_report = std::fopen(o.report.c_str(), "a");
    for (const std::string &w : o.words)
        Report("arg " + w);
    if (o.fork) {
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child > 0) {
            // The parent ends while the child is still starting: its windows
            // must be found through the child alone.
            SleepMs(o.delayMs / 2);
            return 0;
        }
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    // As toolkits do: a focus change on a window that is not viewable yet, or
    // gone, is no reason to end.
    XSetErrorHandler([](Display *, XErrorEvent *error) {
        Report("xerror " + std::to_string(int(error->error_code)));
        return 0;
    });
    if (o.handTo != 0) {
        const std::string &path = o.words.empty() ? std::string() : o.words.back();
        XStoreName(d, o.handTo, (path.substr(path.rfind('/') + 1) + " - test editor").c_str());
        XCloseDisplay(d);
        return 0;
    }
    Editor editor(d, o);
    SleepMs(o.delayMs);
    if (o.overrideRedirect)
        editor.Map(editor.Create(true, "override"), "override");
    Window first = 0;
    for (int i = 0; i < o.windows; ++i) {
        if (i > 0)
            SleepMs(o.gapMs);
        const std::string title = "test editor " + std::to_string(i + 1);
        const Window w = editor.Create(false, title.c_str());
        if (!first)
            first = w;
        editor.Map(w, "map");
    }
    if (o.transient && first)
        editor.MapDialog(first);
    editor.RequestSize(o.resizeAfterMap);
    const int status = editor.Run(o.ignoreClose);
    XCloseDisplay(d);
    return status;
}
