#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <string>

#include "experiments/Tape.h"
#include "experiments/TestFunction.h"
#include "views/StudyControls.h"

// The function box names what an expression may hold: its tooltip lists
// the functions, and Functions… opens the help with the listed rows, every
// function name and what the complex step cannot compute.

namespace {
QMessageBox *openHelp()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

TEST(FunctionHelp, TooltipAndHelpNameEveryFunction)
{
    StudyControls controls('.');
    const std::string tooltip = controls.functionBox->toolTip().toStdString();
    EXPECT_EQ(tooltip, "A listed function or an expression in x with sin cos tan atan asin acos "
                       "sinh cosh tanh asinh acosh atanh exp expm1 log log1p log2 log10 sqrt "
                       "cbrt abs erf erfc gamma lgamma noise unoise; of two arguments: pow "
                       "hypot min max round\n"
                       "(Functions… lists them)");

    ASSERT_EQ(openHelp(), nullptr);
    controls.functionsButton->click();
    QMessageBox *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = openHelp()) != nullptr; }, 5000));
    const std::string help = box->text().toStdString();
    EXPECT_EQ(help, expressionHelp());
    for (const FunctionName &name : functionNames()) {
        std::string word(1, ' ');
        word += name.name;
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    for (const FunctionRow &row : functions())
        EXPECT_NE(help.find(std::string(row.name) + " (" + std::string(row.caption) + ")"),
                  std::string::npos)
            << row.name;
    EXPECT_NE(help.find("The complex step has no complex form of min max erf erfc gamma lgamma"),
              std::string::npos);
    // The help does not block the window: it is no modal dialog.
    EXPECT_FALSE(box->isModal());
    box->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return openHelp() == nullptr; }, 5000));
}
} // namespace
