#include "batch/BatchOptions.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "batch/NoiseSweepBatch.h"
#include "batch/OrderSweepBatch.h"
#include "batch/StudyFileOptions.h"
#include "batch/TableNames.h"
#include "display/PaneFiles.h"
#include "experiments/Lessons.h"

namespace {
constexpr int kLargestPane = 16384;
// A picture's most pixels, 8192x8192: 256 MB for each of its images.
constexpr std::int64_t kMostPixels = std::int64_t(1) << 26;
constexpr int kMostMeshWidths = 1000000;
// A figure's font size in points, and its title's most code points.
constexpr double kLeastFontSize = 4, kMostFontSize = 72;
constexpr std::size_t kLongestTitle = 200;

// A whole number from `least` to `most`, digits only.
bool parseWhole(std::string_view digits, int least, int most, int &number)
{
    int value = 0;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < least ||
        value > most)
        return false;
    number = value;
    return true;
}

// The first option given of those named, or empty.
std::string firstGiven(std::initializer_list<std::pair<const char *, bool>> options)
{
    for (const auto &[name, given] : options)
        if (given)
            return name;
    return {};
}

// "WxH" with both sides whole numbers from 1 to kLargestPane.
bool parseSize(std::string_view text, int &width, int &height)
{
    const auto side = [](std::string_view digits, int &value) {
        return parseWhole(digits, 1, kLargestPane, value);
    };
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos)
        return false;
    int w = 0, h = 0;
    if (!side(text.substr(0, cross), w) || !side(text.substr(cross + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}

// "WxH,WxH,WxH": the sizes of the h plot, the plot along x and the
// selectors' plot, none more than kMostPixels.
bool parseSizes(std::string_view text, StudyPlotSizes &sizes)
{
    QSize *const plots[] = {&sizes.h, &sizes.x, &sizes.selectors};
    for (std::size_t k = 0; k < std::size(plots); ++k) {
        const std::size_t comma = text.find(',');
        if ((comma == std::string_view::npos) != (k + 1 == std::size(plots)))
            return false;
        int width = 0, height = 0;
        if (!parseSize(text.substr(0, comma), width, height) ||
            std::int64_t(width) * height > kMostPixels)
            return false;
        *plots[k] = QSize(width, height);
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return true;
}

// Points as digits with at most one decimal point ("9", "10.5"), from
// kLeastFontSize to kMostFontSize.
bool parseFontSize(std::string_view text, double &points)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
        return false;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= kLeastFontSize) ||
        !(value <= kMostFontSize))
        return false;
    points = value;
    return true;
}

// What is wrong with a figure's title, or empty: valid UTF-8 of at most
// kLongestTitle code points, none of them a control character (C0, DEL,
// C1), so that the title is one line of visible text.
std::string titleProblem(std::string_view text)
{
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++points) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80   ? 1
                           : byte < 0xc2 ? 0
                           : byte < 0xe0 ? 2
                           : byte < 0xf0 ? 3
                           : byte < 0xf5 ? 4
                                         : 0;
        if (length == 0 || i + std::size_t(length) > text.size())
            return "valid UTF-8 text";
        char32_t code = length == 1 ? byte : byte & (0x7f >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xc0) != 0x80)
                return "valid UTF-8 text";
            code = (code << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past Unicode's last.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return "valid UTF-8 text";
        if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            return "a text without control characters";
        i += std::size_t(length);
    }
    if (points > kLongestTitle)
        return "at most " + std::to_string(kLongestTitle) + " characters";
    return {};
}
} // namespace

