#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QWidget;

// Small helpers the error study's panel and window share to read and mark
// their fields and check lists.

inline QString qt(const std::string &text)
{
    return QString::fromStdString(text);
}

// The field's text as a finite double stored as the program stores it;
// empty when it holds no number.
std::optional<double> fieldNumber(const QLineEdit *field, char separator);

// Marks a field whose text is no usable number, in place.
void markField(QWidget *field, bool bad);

// A checkable item carrying `id`, ticked when `on`.
QListWidgetItem *checkItem(QListWidget *list, const QString &text, int id, bool on);

// The ids of the ticked items in list order.
std::vector<int> checkedIds(const QListWidget *list);

// Ticks the items whose id is among `ids` and clears the others.
void checkIds(QListWidget *list, const std::vector<int> &ids);

// The value as a field shows it: FloatToStr's text when that reads back to
// the same Double, else all 18 significant digits (1/3 gives
// "3.33333333333333315E-001").
std::string exactText(double value, char separator);
