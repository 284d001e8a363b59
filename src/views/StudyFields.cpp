/*
 * Turns the text and ticks of input widgets into numbers and ids, and back. An item's id travels
 * in its Qt::UserRole data, put there by checkItem and read by checkedIds and checkIds, so a tick
 * is matched by id and not by row or caption. Numbers pass through StrToFloat and storeDouble both
 * when a field is read and when exactText tests its own text.
 */
#include "views/StudyFields.h"

#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"

std::optional<double> fieldNumber(const QLineEdit *field, char separator)
{
    // An infinity or NaN fails the finite test and a thrown Exception is swallowed; both end at
    // the nullopt below.
    try {
        const double value =
            storeDouble(StrToFloat(field->text().trimmed().toStdString(), separator));
        if (std::isfinite(value))
            return value;
    } catch (const Exception &) {
    }
    return std::nullopt;
}

void markField(QWidget *field, bool bad)
{
    field->setStyleSheet(bad ? QStringLiteral("background: #ffd8d8") : QString());
}

QListWidgetItem *checkItem(QListWidget *list, const QString &text, int id, bool on)
{
    auto *item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

std::vector<int> checkedIds(const QListWidget *list)
{
    std::vector<int> ids;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            ids.push_back(list->item(row)->data(Qt::UserRole).toInt());
    return ids;
}

void checkIds(QListWidget *list, const std::vector<int> &ids)
{
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        const bool on =
            std::find(ids.begin(), ids.end(), item->data(Qt::UserRole).toInt()) != ids.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

std::string exactText(double value, char separator)
{
    const std::string text = FloatToStr(value, separator);
    // Bits are compared rather than values, so that a text that loses the sign of -0 fails the
    // test, which == would let through.
    if (std::bit_cast<std::uint64_t>(storeDouble(StrToFloat(text, separator))) ==
        std::bit_cast<std::uint64_t>(value))
        return text;
    return Format("%1.18e", {value}, separator);
}
