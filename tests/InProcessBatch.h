/*
 * Gives a test the exit status and both output texts without starting a process: only arguments
 * that parse reach the run, which writes to two temporary files read back as strings.
 */
#pragma once

#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"

// The batch command run in-process from its arguments through the option
// parser and the batch run, its outputs caught in files.
namespace inprocess {
struct Outcome
{
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
inline std::string contents(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline Outcome runArgs(const std::vector<std::string> &args)
{
    Outcome outcome;
    const ParsedOptions parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        // The run is skipped, so err is the parser's message alone and out stays empty.
        outcome.status = kExitBadOption;
        outcome.err = parsed.error;
        return outcome;
    }
    // Deleted with its files on return, after both texts are copied into the outcome.
    QTemporaryDir dir;
    const std::string outPath = dir.filePath("out").toStdString();
    const std::string errPath = dir.filePath("err").toStdString();
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    outcome.status = runBatch(parsed.options, out, err);
    ::close(out);
    ::close(err);
    outcome.out = contents(outPath);
    outcome.err = contents(errPath);
    return outcome;
}
} // namespace inprocess
