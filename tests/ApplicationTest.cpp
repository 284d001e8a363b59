#include <gtest/gtest.h>

#include "app/Application.h"

TEST(ErrorBox, FullStopIsAddedAfterCharactersAboveTheFullStop)
{
    struct Row
    {
        const char *message, *shown;
    } rows[] = {
        {"Invalid numeric input", "Invalid numeric input."},
        {"'abc' is not a valid floating point value", "'abc' is not a valid floating point value."},
        {"I/O error 28", "I/O error 28."},
        {"Ends with a full stop.", "Ends with a full stop."},
        {"Ends with a blank ", "Ends with a blank "},
        {"(bracketed)", "(bracketed)"},
        {"", ""},
        {"slash/", "slash/."}, // "/" is 0x2F, just above "."
        {"minus-", "minus-"},  // "-" is 0x2D, just below
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(errorBoxText(QString::fromLatin1(row.message)).toStdString(), row.shown);
    }
}

TEST(ErrorBox, TitleComesFromTheProgramFileName)
{
    struct Row
    {
        const char *path, *title;
    } rows[] = {
        {"/usr/bin/slopewise", "slopewise"},
        {"/opt/SLOPEWISE.EXE", "Slopewise"},
        {"/home/u/My.Tool.bin", "My"},
        {"relative/x", "x"},
        {"/a.b/ProGram", "Program"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(applicationTitle(QString::fromLatin1(row.path)).toStdString(), row.title);
    }
}
