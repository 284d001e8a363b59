#pragma once

#include <QDialog>
#include <vector>

#include "experiments/RichardsonTable.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QLabel;

// The Richardson table of one of the study's curves: a curve, x, the
// starting h and the number of rows chosen; each entry's error against the
// exact derivative, shaded by the digits it gains over its row's first
// value (green gains, red loses); Copy puts the errors on the clipboard as
// tab-separated text, Save CSV… writes them as CSV.
class RichardsonDialog : public QDialog
{
    Q_OBJECT

  public:
    RichardsonDialog(char separator, QWidget *parent = nullptr);

    // The curves to choose from (their legend names), the study's x; the
    // chosen curve is kept where its name still is one.
    void setCurves(std::vector<Experiment> experiments, const std::vector<std::string> &names,
                   double x);

    const RichardsonTable &table() const { return m_table; }
    QComboBox *curveBox;
    QLineEdit *xField, *hField;
    QSpinBox *rowsBox;
    QTableWidget *tableWidget;
    QLabel *problemLabel;

    void copyTable() const;
    // Writes the CSV to `fileName`; false (and an error box) when it cannot.
    bool saveCsv(const QString &fileName);

  public slots:
    // Reads the fields and computes the table again; a bad field says why.
    void recompute();

  private:
    void showTable();
    char m_separator;
    std::vector<Experiment> m_experiments;
    RichardsonTable m_table;
};
