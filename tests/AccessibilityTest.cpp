#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "FileNotFoundBoxes.h"
#include "Menus.h"
#include "ModalWatcher.h"
#include "app/MainWindow.h"
#include "display/PaneDescription.h"
#include "platform/DecimalSeparator.h"
#include "views/StudyWindow.h"

namespace {
std::string text(const QString &s)
{
    return s.toStdString();
}

std::string accessibleText(QObject *object, QAccessible::Text which)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? text(iface->text(which)) : "(no interface)";
}

QAccessible::Role accessibleRole(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->role() : QAccessible::NoRole;
}

// Every name and value in an accessible tree, depth first.
QStringList textsUnder(QAccessibleInterface *iface)
{
    QStringList texts{iface->text(QAccessible::Name), iface->text(QAccessible::Value)};
    for (int i = 0; i < iface->childCount(); ++i)
        texts += textsUnder(iface->child(i));
    return texts;
}

// Records the accessibility events the program sends while it lives, as a
// screen reader's bridge would receive them. Qt hands events on only while
// the platform's accessibility is active, as it is when a screen reader
// runs; the spy switches it on (as Qt's own accessibility tests do) and
// back off.
class EventSpy
{
  public:
    struct Event
    {
        QObject *object;
        QAccessible::Event type;
    };

    EventSpy()
    {
        s_events.clear();
        m_wasActive = QAccessible::isActive();
        platformAccessibility()->setActive(true);
        m_previous = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            // A bridge asks for the object's interface at once, and Qt keeps
            // the interface it found for the object's lifetime.
            event->accessibleInterface();
            s_events.push_back({event->object(), event->type()});
        });
    }
    ~EventSpy()
    {
        QAccessible::installUpdateHandler(m_previous);
        platformAccessibility()->setActive(m_wasActive);
    }
    EventSpy(const EventSpy &) = delete;
    EventSpy &operator=(const EventSpy &) = delete;

    int count(QObject *object, QAccessible::Event type) const
    {
        return int(std::count_if(s_events.begin(), s_events.end(), [&](const Event &e) {
            return e.object == object && e.type == type;
        }));
    }
    void clear() { s_events.clear(); }

  private:
    static QPlatformAccessibility *platformAccessibility()
    {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static inline std::vector<Event> s_events;
    QAccessible::UpdateHandler m_previous = nullptr;
    bool m_wasActive = false;
};

// What the menu that opens while `request` runs showed: its accessible name
// and where it opened; `inMenu` then acts in it (by default it is
// closed). An empty name when no menu opened.
struct OpenedMenu
{
    std::string name;
    QRect geometry;
};

// Whether a menu opened at a point: its top there, and the point along its
// top edge (the menu shifts left where the screen has no room on the right).
bool opensAt(const QRect &menu, QPoint point)
{
    return menu.top() == point.y() && menu.left() <= point.x() && point.x() <= menu.right() + 1;
}

OpenedMenu menuOpenedBy(const std::function<void()> &request,
                        const std::function<void(QMenu &)> &inMenu = {})
{
    OpenedMenu seen;
    whenMenuOpens(request, [&](QMenu &menu) {
        seen = {accessibleText(&menu, QAccessible::Name), menu.geometry()};
        if (inMenu)
            inMenu(menu);
        else
            menu.close();
    });
    return seen;
}
} // namespace