ParsedOptions parseOptions(const std::vector<std::string> &args)
{
    ParsedOptions parsed;
    BatchOptions &o = parsed.options;
    const auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    bool optionsEnded = false;
    // The first option that shapes or writes something else than the study
    // file's window figures.
    std::string otherOption;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            if (o.file)
                return fail("more than one parameter file: '" + arg + "'");
            o.file = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool inlineValue = equals != std::string::npos;
        if (otherOption.empty() && name != "--study" && name != "--study-text" &&
            name != "--lesson" && name != "--separator" && name != "--figure-sizes" &&
            name != "--window-figures")
            otherOption = name;

        bool *flag = name == "--log"       ? &o.logScale
                     : name == "--pixels"  ? &o.pixels
                     : name == "--listing" ? &o.listing
                     : name == "--labels"  ? &o.labels
                     : name == "--bare"    ? &o.bare
                     : name == "--help"    ? &o.help
                     : name == "--version" ? &o.version
                                           : nullptr;
        if (name == "--order-sweep")
            flag = &o.orderSweep;
        if (flag) {
            if (inlineValue)
                return fail("option '" + name + "' takes no value");
            *flag = true;
            continue;
        }

        if (const int count = studyOptionValues(name); count >= 0) {
            std::vector<std::string> values;
            if (inlineValue && count != 1)
                return fail("option '" + name + "' takes " +
                            (count == 0 ? std::string("no value") : "its values after blanks"));
            if (inlineValue)
                values.push_back(arg.substr(equals + 1));
            else if (i + std::size_t(count) >= args.size() + (count == 0 ? 1 : 0))
                return fail("option '" + name + "' needs " + std::to_string(count) + " value" +
                            (count > 1 ? "s" : ""));
            for (int k = 0; k < count && !inlineValue; ++k)
                values.push_back(args[++i]);
            if (std::string problem = takeStudyOption(o.study, name, std::move(values));
                !problem.empty())
                return fail(std::move(problem));
            continue;
        }
        if (name == "--study-text") {
            if (!inlineValue && i + 1 >= args.size())
                return fail("option '--study-text' needs a study as JSON");
            auto study = readStudyFile(inlineValue ? arg.substr(equals + 1) : args[++i]);
            if (!study)
                return fail("option '--study-text': " + study.error());
            takeStudyFile(o, std::move(*study));
            continue;
        }
        if (name == "--study" || name == "--save-study" || name == "--lesson") {
            std::string file = inlineValue           ? arg.substr(equals + 1)
                               : i + 1 < args.size() ? args[++i]
                                                     : std::string();
            if (name == "--lesson") {
                // A lesson is a study file found by its name.
                const auto lesson = lessonByName(file);
                if (!lesson)
                    return fail("option '--lesson': " + lesson.error());
                file = lessonPath(**lesson);
            }
            if (file.empty())
                return fail("option '" + name + "' needs a file name");
            if (name == "--save-study") {
                o.saveStudy = std::move(file);
                continue;
            }
            auto study = loadStudyFile(file);
            if (!study)
                return fail("option '" + name + "': " + study.error());
            takeStudyFile(o, std::move(*study));
            continue;
        }
        std::optional<std::string> *text = name == "--x0"        ? &o.x0
                                           : name == "--x1"      ? &o.x1
                                           : name == "--grid"    ? &o.grid
                                           : name == "--mesh"    ? &o.mesh
                                           : name == "--csv"     ? &o.csv
                                           : name == "--plot1"   ? &o.plot1
                                           : name == "--plot2"   ? &o.plot2
                                           : name == "--sweep-h" ? &o.sweepH
                                           : name == "--h-from"  ? &o.hFrom
                                           : name == "--h-to"    ? &o.hTo
                                           : name == "--plot"    ? &o.plot
                                                                 : nullptr;
        // The best h against noise (NoiseSweepBatch.h).
        if (name == "--best-h-noise")
            text = &o.bestHNoise;
        else if (name == "--noise-kind")
            text = &o.noiseKind;
        const bool size = name == "--size";
        const bool count = name == "--h-points";
        const bool fontSize = name == "--font-size";
        const bool title = name == "--title";
        const bool sizes = name == "--figure-sizes";
        const bool separator = name == "--separator";
        const bool figures = name == "--window-figures";
        if (!text && !size && !count && !fontSize && !title && !sizes && !separator && !figures)
            return fail("unknown option '" + name + "'");
        std::string value;
        if (inlineValue) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail("option '" + name + "' needs a value");
        }
        if (size) {
            if (!parseSize(value, o.width, o.height))
                return fail("option '--size' needs WxH, each from 1 to " +
                            std::to_string(kLargestPane) + ", not '" + value + "'");
            if (std::int64_t(o.width) * o.height > kMostPixels)
                return fail("option '--size' needs at most " + std::to_string(kMostPixels) +
                            " pixels (such as 8192x8192), not '" + value + "'");
            o.sizeGiven = true;
            continue;
        }
        if (sizes) {
            StudyPlotSizes plots;
            if (!parseSizes(value, plots))
                return fail("option '--figure-sizes' needs WxH,WxH,WxH (the h plot, the plot "
                            "along x, the selectors' plot), each side from 1 to " +
                            std::to_string(kLargestPane) + ", not '" + value + "'");
            o.figureSizes = plots;
            continue;
        }
        if (separator) {
            if (value != "." && value != ",")
                return fail("option '--separator' needs '.' or ',', not '" + value + "'");
            o.separator = value[0];
            continue;
        }
        if (figures) {
            if (value.empty())
                return fail("option '--window-figures' needs a file name prefix");
            o.windowFigures = std::move(value);
            continue;
        }
        if (fontSize) {
            double points = 0;
            if (!parseFontSize(value, points))
                return fail("option '--font-size' needs points from " +
                            std::to_string(int(kLeastFontSize)) + " to " +
                            std::to_string(int(kMostFontSize)) + ", not '" + value + "'");
            o.fontSize = points;
            continue;
        }
        if (title) {
            // The value is not quoted back: it may hold what a terminal
            // should not receive.
            if (const std::string problem = titleProblem(value); !problem.empty())
                return fail("option '--title' needs " + problem);
            o.title = std::move(value);
            continue;
        }
        if (count) {
            int points = 0;
            if (!parseWhole(value, 2, kMostMeshWidths, points))
                return fail("option '--h-points' needs a whole number from 2 to " +
                            std::to_string(kMostMeshWidths) + ", not '" + value + "'");
            o.hPoints = points;
            continue;
        }
        if ((name == "--csv" || name == "--plot1" || name == "--plot2" || name == "--plot") &&
            value.empty())
            return fail("option '" + name + "' needs a file name");
        // A picture is PNG or SVG (or PDF for --plot), named so: no PNG
        // data under another ending.
        if ((name == "--plot1" || name == "--plot2") && !isImageName(value))
            return fail("option '" + name + "' needs a file name ending in .png or .svg, not '" +
                        value + "'");
        if (name == "--plot" && !isImageName(value) && !isPdfName(value))
            return fail("option '--plot' needs a file name ending in .png, .svg or .pdf, not '" +
                        value + "'");
        *text = std::move(value);
    }
    if (o.windowFigures) {
        // The figures are the file's study as the window shows it: nothing
        // else shapes them.
        if (!o.studyFile)
            return fail("option '--window-figures' needs a study (--study, --study-text or "
                        "--lesson)");
        if (!otherOption.empty())
            return fail("option '" + otherOption + "' does not go with '--window-figures'");
        return parsed;
    }
    if (o.figureSizes)
        return fail("option '--figure-sizes' needs '--window-figures'");
    if (o.studyFile)
        if (const std::string problem = fillFromStudyFile(o); !problem.empty())
            return fail(problem);
    const std::string runOutput = firstGiven({{"--listing", o.listing},
                                              {"--labels", o.labels},
                                              {"--csv", bool(o.csv)},
                                              {"--plot1", bool(o.plot1)},
                                              {"--plot2", bool(o.plot2)},
                                              {"--log", o.logScale},
                                              {"--pixels", o.pixels},
                                              {"--bare", o.bare}});
    if (o.saveStudy) {
        // Only the file is written: nothing is computed.
        const std::string output = firstGiven({{"--study", bool(o.studyFile)},
                                               {"--summary", o.study.summary},
                                               {"--list", o.study.list},
                                               {"--plot", bool(o.plot)}});
        if (!output.empty())
            return fail("option '" + output + "' does not go with '--save-study'");
        if (!runOutput.empty())
            return fail("option '" + runOutput + "' does not go with '--save-study'");
        return parsed;
    }
    if (const std::string problem = bestHNoiseProblem(o); !problem.empty())
        return fail(problem);
    if (const std::string problem = orderSweepProblem(o); !problem.empty())
        return fail(problem);
    if (const std::string problem =
            studyOptionsProblem(o.study, bool(o.sweepH), runOutput, o.hFrom || o.hTo || o.hPoints);
        !problem.empty())
        return fail(problem);
    if (o.study.noiseEstimate && o.plot)
        return fail("option '--plot' does not go with '--noise-estimate'");
    // The figure's font size and title shape a study's --plot; the main
    // window's picture of the errors against h has neither.
    if (const std::string figureOption =
            firstGiven({{"--font-size", bool(o.fontSize)}, {"--title", bool(o.title)}});
        !figureOption.empty()) {
        if (!o.plot)
            return fail("option '" + figureOption + "' needs '--plot'");
        if (!o.study.given())
            return fail("option '" + figureOption +
                        "' needs a study (--function, --formula, --precision, --derivative, "
                        "--relative or --along-x)");
    }
    if (o.sweepH) {
        if (!runOutput.empty())
            return fail("option '" + runOutput + "' does not go with '--sweep-h'");
    } else if (!o.study.alongX) {
        const std::string sweepOnly = firstGiven({{"--h-from", bool(o.hFrom)},
                                                  {"--h-to", bool(o.hTo)},
                                                  {"--h-points", bool(o.hPoints)},
                                                  {"--plot", bool(o.plot)}});
        if (!sweepOnly.empty())
            return fail("option '" + sweepOnly + "' needs '--sweep-h'");
    }
    return parsed;
}

