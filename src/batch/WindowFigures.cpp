/*
 * Computes a study file's study once and writes each of its three figures as an SVG picture and a
 * CSV table. The options must hold both the study file and the name prefix.
 */
#include "batch/WindowFigures.h"

#include <QSizeF>
#include <algorithm>
#include <iterator>
#include <thread>

#include "display/StudyFigureSvg.h"
#include "display/StudyFigures.h"
#include "platform/DecimalSeparator.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"

void writeWindowFigures(const BatchOptions &options)
{
    const StudyFile &study = *options.studyFile;
    const StudyPlotSizes sizes = options.figureSizes.value_or(StudyPlotSizes{});
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1.
    const ShownStudy shown =
        computeShownStudy(study, std::max(1u, std::thread::hardware_concurrency()));
    const StudyFigures figures =
        studyFigures(shown, sizes, study.presentationScale, DecimalSeparator());
    const Figure *const plots[] = {&figures.h, &figures.x, &figures.selectors};
    // Same order as the figures above and kStudyFigureNames, since k indexes all three.
    const QSize plotSizes[] = {sizes.h, sizes.x, sizes.selectors};
    for (std::size_t k = 0; k < std::size(plots); ++k) {
        const std::string name = *options.windowFigures + kStudyFigureNames[k];
        checkWrite(replaceFileContents(name + ".svg", figureSvg(*plots[k], plotSizes[k])),
                   name + ".svg");
        checkWrite(replaceFileContents(name + ".csv", studyCsv(*plots[k])), name + ".csv");
    }
}
