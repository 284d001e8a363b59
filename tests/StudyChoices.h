#pragma once

#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>

#include "views/StudyWindow.h"

// Ticks every f′ formula in every precision and clears f″, as one change:
// 42 curves, asked for by one recompute.
inline void tickAllFirstDerivativeCurves(StudyWindow &window)
{
    {
        const QSignalBlocker formulas(window.formulaList), precisions(window.precisionList),
            second(window.secondDerivative);
        for (QListWidget *list : {window.formulaList, window.precisionList})
            for (int row = 0; row < list->count(); ++row)
                list->item(row)->setCheckState(
                    list != window.formulaList ||
                            list->item(row)->text().startsWith(QStringLiteral("f\u2032"))
                        ? Qt::Checked
                        : Qt::Unchecked);
        window.secondDerivative->setChecked(false);
    }
    window.recompute();
}