std::string usageText()
{
    return R"(Usage: slopewise-batch [FILE.dat] [OPTION...]
Runs Slopewise's difference run and plot step without a window and writes
the results exactly as the window shows them.

Parameters (field texts, converted as the window's Start converts them,
with "." as the decimal point in every locale or the locale's separator;
the values of FILE.dat first, as File > Open reads it, then these):
  --x0 TEXT      starting point            (default "0.")
  --x1 TEXT      final point               (default "10.")
  --grid TEXT    number of grid intervals  (default "500")
  --mesh TEXT    mesh width h              (default "0.001")
Plot:
  --log          "Log scale" ticked
  --pixels       "Lines" unticked: single pixels instead of lines
  --size WxH     size of each plot pane in pixels (default 321x185)
Output:
  --listing      the listing on standard output, one line per line
  --labels       the eight axis labels as NAME<TAB>TEXT
  --csv FILE     one row per grid point: x,f,d1,g1,diff1,d2,g2,diff2
                 (FILE "-" for standard output, after the listing and labels)
  --plot1 FILE   the first derivative's error plot, PNG or SVG by FILE's ending,
                 with its caption and axis labels as the window shows them
  --plot2 FILE   the second derivative's error plot, PNG or SVG
  --bare         --plot1 and --plot2 hold the pane alone, without its texts
Error against h (instead of the run; --mesh then places the Mesh line):
  --sweep-h X    at x = X, one line per mesh width h: h<TAB>err1<TAB>err2,
                 |D1 - G1| and |D2 - G2| as the run computes them, with 17
                 significant digits ("fail" where the computation failed)
  --h-from A     smallest h    (default "1E-16"; 0 < A < B)
  --h-to B       largest h     (default "1")
  --h-points K   number of h values, evenly spaced in log10 (default 400,
                 from 2 to 1000000)
  --plot FILE    the error study's h plot of these curves (sin, central f'
                 and three-point f'' in x87, with models and marks), PNG,
                 SVG or PDF by FILE's ending; --size sets its size (default
                 960x600; a PDF page of that many pixels at 96 dpi)