TEST(CaptionName, DropsTheColonAndBlanksThatEndTheCaption)
{
    const struct
    {
        const char *caption, *name;
    } rows[] = {
        {"Starting point for X :", "Starting point for X"}, // blank before the colon
        {"Final point for X:", "Final point for X"},
        {"Number of grid-points for X:", "Number of grid-points for X"},
        {"Argument value (X):", "Argument value (X)"}, // a bracket stays
        {"Mesh width", "Mesh width"},                  // nothing to drop
        {"  Mesh width :: ", "Mesh width"},            // leading blanks, doubled colon
        {"a: b", "a: b"},                              // a colon inside stays
        {" : ", ""},
        {"", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(text(captionName(QString::fromUtf8(row.caption))), row.name);
    }
}

TEST(PaneDescription, SaysTheRangesFromTheLabelsAndHowThePlotIsDrawn)
{
    const QString q1 = QStringLiteral("|f'-g1|"), q2 = QStringLiteral("|f''-g2|");
    const QString x = QStringLiteral("X");
    const struct
    {
        const char *name;
        PaneLabels labels;
        PlotOptions style;
        const char *description;
    } rows[] = {
        // The default run: labels as the plot step writes them, leading blanks dropped.
        {"default",
         {q1, x, "0", "10", "  1.0E-009", "  1.7E-007"},
         {false, true},
         "X from 0 to 10; |f'-g1| from 1.0E-009 to 1.7E-007, linear scale, lines"},
        {"second pane",
         {q2, x, "0", "10", "  0.0E+000", "  8.3E-008"},
         {false, true},
         "X from 0 to 10; |f''-g2| from 0.0E+000 to 8.3E-008, linear scale, lines"},
        // Single pixels, and the log scale with its -log10 values.
        {"pixels",
         {q1, x, "-1.5", "2.5", " -3.2E-012", "  4.0E+000"},
         {false, false},
         "X from -1.5 to 2.5; |f'-g1| from -3.2E-012 to 4.0E+000, linear scale, pixels"},
        {"log scale",
         {q1, x, "1", "2", "  7.0E+000", "  8.3E+000"},
         {true, true},
         "X from 1 to 2; -log10 |f'-g1| from 7.0E+000 to 8.3E+000, log scale, lines"},
        {"log scale, pixels",
         {q2, x, "1", "2", "  7.1E+000", "  7.2E+000"},
         {true, false},
         "X from 1 to 2; -log10 |f''-g2| from 7.1E+000 to 7.2E+000, log scale, pixels"},
        // A decimal comma passes through as the labels show it.
        {"comma",
         {q1, x, "0,5", "10", "  1,0E-009", "  1,7E-007"},
         {false, true},
         "X from 0,5 to 10; |f'-g1| from 1,0E-009 to 1,7E-007, linear scale, lines"},
        // After a reset every label is blank: no plot.
        {"reset",
         {q1, x, "   ", "   ", "          ", "          "},
         {false, true},
         "The pane is empty"},
        {"reset, log scale",
         {q2, x, "   ", "   ", "           ", "          "},
         {true, false},
         "The pane is empty"},
        // One blank label is no complete plot either.
        {"one label blank",
         {q1, x, "0", "10", "          ", "  1.7E-007"},
         {false, true},
         "The pane is empty"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(paneDescription(row.labels, row.style)), row.description);
    }
    EXPECT_EQ(text(paneName(q1, x)), "|f'-g1| against X");
    EXPECT_EQ(text(paneName(q2, x)), "|f''-g2| against X");
}

// The fields are named after their captions and labelled by them; the
// listing, the panes and the status bar have names of their own. Nothing
// of it changes what the window shows or the keyboard path through it.
TEST(Accessibility, EveryFieldTheListingAndThePanesHaveNames)
{
    TForm1 form;
    const struct
    {
        QWidget *field;
        TLabel *label;
        const char *name;
    } fields[] = {
        {form.BegX, form.Label1, "Starting point for X"},
        {form.EndX, form.Label2, "Final point for X"},
        {form.GridN, form.Label3, "Number of grid-points for X"},
        {form.Mesh, form.Label4, "Mesh width"},
        {form.ValueX, form.Label5, "Argument value (X)"},
        {form.ValueF, form.Label6, "Function value f(X)"},
    };
    for (const auto &row : fields) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accessibleText(row.field, QAccessible::Name), row.name);
        EXPECT_EQ(accessibleRole(row.field), QAccessible::EditableText);
        EXPECT_EQ(row.label->buddy(), row.field);
        // The screen reader finds the caption as the field's label.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row.field);
        const auto labels = iface->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->object(), row.label);
    }
    EXPECT_EQ(accessibleText(form.Memo1, QAccessible::Name),
              "Listing: Numerical, Analytic, Difference");

    const struct
    {
        TImage *pane;
        const char *name;
    } panes[] = {{form.Difference1, "|f'-g1| against X"}, {form.Difference2, "|f''-g2| against X"}};
    for (const auto &row : panes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accessibleRole(row.pane), QAccessible::Graphic);
        EXPECT_EQ(accessibleText(row.pane, QAccessible::Name), row.name);
        EXPECT_EQ(accessibleText(row.pane, QAccessible::Description), "The pane is empty");
    }

    EXPECT_EQ(accessibleRole(form.StatusBar1), QAccessible::StatusBar);
    EXPECT_EQ(accessibleText(form.StatusBar1, QAccessible::Name), "Status line");
    // A new caption renames its field.
    form.Label4->setText(QStringLiteral("Step h :"));
    EXPECT_EQ(accessibleText(form.Mesh, QAccessible::Name), "Step h");
}

