#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

#include "experiments/StudyFile.h"
#include "views/StudyWindow.h"

namespace {
// The study's text with a line put in after the version's.
std::string withLineAfterVersion(const StudyFile &study, const std::string &line)
{
    std::string text = studyFileText(study);
    const std::size_t version = text.find("\"version\": 1,\n");
    EXPECT_NE(version, std::string::npos);
    text.insert(text.find('\n', version) + 1, line);
    return text;
}

// n characters of UTF-8, each two bytes.
std::string umlauts(int n)
{
    std::string text;
    for (int k = 0; k < n; ++k)
        text += "\u00e4";
    return text;
}
} // namespace

// A caption is written only when there is one, right after the version, and
// comes back byte for byte: quotes, a backslash, line feeds and tabs
// escaped, other UTF-8 as it is.
TEST(StudyCaption, RoundTripsAndIsWrittenOnlyWhenGiven)
{
    const struct
    {
        const char *name;
        std::string caption;
        std::string line; // the caption's line in the file, empty for none
    } rows[] = {
        {"none: the file of a study without one", "", ""},
        {"plain", "Look at the slope.", "  \"caption\": \"Look at the slope.\",\n"},
        {"UTF-8 as it is", "f\u2032 at \u03b5^(1/3) \u2248 6E-6",
         "  \"caption\": \"f\u2032 at \u03b5^(1/3) \u2248 6E-6\",\n"},
        {"escaped", "a \"b\" \\ c\nd\te\x01",
         "  \"caption\": \"a \\\"b\\\" \\\\ c\\nd\\te\\u0001\",\n"},
        {"the longest", umlauts(kStudyMaxCaption),
         "  \"caption\": \"" + umlauts(kStudyMaxCaption) + "\",\n"},
    };
    StudyFile bare;
    bare.selectors = {SelectorId::Fixed};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        StudyFile study = bare;
        study.caption = row.caption;
        const std::string text = studyFileText(study);
        EXPECT_EQ(text,
                  row.line.empty() ? studyFileText(bare) : withLineAfterVersion(bare, row.line));
        const auto read = readStudyFile(text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->caption, row.caption);
        EXPECT_TRUE(*read == study);
        EXPECT_EQ(studyFileText(*read), text);
    }
    // Studies differing only in their captions differ.
    StudyFile captioned = bare;
    captioned.caption = "x";
    EXPECT_FALSE(captioned == bare);
}

// A caption of the wrong type or too long is named as every other field;
// nothing of the file is taken.
TEST(StudyCaption, RefusesBadCaptions)
{
    const struct
    {
        const char *name;
        std::string line;
        std::string message;
    } rows[] = {
        {"a number", "  \"caption\": 3,\n", "\"caption\": must be a text"},
        {"a list", "  \"caption\": [\"a\"],\n", "\"caption\": must be a text"},
        {"null", "  \"caption\": null,\n", "\"caption\": must be a text"},
        {"one character too many", "  \"caption\": \"" + umlauts(kStudyMaxCaption + 1) + "\",\n",
         "\"caption\": more than 2000 characters (2001)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = readStudyFile(withLineAfterVersion(StudyFile{}, row.line));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), row.message);
    }
}

// The window shows a study's caption above the plots and keeps it in the
// study it saves; a study without one hides the caption, and the controls
// stay where they were in both. A very long caption scrolls within a few
// lines: the window still fits 1000 x 700.
TEST(StudyCaption, TheWindowShowsItAboveThePlots)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto placeOf = [&](QWidget *widget) { return widget->mapTo(&window, QPoint(0, 0)); };
    const QPoint keep = placeOf(window.keepButton), function = placeOf(window.functionBox);
    EXPECT_FALSE(window.captionLabel->isVisibleTo(&window));

    StudyFile study = window.study();
    study.caption = "Read the plot from the right: the error falls with slope 2.";
    ASSERT_TRUE(window.loadStudy(study));
    QApplication::processEvents();
    EXPECT_TRUE(window.captionLabel->isVisible());
    EXPECT_EQ(window.captionLabel->text().toStdString(), study.caption);
    EXPECT_TRUE(window.captionLabel->wordWrap());
    EXPECT_LT(placeOf(window.captionLabel).y(), placeOf(window.hPlot).y());
    EXPECT_EQ(window.study().caption, study.caption);
    EXPECT_EQ(placeOf(window.keepButton), keep);
    EXPECT_EQ(placeOf(window.functionBox), function);

    // The longest caption: the window's least size still fits, the plots
    // keep most of the height.
    study.caption.clear();
    for (int k = 0; study.caption.size() + 10 <= std::size_t(kStudyMaxCaption); ++k)
        study.caption += "word word ";
    ASSERT_TRUE(window.loadStudy(study));
    QApplication::processEvents();
    EXPECT_LE(window.minimumSizeHint().width(), StudyWindow::kFitSize.width());
    EXPECT_LE(window.minimumSizeHint().height(), StudyWindow::kFitSize.height());
    EXPECT_EQ(window.size(), QSize(1000, 700));
    QWidget *captionArea = window.captionLabel->parentWidget()->parentWidget();
    ASSERT_NE(qobject_cast<QScrollArea *>(captionArea), nullptr);
    EXPECT_LT(captionArea->height(), window.captionLabel->height());
    EXPECT_LT(captionArea->height(), window.height() / 6);
    EXPECT_EQ(placeOf(window.keepButton), keep);

    // Another study without a caption clears it.
    study.caption.clear();
    ASSERT_TRUE(window.loadStudy(study));
    QApplication::processEvents();
    EXPECT_FALSE(window.captionLabel->isVisible());
    EXPECT_EQ(window.captionLabel->text(), QString());
    EXPECT_EQ(window.study().caption, "");
    EXPECT_EQ(placeOf(window.keepButton), keep);
}
