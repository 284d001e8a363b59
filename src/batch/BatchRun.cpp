#include "batch/BatchRun.h"

#include <QSize>
#include <QString>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "batch/NoiseSweepBatch.h"
#include "batch/NumberColumns.h"
#include "batch/OptionNumbers.h"
#include "batch/OrderSweepBatch.h"
#include "batch/OutputFile.h"
#include "batch/PaneOutput.h"
#include "batch/StudyFileOptions.h"
#include "batch/StudyRun.h"
#include "batch/WindowFigures.h"
#include "compute/DifferenceRun.h"
#include "compute/RunSequence.h"
#include "compute/Sweep.h"
#include "display/ErrorPlots.h"
#include "display/MeshText.h"
#include "display/PaneFiles.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/MemoryRoom.h"
#include "platform/NumberText.h"
#include "platform/ParameterReader.h"
#include "platform/TextFile.h"

namespace {
// A text typed in the window reaches the run as UTF-8; so does an argument,
// whatever bytes it holds.
std::string fieldText(const std::string &argument)
{
    return QString::fromLocal8Bit(argument.data(), qsizetype(argument.size())).toStdString();
}

// A number of the command line is read with "." whatever the user's
// locale, as command-line programs read their options; a text that only
// the user's separator reads ("0,5" where it is ",") is taken as well.
// Either way the text comes back with ".", for a conversion with ".".
std::string withPoint(const std::string &text, char separator)
{
    const auto reads = [&text](char point) {
        try {
            StrToFloat(text, point);
            return true;
        } catch (const Exception &) {
            return false;
        }
    };
    if (separator == '.' || reads('.') || !reads(separator))
        return text;
    std::string dotted = text;
    std::replace(dotted.begin(), dotted.end(), separator, '.');
    return dotted;
}

// File > Open: the file's four values become the fields' texts, with "."
// as the command line's numbers have it. A name that is no existing file is
// "File not found".
ParameterTexts textsFromFile(const std::string &path)
{
    if (!FileExists(path))
        throw EInOutError(2);
    int code = 0;
    FileHandle file = openForReading(path, code);
    checkInOut(code);
    TextReader reader(file.fd());
    ParameterValues values;
    const ParameterTexts texts =
        readParameterTexts(reader, '.', values.X0, values.X1, values.NGrid, values.H);
    checkInOut(file.close());
    return texts;
}

// The four parameters' texts, each number with "." (see withPoint).
ParameterTexts parameterTexts(const BatchOptions &options, char separator)
{
    ParameterTexts texts = options.file ? textsFromFile(*options.file) : initialParameterTexts();
    const auto take = [](const std::optional<std::string> &given, std::string &text) {
        if (given)
            text = fieldText(*given);
    };
    take(options.x0, texts.BegX);
    take(options.x1, texts.EndX);
    take(options.grid, texts.GridN);
    take(options.mesh, texts.Mesh);
    for (std::string *number : {&texts.BegX, &texts.EndX, &texts.Mesh})
        *number = withPoint(*number, separator);
    return texts;
}

// A point's row: eight values as writeNumber writes them.
void appendCsvRow(std::string &out, const PointValues &point)
{
    char row[8 * 32];
    char *at = row;
    for (const double value :
         {point.x, point.f, point.d1, point.g1, point.diff1, point.d2, point.g2, point.diff2}) {
        if (at != row)
            *at++ = ',';
        at = writeNumber(at, value);
    }
    *at++ = '\n';
    out.append(row, at);
}

std::string labelLines(const AxisLabels &labels)
{
    std::string out;
    const auto line = [&](const char *name, const std::string &text) {
        out += name;
        out += '\t';
        out += text;
        out += '\n';
    };
    line("L_D1max", labels.D1max);
    line("L_D1min", labels.D1min);
    line("L_D1xmin", labels.D1xmin);
    line("L_D1xmax", labels.D1xmax);
    line("L_D2max", labels.D2max);
    line("L_D2min", labels.D2min);
    line("L_D2xmin", labels.D2xmin);
    line("L_D2xmax", labels.D2xmax);
    return out;
}

// The batch command's part in a run: the listing to `out` as the points are
// ready (no cancel), the CSV rows of every point, the plot into the two
// panes' outputs.
class BatchHooks : public RunHooks
{
  public:
    BatchHooks(const BatchOptions &options, OutputFile &out, std::optional<OutputFile> &csv,
               int outFd, char separator)
        : m_options(options), m_out(out), m_csv(csv), m_outFd(outFd), m_separator(separator)
    {
    }

    // The batch shows no status line: a failed check's message is the run's
    // result.
    void status(const char *) override {}

    // The CSV file is opened once the parameters passed their checks and the
    // arrays are sized.
    void computing() override
    {
        if (m_options.csv && *m_options.csv == "-") {
            m_csv.emplace(m_outFd);
            // On standard output the rows follow the listing and the labels.
            if (m_options.listing || m_options.labels)
                m_csv->holdBack();
        } else if (m_options.csv) {
            m_csv.emplace(*m_options.csv);
        }
        if (m_csv)
            m_csv->write("x,f,d1,g1,diff1,d2,g2,diff2\n");
    }

    void showPoints(const std::string &lines, std::int64_t, const PointValues &) override
    {
        m_out.write(lines);
    }

    void point(const PointValues &point) override
    {
        appendCsvRow(m_csv->buffer(), point);
        m_csv->written();
    }

    bool keepAlive(std::int64_t, std::int64_t) override { return false; }

