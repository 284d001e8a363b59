// slopewise-batch: the difference run and the plot step without a window.
#include <QGuiApplication>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "platform/DecimalSeparator.h"

namespace {
void say(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}
} // namespace

int main(int argc, char *argv[])
{
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        say(STDERR_FILENO,
            "slopewise-batch: " + parsed.error + "\nTry 'slopewise-batch --help'.\n");
        return kExitBadOption;
    }
    if (parsed.options.help) {
        say(STDOUT_FILENO, usageText());
        return kExitDone;
    }
    if (parsed.options.version) {
        say(STDOUT_FILENO, "slopewise-batch " SLOPEWISE_VERSION "\n");
        return kExitDone;
    }
    // The picture of the sweep writes text, which needs Qt's fonts: an
    // application object on the offscreen platform, so no display is needed.
    static int qtArgc = 3;
    static char qtName[] = "slopewise-batch", qtPlatform[] = "-platform",
                qtOffscreen[] = "offscreen";
    static char *qtArgv[] = {qtName, qtPlatform, qtOffscreen, nullptr};
    std::optional<QGuiApplication> fonts;
    if (parsed.options.plot) {
        // Its start-up notes (such as "XDG_RUNTIME_DIR not set") are no
        // results of the command: kept off standard error.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        fonts.emplace(qtArgc, qtArgv);
        qInstallMessageHandler(previous);
    }
    refreshDecimalSeparator();
    return runBatch(parsed.options, STDOUT_FILENO, STDERR_FILENO);
}
