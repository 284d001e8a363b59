#pragma once

#include <QWidget>
#include <memory>

#include "platform/PlotCanvas.h"

// An image pane. Its canvas is created on first use as a white bitmap of the
// pane's current size in device pixels, and shown unscaled from the top-left.
// Screen readers read it as an image (role Graphic) with the widget's
// accessible name and description.
class TImage : public QWidget
{
  public:
    explicit TImage(QWidget *parent = nullptr);
    ~TImage() override;

    TCanvas &Canvas();
    bool hasCanvas() const { return m_canvas != nullptr; }
    // The pane's size in device pixels: the size of the bitmap it draws on.
    int Width() const;
    int Height() const;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    std::unique_ptr<TCanvas> m_canvas;
};