    void plot(RunVariables &run) override
    {
        pane1.emplace(m_options.width, m_options.height, m_options.plot1.value_or(""),
                      m_options.bare);
        pane2.emplace(m_options.width, m_options.height, m_options.plot2.value_or(""),
                      m_options.bare);
        resetPane(pane1->canvas());
        resetPane(pane2->canvas());
        const PlotOptions plotOptions{m_options.logScale, !m_options.pixels};
        labels = plotErrors(run, pane1->canvas(), pane2->canvas(), plotOptions, m_separator);
    }

    std::optional<PaneOutput> pane1, pane2;
    AxisLabels labels;

  private:
    const BatchOptions &m_options;
    OutputFile &m_out;
    std::optional<OutputFile> &m_csv;
    int m_outFd;
    char m_separator;
};

// The run and its outputs; throws what the window's Start would throw.
int run(const BatchOptions &options, OutputFile &out, std::optional<OutputFile> &csv, int outFd,
        int err)
{
    const char separator = DecimalSeparator();
    RunRequest request;
    request.texts = parameterTexts(options, separator);
    // The texts' numbers come with "." (see withPoint); the listing has
    // the user's separator, as the window's.
    request.readSeparator = '.';
    request.separator = separator;
    request.show = options.listing;
    // CSV rows need every value of a point: the loop on one thread.
    request.everyPoint = options.csv.has_value();
    request.pieceBytes = std::size_t(1) << 20;
    request.idleWait = std::chrono::milliseconds(options.listing ? 1 : 50);
    BatchHooks hooks(options, out, csv, outFd, separator);
    RunVariables run;
    if (const char *problem = runSequence(run, request, hooks)) {
        writeQuietly(err, std::string(problem) + '\n');
        return kExitCheckFailed;
    }

    const AxisLabels &labels = hooks.labels;
    if (options.labels)
        out.write(labelLines(labels));
    out.flush();
    if (csv)
        csv->flush();
    hooks.pane1->save({kPlot1Caption, labels.D1max, labels.D1min, labels.D1xmin, labels.D1xmax, 0});
    hooks.pane2->save({kPlot2Caption, labels.D2max, labels.D2min, labels.D2xmin, labels.D2xmax, 1});
    // Every file is written whole: only now do they replace the old ones.
    if (csv)
        csv->commit();
    hooks.pane1->commit();
    hooks.pane2->commit();
    return kExitDone;
}
// The sweep over h at one x and the view's picture; throws what a bad
// option value or the writing of a file throws.
int sweep(const BatchOptions &options, OutputFile &out)
{
    const SweepPlace place = sweepPlace(options);
    // The Mesh line where the window's Mesh field would draw one; a
    // parameter file is read, with its errors, whether or not it is drawn.
    const std::optional<double> meshH =
        meshLineWidth(parameterTexts(options, DecimalSeparator()).Mesh, '.');
    writeMainWindowSweep(options, out, place.x, place.widths, meshH);
    return kExitDone;
}

// A picture of --size is drawn into images of 4 bytes a pixel: a pane's
// bitmap and its figure, the PNG's encoding beside them, two panes at once.
constexpr std::uint64_t kPictureCopies = 4;

// The problem of a --size whose pictures do not fit in the memory the
// process can still take, or empty.
std::string pictureRoomProblem(const BatchOptions &options)
{
    if (!options.sizeGiven || !(options.plot || options.plot1 || options.plot2))
        return {};
    const std::uint64_t bytes =
        std::uint64_t(options.width) * std::uint64_t(options.height) * 4 * kPictureCopies;
    const std::uint64_t room = memoryRoom();
    if (bytes <= room)
        return {};
    const auto megabytes = [](std::uint64_t count) { return std::to_string(count >> 20) + " MB"; };
    return "option '--size' needs pictures that fit in memory: " + std::to_string(options.width) +
           'x' + std::to_string(options.height) + " takes " + megabytes(bytes) + ", " +
           megabytes(room) + " are free";
}
} // namespace

int runBatch(const BatchOptions &options, int out, int err)
{
    if (const std::string problem = pictureRoomProblem(options); !problem.empty()) {
        writeQuietly(err, "slopewise-batch: " + problem + '\n');
        return kExitBadOption;
    }
    OutputFile output(out);
    std::optional<OutputFile> csv;
    try {
        if (options.windowFigures) {
            writeWindowFigures(options);
            return kExitDone;
        }
        if (options.saveStudy) {
            saveStudyFile(options);
            return kExitDone;
        }
        if (options.bestHNoise)
            return writeBestHNoise(options, output);
        if (options.orderSweep)
            return writeOrderSweep(options, output);
        if (options.study.given())
            return runStudy(options, output, err);
        if (options.sweepH)
            return sweep(options, output);
        return run(options, output, csv, out, err);
    } catch (const BadOption &bad) {
        try {
            output.flush();
        } catch (const std::exception &) {
        }
        writeQuietly(err, "slopewise-batch: " + bad.message + '\n');
        return kExitBadOption;
    } catch (const std::exception &error) {
        // The listing so far stands, as the window keeps the lines it showed,
        // and so do the rows of the points computed on standard output. A
        // named file is left as it was: its new version is removed unused.
        try {
            output.flush();
            if (csv && !csv->named())
                csv->flush();
        } catch (const std::exception &) {
        }
        writeQuietly(err, withFullStop(errorMessage(error)) + '\n');
        return kExitError;
    }
}
