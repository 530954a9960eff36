// A stand-in for the tools a language toolbar runs. The first argument picks
// the behaviour; see Usage().
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void WriteAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::exit(3);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void Say(const std::string &s)
{
    WriteAll(1, s.data(), s.size());
}

int Usage()
{
    std::fputs("fake_tool args FILE [WORD...] | print TEXT | stderr TEXT | exit N | bytes HEX | repeat FIRSTHEX COUNT LINEHEX\n"
               "          | big MEGABYTES | compilerlike MEGABYTES | forever (prints its pid) | stubborn (ignores SIGTERM) | forkholder SECONDS | stdin | splitutf8\n"
               "          | leave MODE | hide MODE (a child in a session of its own runs MODE; hide: without environment)\n",
               stderr);
    return 2;
}

// Writes the working folder and every word, one per line, to FILE.
int DumpArgs(int argc, char **argv)
{
    FILE *out = std::fopen(argv[2], "w");
    if (!out)
        return 1;
    char cwd[4096];
    std::fprintf(out, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    for (int i = 3; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}

std::string HexBytes(const char *hex)
{
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes += static_cast<char>(std::strtol(std::string(hex + i, 2).c_str(), nullptr, 16));
    return bytes;
}

int WriteHexBytes(const char *hex)
{
    Say(HexBytes(hex));
    return 0;
}

// FIRST once, then LINE COUNT times with %d replaced by its number (from 1).
int WriteRepeated(const char *firstHex, long count, const char *lineHex)
{
    std::string out = HexBytes(firstHex);
    const std::string line = HexBytes(lineHex);
    const size_t mark = line.find("%d");
    for (long i = 1; i <= count; ++i)
        out += mark == std::string::npos ? line : line.substr(0, mark) + std::to_string(i) + line.substr(mark + 2);
    Say(out);
    return 0;
}

// Writes MEGABYTES MiB of printable lines, as fast as the pipe takes them.
int WriteBig(long megabytes)
{
    std::string block;
    while (block.size() < 65536)
        block += "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-*/\r\n";
    block.resize(65536);
    for (long i = 0; i < megabytes * 16; ++i)
        WriteAll(1, block.data(), block.size());
    return 0;
}

// Writes MEGABYTES MiB of what a compiler prints for a large build: locations
// with errors, warnings and notes, make's folders, and lines of source.
int WriteCompilerLike(long megabytes)
{
    std::string block;
    for (int i = 0; block.size() < 65536; ++i) {
        const std::string n = std::to_string(i);
        block += "make[1]: Entering directory '/home/user/project/sub" + n + "'\r\n"
                 "src/module" + n + ".c:" + n + ":5: error: 'x" + n + "' undeclared (first use in this function)\r\n"
                 "src/module" + n + ".c:" + n + ":12: warning: unused variable 'y' [-Wunused-variable]\r\n"
                 "src/module" + n + ".c:3:1: note: each undeclared identifier is reported only once\r\n"
                 "   12 |     int y = x" + n + " + 1;\r\n"
                 "      |             ^~\r\n"
                 "make[1]: Leaving directory '/home/user/project/sub" + n + "'\r\n";
    }
    block.resize(65536);
    for (long i = 0; i < megabytes * 16; ++i)
        WriteAll(1, block.data(), block.size());
    return 0;
}

// The tool ends at once; its child keeps the pipe open for SECONDS and then writes.
int ForkHolder(int seconds)
{
    Say("parent\r\n");
    if (fork() == 0) {
        sleep(static_cast<unsigned>(seconds));
        Say("child\r\n");
        _exit(0);
    }
    return 0;
}

// The tool ends at once; its child leaves the process group and the session and
// runs fake_tool MODE, holding the pipe: with the tool's environment, or with
// none at all (a process nothing of the run can be recognised by).
int Leave(const char *mode, bool clearEnvironment)
{
    if (fork() == 0) {
        setsid();
        char self[] = "/proc/self/exe";
        char *args[] = {self, const_cast<char *>(mode), nullptr};
        char *noEnvironment[] = {nullptr};
        execve(self, args, clearEnvironment ? noEnvironment : environ);
        _exit(127);
    }
    Say("started\r\n");
    return 0;
}

int ReadStdin()
{
    char c;
    const ssize_t n = read(0, &c, 1);
    Say(n == 0 ? "stdin: eof\r\n" : n < 0 ? "stdin: error\r\n" : "stdin: data\r\n");
    return 0;
}

// "あい" with the first character's three bytes split across two writes.
int SplitUtf8()
{
    Say("\xE3\x81");
    usleep(200 * 1000);
    Say("\x82\xE3\x81\x84");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return Usage();
    const std::string mode = argv[1];
    const char *arg = argc > 2 ? argv[2] : "";
    if (mode == "args" && argc > 2)
        return DumpArgs(argc, argv);
    if (mode == "print") {
        Say(arg);
        return 0;
    }
    if (mode == "stderr") {
        WriteAll(2, arg, std::strlen(arg));
        return 0;
    }
    if (mode == "exit")
        return std::atoi(arg);
    if (mode == "repeat" && argc > 4)
        return WriteRepeated(arg, std::atol(argv[3]), argv[4]);
    if (mode == "bytes")
        return WriteHexBytes(arg);
    if (mode == "big")
        return WriteBig(std::atol(arg));
    if (mode == "compilerlike")
        return WriteCompilerLike(std::atol(arg));
    if (mode == "forever") {
        Say("running " + std::to_string(getpid()) + "\r\n");
        for (;;)
            pause();
    }
    if (mode == "stubborn") {
        signal(SIGTERM, SIG_IGN);
        Say("ignoring SIGTERM " + std::to_string(getpid()) + "\r\n");
        for (;;)
            pause();
    }
    if (mode == "forkholder")
        return ForkHolder(std::atoi(arg));
    if (mode == "leave" || mode == "hide")
        return Leave(arg, mode == "hide");
    if (mode == "stdin")
        return ReadStdin();
    if (mode == "splitutf8")
        return SplitUtf8();
    return Usage();
}
