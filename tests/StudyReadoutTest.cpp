#include <gtest/gtest.h>

#include <QLineEdit>

#include "views/StudyWindow.h"

// The read-out's mark belongs to the place it was set at: moving x (the h
// plot's place) or the h range (its points) clears it and the read-out
// line; a recomputation at the same place keeps it.
TEST(StudyReadout, ClearedWhenItsPlaceChanges)
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};
    window.recompute();
    struct Row
    {
        QLineEdit *field;
        const char *text;
        bool cleared;
    };
    const Row rows[] = {
        {window.xField, "1", false},
        {window.xField, "2", true},
        {window.hFromField, "1E-12", true},
        {window.x0Field, "1", false}, // the along-x plot's place, not the h plot's
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        window.hPlot->setReadoutIndex(100);
        ASSERT_EQ(window.hPlot->readoutIndex(), 100);
        ASSERT_FALSE(window.readout->text().isEmpty());
        row.field->setText(QString::fromLatin1(row.text));
        window.recompute();
        EXPECT_EQ(window.hPlot->readoutIndex(), row.cleared ? -1 : 100);
        EXPECT_EQ(window.readout->text().isEmpty(), row.cleared);
    }
}
