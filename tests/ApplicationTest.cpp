/*
 * Checks how errors reach the user: the wording of a message, the title over it, and the box shown
 * when an exception leaves a dispatched handler. The text and title rules are tested directly with
 * tables of input and expected output. The box tests go through dispatchAndWatch, which throws
 * inside dispatchEvent, reads the modal box while it is open, closes it with a key press and
 * returns the readings for checking. The last test covers the program icon alone.
 */
#include <QMessageBox>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <new>

#include "ModalWatcher.h"
#include "app/Application.h"
#include "platform/Exceptions.h"
#include "widgets/ErrorBox.h"

// Only the last character decides: a stop is added when its code is above 0x2E. So ")" (0x29), a
// blank (0x20) and "." itself leave the text as it is, and an empty text stays empty.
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
    // The title is the file name up to its first dot, with the letters after the first lowered.
    // "My.Tool.bin" gives "My", "ProGram" gives "Program", and a lower-case first letter stays.
    // Dots in folder names, as in "/a.b/", do not count.
    struct Row
    {
        const char *path, *title;
    } rows[] = {
        {"/usr/bin/slopewise", "slopewise"}, {"/opt/SLOPEWISE.EXE", "Slopewise"},
        {"/home/u/My.Tool.bin", "My"},       {"relative/x", "x"},
        {"/a.b/ProGram", "Program"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(applicationTitle(QString::fromLatin1(row.path)).toStdString(), row.title);
    }
}

namespace {
// What the error box showed for an exception that left a dispatched handler.
struct ErrorBoxSeen
{
    int boxes = 0;
    // The defaults here and for modality differ from the values the tests expect, so a box that
    // was never read cannot pass.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::string title, text;
    // Use these pointers for counting only; the box that owns the buttons may be gone once
    // dispatchAndWatch returns.
    QList<QAbstractButton *> buttons;
    Qt::WindowModality modality = Qt::NonModal;
    int width = 0;
};

template <typename Handler> ErrorBoxSeen dispatchAndWatch(Handler handler)
{
    ErrorBoxSeen seen;
    // Runs while dispatchEvent is still waiting on the box, so everything needed is copied out
    // here. A second box would overwrite the readings of the first, hence the tests' check that
    // boxes is 1.
    ModalWatcher watcher([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        seen.icon = box->icon();
        seen.title = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        seen.buttons = box->buttons();
        seen.modality = box->windowModality();
        seen.width = box->width();
        // Return presses the default button and ends the modal wait; without it dispatchEvent
        // would not come back.
        QTest::keyClick(box, Qt::Key_Return);
    });
    dispatchEvent(handler);
    seen.boxes = watcher.seen();
    return seen;
}
} // namespace

TEST(ErrorBox, AnExceptionLeavingAHandlerIsShownAndTheCallerGoesOn)
{
    bool rest = false;
    const ErrorBoxSeen seen = dispatchAndWatch([&] {
        throw EConvertError("'abc' is not a valid floating point value");
        rest = true;
    });
    EXPECT_FALSE(rest);
    ASSERT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // The title comes from this test program's file name.
    EXPECT_EQ(seen.title, applicationTitle(QCoreApplication::applicationFilePath()).toStdString());
    EXPECT_EQ(seen.text, "'abc' is not a valid floating point value.");
    ASSERT_EQ(seen.buttons.size(), 1);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A short message makes a narrow box; it is still wide enough for the
// window manager to show its caption whole.
TEST(ErrorBox, ShortMessageLeavesRoomForTheCaption)
{
    const ErrorBoxSeen seen = dispatchAndWatch([] { throw EOverflow(); });
    ASSERT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.text, "Floating point overflow.");
    EXPECT_GE(seen.width, captionRoomWidth(QString::fromStdString(seen.title)));
    // A fixed lower bound, so that the comparison above cannot pass merely because
    // captionRoomWidth returns next to nothing.
    EXPECT_GE(captionRoomWidth("File not found"), 150);
}

TEST(ErrorBox, SilentKindIsDroppedAndAFailedAllocationReadsOutOfMemory)
{
    EXPECT_EQ(dispatchAndWatch([] { throw EAbort(); }).boxes, 0);
    EXPECT_EQ(dispatchAndWatch([] { throw std::bad_alloc(); }).text, "Out of memory.");
    EXPECT_EQ(dispatchAndWatch([] { throw EInOutError(2); }).text, "File not found.");
}

// The literal is split because "\02" would be read as one octal escape, and the length 3 is given
// because a plain C string would end at the NUL.
TEST(ErrorBox, MessageQuotingATextWithANulByteIsShownWhole)
{
    // A field may hold a NUL byte (pasted); what() would end the message there.
    const std::string text("1\0"
                           "2",
                           3);
    const std::string shown =
        dispatchAndWatch([&] {
            throw EConvertError("'" + text + "' is not a valid integer value");
        }).text;
    EXPECT_EQ(shown, "'" + text + "' is not a valid integer value.");
}

TEST(ErrorBox, ProgramIconIsOneSmallPicture)
{
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    // RGB32 makes every pixel opaque, so the set below counts colours without regard to
    // transparency.
    const QImage picture = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_LE(colours.size(), 16);
}