// A default run, as Start on the menu runs it: each pane's description says
// what its labels show, and the change is announced; Clear empties them again.
TEST(Accessibility, AfterADefaultRunThePanesDescribeTheirPlots)
{
    TForm1 form;
    showActive(form);
    EventSpy spy;
    form.Start1->trigger();
    ASSERT_EQ(text(form.StatusBar1->SimpleText()), "Now you could change the parameters");

    const std::string first = accessibleText(form.Difference1, QAccessible::Description);
    const std::string second = accessibleText(form.Difference2, QAccessible::Description);
    EXPECT_EQ(first, "X from 0 to 10; |f'-g1| from 1.0E-009 to 1.7E-007, linear scale, lines");
    EXPECT_EQ(second, "X from 0 to 10; |f''-g2| from 0.0E+000 to 8.3E-008, linear scale, lines");
    // The descriptions hold the texts the labels show.
    for (const TLabel *label : {form.L_D1min, form.L_D1max, form.L_D1xmin, form.L_D1xmax})
        EXPECT_NE(first.find(text(label->text().trimmed())), std::string::npos);
    for (const TLabel *label : {form.L_D2min, form.L_D2max, form.L_D2xmin, form.L_D2xmax})
        EXPECT_NE(second.find(text(label->text().trimmed())), std::string::npos);
    EXPECT_GE(spy.count(form.Difference1, QAccessible::DescriptionChanged), 1);
    EXPECT_GE(spy.count(form.Difference2, QAccessible::DescriptionChanged), 1);

    spy.clear();
    form.Clear1->trigger();
    EXPECT_EQ(accessibleText(form.Difference1, QAccessible::Description), "The pane is empty");
    EXPECT_EQ(accessibleText(form.Difference2, QAccessible::Description), "The pane is empty");
    EXPECT_EQ(spy.count(form.Difference1, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(spy.count(form.Difference2, QAccessible::DescriptionChanged), 1);

    // A run that fails in the plot step (log scale over a zero) leaves the
    // panes empty, and says so.
    form.Start1->trigger();
    form.CheckBox2->setChecked(true);
    ModalWatcher watcher([](QWidget *box) { static_cast<QDialog *>(box)->reject(); });
    form.Start1->trigger();
    EXPECT_EQ(watcher.seen(), 1);
    EXPECT_EQ(accessibleText(form.Difference1, QAccessible::Description), "The pane is empty");
}

// Each new status text is announced once as the text label's new name.
TEST(Accessibility, StatusLineChangesAreAnnounced)
{
    TForm1 form;
    EventSpy spy;
    QObject *label = const_cast<QLabel *>(form.StatusBar1->textLabel());
    form.StatusBar1->setSimpleText(QStringLiteral("Calculations are in progress"));
    EXPECT_EQ(accessibleText(label, QAccessible::Name), "Calculations are in progress");
    EXPECT_EQ(spy.count(label, QAccessible::NameChanged), 1);
    // The same text again is no news.
    form.StatusBar1->setSimpleText(QStringLiteral("Calculations are in progress"));
    EXPECT_EQ(spy.count(label, QAccessible::NameChanged), 1);
    form.StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
    EXPECT_EQ(spy.count(label, QAccessible::NameChanged), 2);
}

// The error box and the "File not found" box read as alerts, the About box
// as a dialog; each with its texts reachable in its accessible tree.
TEST(Accessibility, BoxesReadAsDialogsWithTheirTexts)
{
    TForm1 form;
    showActive(form);

    form.GridN->setText(QStringLiteral("abc"));
    QAccessible::Role errorRole = QAccessible::NoRole;
    QStringList errorTexts;
    {
        ModalWatcher watcher([&](QWidget *box) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
            errorRole = iface->role();
            errorTexts = textsUnder(iface);
            static_cast<QDialog *>(box)->accept();
        });
        form.Start1->trigger();
        ASSERT_EQ(watcher.seen(), 1);
    }
    EXPECT_EQ(errorRole, QAccessible::AlertMessage);
    EXPECT_TRUE(errorTexts.contains(QStringLiteral("'abc' is not a valid integer value.")))
        << text(errorTexts.join(u'|'));

    QStringList aboutTexts;
    QAccessible::Role aboutRole = QAccessible::NoRole;
    {
        ModalWatcher watcher([&](QWidget *box) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
            aboutRole = iface->role();
            aboutTexts = textsUnder(iface);
            static_cast<QDialog *>(box)->accept();
        });
        form.About1->trigger();
        ASSERT_EQ(watcher.seen(), 1);
    }
    EXPECT_EQ(aboutRole, QAccessible::Dialog);
    for (const char *line :
         {"About Slopewise", "Slopewise", "This program calculates first and second derivatives",
          "mesh width h.", "Version 1.0 (February 2, 2000)", "OK"})
        EXPECT_TRUE(aboutTexts.contains(QString::fromUtf8(line))) << line;

    // Open, cancelled: "File not found", a box that stays beside the window.
    {
        ModalWatcher watcher([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        form.Open1->trigger();
    }
    const QList<QMessageBox *> boxes = fileNotFoundBoxes();
    QMessageBox *notFound = boxes.isEmpty() ? nullptr : boxes.back();
    ASSERT_NE(notFound, nullptr);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(notFound);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    const QStringList notFoundTexts = textsUnder(iface);
    EXPECT_TRUE(notFoundTexts.contains(QStringLiteral("File not found")));
    EXPECT_TRUE(notFoundTexts.contains(QStringLiteral("Error")));
    closeBoxes({notFound});
}

// The panes' menus are named after their panes, the listing's after the
// listing, the view's after the view.
TEST(Accessibility, ContextMenusAreNamedAfterWhatTheyBelongTo)
{
    TForm1 form;
    const std::unique_ptr<QMenu> first(form.Difference1->createMenu(QPoint(10, 10)));
    const std::unique_ptr<QMenu> second(form.Difference2->createMenu(QPoint(10, 10)));
    const std::unique_ptr<QMenu> listing(form.Memo1->createMenu(QPoint(10, 10)));
    EXPECT_EQ(accessibleText(first.get(), QAccessible::Name), "Context menu of |f'-g1| against X");
    EXPECT_EQ(accessibleText(second.get(), QAccessible::Name),
              "Context menu of |f''-g2| against X");
    EXPECT_EQ(accessibleText(listing.get(), QAccessible::Name), "Context menu of the listing");
    for (QMenu *menu : {first.get(), second.get(), listing.get()})
        EXPECT_EQ(accessibleRole(menu), QAccessible::PopupMenu);

    form.showErrorAgainstH(1);
    ASSERT_NE(form.ErrorStudy1, nullptr);
    EXPECT_EQ(accessibleText(form.ErrorStudy1->hPlot->contextMenu(), QAccessible::Name),
              "Context menu of sin x, error against h at x = 1");
}

// Without the mouse: with a check box focused (no menu of its own) the menu
// key and Shift+F10 open the first pane's menu at the pane's centre, and
// the arrow keys and Enter choose "Error Against h" in it. The edit fields
// and the listing keep the keys for their own menus.
TEST(Accessibility, MenuKeysOpenTheFirstPanesMenuFromACheckBox)
{
    setDecimalSeparator('.');
    TForm1 form;
    showActive(form);
    form.Start1->trigger();
    // The pointer rests over the listing, away from the panes.
    QCursor::setPos(form.Memo1->mapToGlobal(QPoint(20, 20)));
    form.CheckBox1->setFocus();
    ASSERT_TRUE(form.CheckBox1->hasFocus());
    const bool ticked = form.CheckBox1->isChecked();
    const QPoint centre = form.Difference1->mapToGlobal(form.Difference1->rect().center());

    const OpenedMenu byShiftF10 =
        menuOpenedBy([&] { QTest::keyClick(form.CheckBox1, Qt::Key_F10, Qt::ShiftModifier); });
    EXPECT_EQ(byShiftF10.name, "Context menu of |f'-g1| against X");
    EXPECT_TRUE(opensAt(byShiftF10.geometry, centre));
    const OpenedMenu byMenuKey = menuOpenedBy([&] { sendMenuKey(form.CheckBox1); });
    EXPECT_EQ(byMenuKey.name, "Context menu of |f'-g1| against X");
    EXPECT_TRUE(opensAt(byMenuKey.geometry, centre));
    // The check box keeps the window's focus (the offscreen platform may
    // leave the window inactive once a menu has closed); the keys did not
    // tick it.
    EXPECT_EQ(form.focusWidget(), form.CheckBox1);
    EXPECT_EQ(form.CheckBox1->isChecked(), ticked);

    // Down to "Error Against h at x = 4.96" (the grid point under the
    // pane's centre column 160), then Enter.
    QString chosen;
    menuOpenedBy([&] { QTest::keyClick(form.CheckBox1, Qt::Key_F10, Qt::ShiftModifier); },
                 [&](QMenu &menu) {
                     for (int i = 0; i < 5 && chosen.isEmpty(); ++i) {
                         QTest::keyClick(&menu, Qt::Key_Down);
                         if (menu.activeAction() &&
                             menu.activeAction()->text().startsWith("Error Against"))
                             chosen = menu.activeAction()->text();
                     }
                     QTest::keyClick(&menu, Qt::Key_Return);
                 });
    EXPECT_EQ(text(chosen), "Error Against &h at x = 4.96");
    ASSERT_NE(form.ErrorStudy1, nullptr);
    EXPECT_TRUE(form.ErrorStudy1->isVisible());
    EXPECT_EQ(form.ErrorStudy1->x(), 4.96);
    form.ErrorStudy1->close();
    // The view was the active window; the keys below go to the main window.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }));

    // An edit field: the menu key opens the field's own menu, Shift+F10 none.
    form.Mesh->setFocus();
    ASSERT_TRUE(form.Mesh->hasFocus());
    EXPECT_EQ(
        menuOpenedBy([&] { QTest::keyClick(form.Mesh, Qt::Key_F10, Qt::ShiftModifier); }).name, "");
    const OpenedMenu fieldMenu = menuOpenedBy([&] { sendMenuKey(form.Mesh); });
    EXPECT_NE(fieldMenu.name, "Context menu of |f'-g1| against X");
    EXPECT_FALSE(opensAt(fieldMenu.geometry, centre));
    // The listing: its own menu, with Save Listing As.
    form.Memo1->setFocus();
    ASSERT_TRUE(form.Memo1->hasFocus());
    EXPECT_EQ(menuOpenedBy([&] { sendMenuKey(form.Memo1); }).name, "Context menu of the listing");
}

// "Error study" reads as a window of that name holding its two plots as
// images, named by their titles and described by their curves (with best h
// and slope), ranges and the dashed lines; every control has a name; a new
// x or Mesh text is announced.
TEST(Accessibility, ErrorStudyShowsItsPlotsAsDescribedImages)
{
    setDecimalSeparator('.');
    TForm1 form;
    showActive(form);
    EventSpy spy;
    form.showErrorAgainstH(1);
    StudyWindow *view = form.ErrorStudy1;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    EXPECT_EQ(accessibleText(view, QAccessible::Name), "Error study");
    EXPECT_EQ(accessibleRole(view), QAccessible::Window);
    for (QWidget *control : std::vector<QWidget *>{
             view->functionBox, view->firstDerivative, view->secondDerivative, view->formulaList,
             view->precisionList, view->xField, view->hField, view->hFromField, view->hToField,
             view->hPointsField, view->x0Field, view->x1Field, view->relativeBox, view->modelsBox,
             view->keepButton, view->clearKeptButton})
        EXPECT_NE(accessibleText(control, QAccessible::Name), "")
            << control->metaObject()->className();

    StudyPlot *plot = view->hPlot;
    EXPECT_EQ(accessibleRole(plot), QAccessible::Graphic);
    EXPECT_EQ(accessibleRole(view->xPlot), QAccessible::Graphic);
    EXPECT_EQ(accessibleText(plot, QAccessible::Name), "sin x, error against h at x = 1");
    const std::string described = accessibleText(plot, QAccessible::Description);
    for (const char *part :
         {"f\u2032 central, x87: slope 2", ", best h ", "f\u2033 three-point, x87: slope 2",
          "h from 1E-16 to 1, error from ", "Mesh h = "})
        EXPECT_NE(described.find(part), std::string::npos) << part << " in " << described;

    spy.clear();
    form.Mesh->setText(QStringLiteral("1E-5"));
    EXPECT_NE(accessibleText(plot, QAccessible::Description).find("Mesh h = 1E-5"),
              std::string::npos);
    EXPECT_GE(spy.count(plot, QAccessible::DescriptionChanged), 1);

    // Another x renames the image.
    form.showErrorAgainstH(2.5);
    EXPECT_EQ(accessibleText(plot, QAccessible::Name), "sin x, error against h at x = 2.5");
    EXPECT_EQ(spy.count(plot, QAccessible::NameChanged), 1);
}
