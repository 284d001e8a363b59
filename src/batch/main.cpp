// slopewise-batch: the difference run and the plot step without a window.
#include <QGuiApplication>
#include <QHashFunctions>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "batch/OutputFile.h"
#include "platform/DecimalSeparator.h"

namespace {
// A standard stream the command was started without (">&-") stays without
// one: its descriptor, or -1, on which every write fails as on a closed
// descriptor. /dev/null takes the number meanwhile, so that no file opened
// later (an output file, a font) becomes the stream. Called for 0, 1, 2 in
// this order, so the lowest free number is the one filled.
int standardStream(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1)
        return fd;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return -1;
}

// What --version prints: the version, then the copyright and the licence as
// GNU programs state them.
constexpr char kVersionText[] =
    "slopewise-batch " SLOPEWISE_VERSION "\n"
    "Copyright (C) 2026 The Slopewise developers\n"
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
} // namespace

int main(int argc, char *argv[])
{
    standardStream(STDIN_FILENO);
    const int out = standardStream(STDOUT_FILENO);
    const int err = standardStream(STDERR_FILENO);
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        writeQuietly(err, "slopewise-batch: " + parsed.error + "\nTry 'slopewise-batch --help'.\n");
        return kExitBadOption;
    }
    // A text that cannot be written is a failure: exit status 1.
    if (parsed.options.help)
        return writeQuietly(out, usageText()) ? kExitDone : kExitError;
    if (parsed.options.version)
        return writeQuietly(out, kVersionText) ? kExitDone : kExitError;
    // The pictures write text, which needs Qt's fonts: an application object
    // on the offscreen platform, so no display is needed.
    static int qtArgc = 3;
    static char qtName[] = "slopewise-batch", qtPlatform[] = "-platform",
                qtOffscreen[] = "offscreen";
    static char *qtArgv[] = {qtName, qtPlatform, qtOffscreen, nullptr};
    std::optional<QGuiApplication> fonts;
    if (parsed.options.plot || parsed.options.plot1 || parsed.options.plot2 ||
        parsed.options.windowFigures) {
        // Hashes in one fixed order, so that a PDF lists its fonts in the
        // same order in every run: the same command writes the same bytes.
        QHashSeed::setDeterministicGlobalSeed();
        // Its start-up notes (such as "XDG_RUNTIME_DIR not set") are no
        // results of the command: kept off standard error.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        fonts.emplace(qtArgc, qtArgv);
        qInstallMessageHandler(previous);
    }
    refreshDecimalSeparator();
    if (parsed.options.separator)
        setDecimalSeparator(*parsed.options.separator);
    return runBatch(parsed.options, out, err);
}