Studies (with --sweep-h X, or instead of it --along-x):
)" +
           wrapped("  --function F   ",
                   functionNames(true) + ", or an expression in x such as exp(x)*x^2") +
           R"(  --derivative D 1 (default) to 6: f', f'', f''', f'''', f^(5), f^(6)
)" + wrapped("  --formula L    ", "comma-separated formulas: " + derivativeFormulaNames()) +
           wrapped("  --precision L  ", "comma-separated precisions: " + precisionNames(true)) +
           R"(  --stencil K    a typed stencil of the derivative: its offsets K, comma-
                 separated whole or half steps ("-2,-1,0,1,2", "-1/2,1/2"; at
                 most 15 points), weights by Fornberg's algorithm, or a
                 quotient as the formulas write theirs, such as
                 (f(2) - f(-2)) / (4*h) ; repeatable, its curves after the
                 formulas'
)" +
           R"(  --seed N       the realisation of the function's noise terms, noise(s)
                 and unoise(s): the same N, the same values (default 0)
  --relative     relative errors |D - g|/|g|
  --along-x X0 X1 N  the errors at the N + 1 grid points of [X0, X1]
                 (N from 1 to 2147483647), one line per x as it is computed
  --h H          ... with mesh width H
  --summary      with --sweep-h: one line per curve: name, best h, best
                 error, model h, model error, slope ("none" where missing),
                 best_at_edge ("yes" where the best h lies within 0.1
                 decade of the range's end), failures (the widths that
                 failed)
  --noise-estimate  instead of the sweep over h, the noise of f at X in each
                 precision from a difference table (More and Wild's ECnoise):
                 precision, noise, noise_evaluations, spacing, reason ("fail"
                 and why where no noise is found); with --along-x the columns
                 noise/PRECISION and noise_evaluations/PRECISION after the
                 curves', and a line on standard error per precision with
                 failures
  --best-h-noise S_FROM:S_TO[:K]  instead of the sweep over h, the best h of
                 f plus noise at K levels s from S_FROM to S_TO, evenly spaced
                 in log10 (K from 2 to 61, default 13): s, then one column per
                 curve ("fail" where no best h is found), then a line "slope"
                 with each curve's slope of log10 best h against log10 s where
                 the noise dominates (1/2 for forward f', 1/3 for central f');
                 --plot draws the Error study window's Best h Against Noise
  --noise-kind K uniform (default) or normal: the noise --best-h-noise adds
  --order-sweep  instead of the sweep over h, the best error of the central
                 stencils of 3, 5, ..., 15 points for the derivative (those
                 with enough points for it) in each precision: points, then
                 PRECISION/best_error ("fail" where none) and PRECISION/slope
                 ("none" where none is fitted) per precision; --plot draws the
                 Error study window's Best Error Against Points
  --list         the functions, formulas, precisions and step selectors (with
                 the papers they follow)
  --plot FILE    with a study: the figure of its curves (over h as the
                 window's Error study draws it, with models, marks and
                 slopes), 960x600 unless --size says otherwise; PNG, SVG or
                 PDF (a page of that many pixels at 96 dpi, fonts embedded)
  --font-size PT the figure's labels PT points high at 96 dpi (4 to 72;
                 default 9, the window's size)
  --title TEXT   the figure's title instead of the study's (at most 200
                 characters, no control characters; "" for none)
Step selectors along x (with --function, --formula, --precision):
  --selectors LIST --along-x X0 X1 N
)" +
           wrapped("                 ",
                   "per x: x, best_h, best_error, then SEL/h, SEL/error, SEL/evaluations for "
                   "each selector of LIST (" +
                       selectorNames() +
                       "); --summary: per selector the median and 90th-percentile error ratio to "
                       "the best, the failures and the mean evaluations of f") +
           R"(Study files (as the Error study window saves them):
  --study FILE   the study FILE.slopewise holds: its function, its lowest
                 derivative ticked, that derivative's formulas, its typed
                 stencils, its precisions, relative errors, and its sweep
                 over h (x, h from, h to, Number of h, its h as --mesh);
                 options after it override the file's values, options before
                 it are overridden
)" +
           wrapped("  --lesson NAME  ",
                   "a ready-made lesson's study, as --study of its file: " + lessonNames()) +
           R"(  --study-text JSON  the study a study file's text JSON holds, as --study
  --save-study FILE  write the study the options describe to FILE (JSON) and
                 nothing else; --along-x N becomes the selectors' N
  --window-figures PREFIX  with --study, --study-text or --lesson alone:
                 the Error study window's three plots of the file's whole
                 study (both derivatives, kept sets, judged curve, selectors,
                 presentation size) as its Save Image As and Save Data As
                 CSV write them: PREFIX-h.svg, PREFIX-h.csv, PREFIX-x.svg,
                 PREFIX-x.csv, PREFIX-selectors.svg, PREFIX-selectors.csv
                 (Study > Copy as Command gives this command for the window)
  --figure-sizes WxH,WxH,WxH  the sizes of those plots: h, along x,
                 selectors (default 640x300 each)
  --separator C  the decimal separator of every number written, "." or ","
                 (default: the locale's)
  --help         this text
  --version      the program's version

A named FILE is written beside the old one and replaces it only when the
whole run succeeded; after a failure the old file is as it was. Standard
output is written as the run goes. The listing and the labels use the
locale's decimal separator, as the window does.

Exit status: 0 done; 1 an error the window shows in its error box (the
message on standard error); 2 a failed parameter check (the status line's
message on standard error); 64 a bad option or option value, with a message
naming the option and the value (a value that is no number, one too large
or too small for a Double, a bad --h-points, --size, --font-size or
--title, --h-from and --h-to not 0 < A < B). An output file that cannot be
written is named in its message ("Cannot write 'out.csv': access denied.",
exit 1).
)";
}
